// The game in progress kept between runs, through the real frame loop: when
// it is written, when it goes, what a close writes, and a kept game put back
// in play. The per-user folder is one of the test's own.
#include <stdlib.h>

#include <filesystem>

#include "game/shell/game_keeper.h"
#include "game/shell/title_loop.h"
#include "tests/env_setting.h"
#include "tests/game_screen/game_screen_fixture.h"

namespace {

namespace fs = std::filesystem;

class KeptGame : public GameScreenTest {
 protected:
  void SetUp() override {
    GameScreenTest::SetUp();
    if (HasFatalFailure()) return;
    char pattern[] = "/tmp/quillory-kept-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    home = pattern;
    dataHome.emplace("XDG_DATA_HOME", home.c_str());
  }
  void TearDown() override {
    FinishSaving();
    dataHome.reset();
    std::error_code ec;
    fs::remove_all(home, ec);
    GameScreenTest::TearDown();
  }
  // A game as the program starts it, its own bonuses kept away.
  void Begin() {
    StartGameKeeping();
    StartGame();
    game.idleSince = ClockMillis();
    game.bonusAllowed = 0;
  }
  // What is on disk once every write handed over is done.
  std::optional<TSavedGame> OnDisk() {
    FinishSaving();
    if (!fs::exists(SavedGameFilePath())) return std::nullopt;
    return LoadSavedGame();
  }
  void FindPair(int n) {
    const MySquare a = FindNumber(n), b = FindNumber(n, a);
    ClickSquare(a.x, a.y);
    ASSERT_TRUE(Frame());
    ClickSquare(b.x, b.y);
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());  // the frame after the rules keeps what they did
  }

  std::string home;
  std::optional<EnvSetting> dataHome;
};

TEST_F(KeptGame, WrittenAfterAPairABonusAndAPauseButNotAsTheClockRuns) {
  Begin();
  Frames(3, 1000);
  EXPECT_EQ(OnDisk(), std::nullopt) << "a new game is written at its first change";

  FindPair(5);
  ASSERT_EQ(game.score, 2);
  EXPECT_EQ(OnDisk(), CaptureGame());

  const int timeThen = game.timeLeft;
  Frames(3, 1000);
  ASSERT_LT(game.timeLeft, timeThen);
  EXPECT_EQ(OnDisk()->timeLeft, timeThen) << "the clock alone is not worth a write";

  Press(KEY_P);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(OnDisk(), CaptureGame()) << "a pause keeps the time left";
  Press(KEY_P);
  ASSERT_TRUE(Frame());

  const MySquare on = FindNumber(20);  // a bonus on a hidden square
  game.bonusKind = BONUS_MISTAKE;
  game.mBonusX = on.x, game.mBonusY = on.y;
  game.bonusLifetime = 30;
  game.bonusSpawnTime = game.bonusHopTime = ClockMillis();
  ClickSquare(on.x, on.y);
  Frames(2);
  ASSERT_EQ(game.score, 3);
  EXPECT_EQ(OnDisk()->score, 3);
}

TEST_F(KeptGame, LeftWithYOrLostTheFileGoes) {
  Begin();
  FindPair(1);
  ASSERT_TRUE(OnDisk());
  Press(KEY_ESCAPE);
  ASSERT_TRUE(Frame());
  Press(KEY_Y);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(OnDisk(), std::nullopt);
  EXPECT_EQ(WaitingGame(), std::nullopt);

  Begin();
  FindPair(2);
  ASSERT_TRUE(OnDisk());
  game.mistakes = 24;
  ClickANoPair();
  ASSERT_EQ(game.gameOver, 1);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(OnDisk(), std::nullopt) << "lost at once, before the game is left";
}

TEST_F(KeptGame, ACloseDuringPlayWritesTheGameAsItStands) {
  Begin();
  FindPair(2);
  const MySquare a = FindNumber(9);
  ClickSquare(a.x, a.y);  // a selection is passing: not kept
  ASSERT_TRUE(Frame());
  Frames(2, 1000);
  const TSavedGame now = CaptureGame();
  Queue(EVENT_APPTERMINATE, 0);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(OnDisk(), now);
}

TEST_F(KeptGame, ACloseDuringTheTimeBonusWritesTheNextBoardWithTheWholeBonus) {
  Begin();
  ClearNumbers(1, 31);
  FindPair(32);
  ASSERT_EQ(game.levelCleared, 1);
  const int score = game.score, timeLeft = game.timeLeft;
  ASSERT_EQ(OnDisk()->board, (std::array<int, BOARD_SQUARES>{})) << "the cleared board, written once";
  ClickAt(1000, 740);  // the level end's click: the time bonus counts at once
  Frames(20);
  ASSERT_EQ(game.countdownRunning, 1);
  ASSERT_GT(game.score, score);
  Queue(EVENT_APPTERMINATE, 0);
  EXPECT_FALSE(Frame());
  const auto kept = OnDisk();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->score, score + timeLeft);
  EXPECT_EQ(kept->timeLeft, 1200);
  EXPECT_EQ(kept->mistakes, 0);
  EXPECT_TRUE(kept->marks.empty());
  EXPECT_EQ(std::count(kept->board.begin(), kept->board.end(), 0), 0) << "a whole new board";
}

TEST_F(KeptGame, AKeptGameComesBackPausedWithItsBoardMarksAndCounts) {
  // A game somewhere along: three pairs found, two squares marked.
  StartGame();
  ClearNumbers(1, 3);
  TSavedGame saved = CaptureGame();
  const MySquare m1 = FindNumber(7), m2 = FindNumber(8);
  saved.marks = {{m1.x, m1.y}, {m2.x, m2.y}};
  saved.score = 17, saved.mistakes = 3, saved.marksLeft = 18, saved.timeLeft = 777;
  saved.numbersShownUsed = 1, saved.pairBonusCount = 2;
  ASSERT_TRUE(WriteSavedGame(saved));
  ResetGameState();

  StartGameKeeping();
  ASSERT_EQ(WaitingGame(), saved);
  EXPECT_EQ(SavedGameLine(saved), u"Your game waits: 17 points, 12:57 left. Return goes on with it.");
  StartGame();
  EXPECT_EQ(game.paused, 1);
  EXPECT_EQ(CaptureGame(), saved);
  EXPECT_EQ(game.hiddenSquares.Count(), 64u - 6u - 2u);
  EXPECT_EQ(IsKnownSquare(m1.x, m1.y), 1);
  EXPECT_EQ(IsMarked(m2.x, m2.y), 1);
  Frames(3, 1000);
  EXPECT_EQ(game.timeLeft, 777) << "paused";
  EXPECT_EQ(game.bonusKind, 0);
  EXPECT_EQ(game.firstSelected, 0);
  Press(KEY_P);
  Frames(2, 1000);
  EXPECT_LT(game.timeLeft, 777);
  // Its end is any game's end; the next one starts new.
  Press(KEY_ESCAPE);
  ASSERT_TRUE(Frame());
  Press(KEY_Y);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(game.finalScore, 17);
  EXPECT_EQ(WaitingGame(), std::nullopt);
  StartGame();
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.paused, 0);
}

}  // namespace
