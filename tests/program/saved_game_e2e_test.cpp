// A game in progress survives the program's end, end to end: the real
// program ended by SIGTERM, by SIGKILL and by a close during the time bonus,
// started again, the game resumed paused where it was, and its score entered
// into the hiscore table as any game's.
#include "game/shell/saved_game.h"
#include "tests/program/program_fixture.h"

using namespace programtest;

namespace {

// The saved-game line on the title screen is drawn in (240, 170, 90).
bool WaitForSavedLine(bool shown = true) { return WaitForColour(100, 640, 924, 670, 240, 170, 90, shown, 5000); }

class KeptGame : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    WriteFile(scores, ScoresBytes(std::vector<std::pair<std::string, int>>(8, {"Nobody", 0})));
  }
  fs::path SavedFile() const { return scores.parent_path() / "saved-game.dat"; }
  std::optional<TSavedGame> Saved() const {
    const Bytes b = ReadFile(SavedFile());
    std::string problem;
    return DecodeSavedGame(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), &problem);
  }
  void Find(const std::pair<MySquare, MySquare>& pair) {
    Step(ClickOn(pair.first));
    Step(ClickOn(pair.second));
  }
  // Resumes the kept game from the title screen: paused, then P.
  void Resume() {
    ASSERT_TRUE(WaitForSavedLine()) << "the title screen tells of the kept game";
    Key("Return");
    ASSERT_TRUE(WaitForTable(false)) << "the game screen";
    EXPECT_GT(WhiteInMessageLine(screen), 20) << "\"Paused\"";
  }
  // Esc, Y, a name for the hiscore, Esc: the scores file's first entry.
  void LeaveWithName(const std::string& name, int score) {
    Key("Escape");
    Key("y");
    ASSERT_TRUE(WaitForTable()) << "back on the title screen";
    Step({"type", "--delay", "120", name}, 6);
    Key("Return");
    LastKey("Escape");
    ASSERT_EQ(Exit(), 0);
    const Bytes first = ScoresBytes({{name, score}});
    const Bytes saved = ReadFile(scores);
    ASSERT_GE(saved.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), saved.begin())) << name << " with " << score;
    EXPECT_FALSE(fs::exists(SavedFile())) << "the game ended: nothing waits";
  }
};

TEST_F(KeptGame, EndedByATerminationItComesBackPausedAndEndsAsAnyGame) {
  const auto pairs = PairsFor(11, 3);
  ASSERT_EQ(pairs.size(), 3u);
  StartToTitle({"--seed", "11"});
  EXPECT_TRUE(WaitForSavedLine(false)) << "nothing waits yet";
  Key("Return");
  ASSERT_TRUE(WaitForTable(false)) << "the game screen";
  Find(pairs[0]);
  Find(pairs[1]);
  Key("p");
  const auto shownTime = TimeBox(screen);
  kill(pid, SIGTERM);
  ASSERT_EQ(Exit(), 0);
  const auto kept = Saved();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->score, 4);

  // Started again without the seed: the same board, score and time.
  StartToTitle();
  Resume();
  EXPECT_EQ(TimeBox(screen), shownTime) << "the time left it had";
  Key("p");
  Find(pairs[2]);  // its squares are where the seed put them
  LeaveWithName("Res", 6);

  StartToTitle();
  EXPECT_TRUE(WaitForSavedLine(false)) << "the next Return begins a new game";
  LastKey("Escape");
  EXPECT_EQ(Exit(), 0);
}

TEST_F(KeptGame, KilledAfterAPairItLosesNothingOfIt) {
  const auto pairs = PairsFor(11, 1);
  StartToTitle({"--seed", "11"});
  Key("Return");
  ASSERT_TRUE(WaitForTable(false));
  Find(pairs[0]);
  for (int waited = 0; waited < 5000 && !fs::exists(SavedFile()); waited += 50) Pause(50);
  kill(pid, SIGKILL);
  EXPECT_EQ(Exit(), 128 + SIGKILL);
  ASSERT_TRUE(Saved());

  StartToTitle();
  Resume();
  LeaveWithName("Kil", 2);
}

TEST_F(KeptGame, ClosedDuringTheTimeBonusTheNextBoardWaitsWithTheWholeBonus) {
  // A kept game with one pair left: 40 points, ten minutes.
  SeedRandom(5);
  ResetGameState();
  game.level = 1;
  BeginGame();
  TSavedGame saved;
  saved.board = game.board;
  MySquare last[2];
  for (int i = 0, found = 0; i < BOARD_SQUARES; ++i) {
    if (saved.board[i] == 7) last[found++] = {i % 8, i / 8};
    if (saved.board[i] != 7) saved.board[i] = 0;
  }
  saved.score = 40;
  saved.timeLeft = 600;
  const std::string bytes = EncodeSavedGame(saved);
  WriteFile(SavedFile(), Bytes(bytes.begin(), bytes.end()));

  StartToTitle();
  Resume();
  Key("p");
  Find({last[0], last[1]});
  Step({"mousemove", "1000", "740", "click", "1"});  // the level end's click: the time bonus at once
  ASSERT_TRUE(AskToClose(window));
  ASSERT_EQ(Exit(), 0);
  const auto kept = Saved();
  ASSERT_TRUE(kept);
  // The pair's 2 points and a point for each second left (about ten minutes).
  EXPECT_GE(kept->score, 40 + 2 + 590);
  EXPECT_LE(kept->score, 40 + 2 + 600);
  EXPECT_EQ(kept->timeLeft, 1200);
  EXPECT_EQ(std::count(kept->board.begin(), kept->board.end(), 0), 0) << "a whole new board";

  StartToTitle();
  Resume();
  LeaveWithName("Bon", kept->score);
}

}  // namespace
