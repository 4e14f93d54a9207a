// The saved game's file: its exact bytes, games that come back as they went,
// damaged files set aside beside the scores file with one line on stderr, and
// writing and removing the file.
#include "game/shell/saved_game.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/shell/game_state.h"
#include "tests/env_setting.h"
#include "tests/shell/read_file.h"

namespace fs = std::filesystem;

namespace savedtest {

using shelltest::ReadFile;

std::string Le32(int32_t v) {
  std::string s;
  const auto u = static_cast<uint32_t>(v);
  // Same byte order as the score bytes in hiscores_test: least significant byte first.
  for (int shift = 0; shift < 32; shift += 8) s.push_back(static_cast<char>((u >> shift) & 0xFF));
  return s;
}

// Every number twice, spread over the board.
std::array<int, BOARD_SQUARES> Dealt() {
  std::array<int, BOARD_SQUARES> board{};
  // Squares whose i*37 % BOARD_SQUARES is 2k or 2k+1 both get the number k+1, so the numbers start
  // at 1.
  for (int i = 0; i < BOARD_SQUARES; ++i) board[i] = (i * 37 % BOARD_SQUARES) / 2 + 1;
  return board;
}

void Find(TSavedGame& g, int number) {
  // A found pair is stored as 0 on both of its squares; the other squares keep their numbers.
  std::replace(g.board.begin(), g.board.end(), number, 0);
}

// The squares still hidden, in board order.
std::vector<std::pair<int, int>> Hidden(const TSavedGame& g) {
  std::vector<std::pair<int, int>> squares;
  for (int i = 0; i < BOARD_SQUARES; ++i)
    if (g.board[i] != 0) squares.emplace_back(i % BOARD_SIZE, i / BOARD_SIZE);
  return squares;
}

std::pair<int, int> SquareOf(const TSavedGame& g, int number) {
  // When the number is absent, i becomes BOARD_SQUARES, so callers pass a number known to be on
  // the board.
  const int i = static_cast<int>(std::find(g.board.begin(), g.board.end(), number) - g.board.begin());
  return {i % BOARD_SIZE, i / BOARD_SIZE};
}

TSavedGame NewGame() {
  TSavedGame g;
  g.board = Dealt();
  return g;
}

// Two pairs found, three marks made out of board order.
TSavedGame MidGame() {
  TSavedGame g = NewGame();
  g.score = 4200;
  g.mistakes = 3;
  // The damaged-file case with marksLeft 18 reports two marks used, so marks used are 20 minus
  // marksLeft. Here 16 left means four used, which covers the three marks.
  g.marksLeft = 16;
  g.timeLeft = 845;
  g.numbersShownUsed = 1;
  g.pairBonusCount = 2;
  Find(g, 5);
  Find(g, 9);
  g.marks = {{7, 7}, {0, 3}, {4, 1}};
  return g;
}

TSavedGame EveryLimit() {
  TSavedGame g = NewGame();
  // Each field sits at the edge its out-of-range case tests: score 1'000'000'000, mistakes 24,
  // timeLeft 1, pairBonusCount 7.
  g.score = 1'000'000'000;
  g.mistakes = 24;
  g.marksLeft = 0;
  g.timeLeft = 1;
  g.numbersShownUsed = 1;
  g.pairBonusCount = 7;
  const auto hidden = Hidden(g);
  // With marksLeft 0, all 20 marks are used. They are placed on the last 20 hidden squares in
  // reverse board order, which needs the full board NewGame deals.
  g.marks.assign(hidden.rbegin(), hidden.rbegin() + 20);
  return g;
}

TSavedGame Cleared() {
  // The board is left at its default, which the Cleared case treats as every square found, and
  // there are no marks.
  TSavedGame g;
  g.score = 99'000;
  g.marksLeft = 12;
  return g;
}

// A file laid out by hand from raw numbers, so that damage the game's own
// writing cannot make can be put on disk.
struct Raw {
  TSavedGame game = MidGame();
  std::string name = "QuilloryDemoGame";
  int32_t version = 1;
  // When markCount is set, it replaces the real count, so the stored count can disagree with the
  // marks that follow it.
  std::optional<int32_t> markCount;  // none: the number of marks
};

std::string Bytes(const Raw& r) {
  const TSavedGame& g = r.game;
  // The layout is the name's length and the name, the version, the seven counts as little-endian
  // 32-bit values in this order, one byte per square, then the mark count and a column byte and a
  // row byte for each mark.
  std::string b = Le32(static_cast<int32_t>(r.name.size())) + r.name + Le32(r.version);
  for (int v : {g.level, g.score, g.mistakes, g.marksLeft, g.timeLeft, g.numbersShownUsed, g.pairBonusCount})
    b += Le32(v);
  for (int square : g.board) b.push_back(static_cast<char>(square));
  b += Le32(r.markCount.value_or(static_cast<int32_t>(g.marks.size())));
  for (const auto& [column, row] : g.marks) {
    b.push_back(static_cast<char>(column));
    b.push_back(static_cast<char>(row));
  }
  return b;
}

// Takes a capture-less lambda, which converts to this function pointer, applies it to a default
// Raw built from MidGame, and returns the result.
Raw With(void (*change)(Raw&)) {
  Raw r;
  change(r);
  return r;
}

TEST(SavedGameBytes, RecordIsTheTypeNameThenTheFields) {
  const std::string bytes = EncodeSavedGame(MidGame());
  EXPECT_EQ(bytes, Bytes(Raw()));
  // 120 bytes come before the marks, and each of MidGame's three marks adds two.
  EXPECT_EQ(bytes.size(), 120u + 2 * 3);
  // The first 28 bytes are the name length 16, the 16-byte name, version 1 and level 1.
  EXPECT_EQ(bytes.substr(0, 28), std::string("\x10\0\0\0QuilloryDemoGame\x01\0\0\0\x01\0\0\0", 28));
  // The last ten bytes are the count 3 and then the marks as column and row bytes: (7,7), (0,3),
  // (4,1).
  EXPECT_EQ(bytes.substr(bytes.size() - 10), Le32(3) + std::string("\x07\x07\x00\x03\x04\x01", 6));
}

// A per-user data folder of its own ($XDG_DATA_HOME); the game folder inside
// it is not made until a test asks.
class SavedGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillory-saved-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = fs::canonical(tmpl);
    // The game folder is deliberately not made here, so GamesComeBackAsTheyWent can see the first
    // write create it.
    dataHome_.emplace("XDG_DATA_HOME", root_.c_str());
    folder_ = root_ / "Velmarch" / "Quillory demo";
    file_ = folder_ / "saved-game.dat";
    scores_ = folder_ / "scores.dat";
  }
  void TearDown() override {
    dataHome_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static void Put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  // A game folder holding only the scores file and, when given, a saved game.
  void FreshFolder(const std::optional<std::string>& saved) {
    // Everything from an earlier case, including files set aside, is wiped before the folder is
    // rebuilt.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Put(scores_, kScores);
    if (saved) Put(file_, *saved);
  }

  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Loads with stderr captured: the game, and what was said.
  static std::pair<std::optional<TSavedGame>, std::string> Load() {
    // Capturing stderr lets tests count the lines LoadSavedGame prints and match their text.
    testing::internal::CaptureStderr();
    std::optional<TSavedGame> g = LoadSavedGame();
    return {std::move(g), testing::internal::GetCapturedStderr()};
  }

  // The damaged file must be refused with one line naming the problem, and
  // kept byte for byte as "saved-game.dat.bad" beside an untouched scores file.
  void ExpectSetAside(const std::string& bytes, const std::string& problem) {
    FreshFolder(bytes);
    const auto [g, said] = Load();
    EXPECT_FALSE(g.has_value());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.back(), '\n');
    // The problem text appears after ": " and before ";", as in the full message checked in
    // SetAsideTakesTheFirstFreeNameAndKeepsTheOthers.
    EXPECT_NE(said.find(": " + problem + ";"), std::string::npos) << said;
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"saved-game.dat.bad", "scores.dat"}));
    EXPECT_TRUE(ReadFile(folder_ / "saved-game.dat.bad") == bytes);
    EXPECT_EQ(ReadFile(scores_), kScores);
  }

  // The first entry of a scores file, used to prove that setting a saved game aside never touches
  // scores.dat.
  const std::string kScores = std::string("Varnel\r\n\x64\0\0\0", 12);
  std::optional<EnvSetting> dataHome_;
  fs::path root_, folder_, file_, scores_;
};

TEST_F(SavedGameTest, FileLivesBesideTheScores) { EXPECT_EQ(SavedGameFilePath(), file_.string()); }

TEST_F(SavedGameTest, GamesComeBackAsTheyWent) {
  const std::pair<const char*, TSavedGame> games[] = {
      {"a new game", NewGame()},
      {"pairs found and marks made", MidGame()},
      {"every count at its limit", EveryLimit()},
      {"a fully cleared board", Cleared()},
  };
  ASSERT_FALSE(fs::exists(folder_));
  for (const auto& [label, g] : games) {
    SCOPED_TRACE(label);
    EXPECT_EQ(CheckSavedGame(g), "");
    // problem starts as "unset", so an empty value after decoding shows that DecodeSavedGame
    // cleared it.
    std::string problem = "unset";
    EXPECT_EQ(DecodeSavedGame(EncodeSavedGame(g), &problem), g);
    EXPECT_EQ(problem, "");

    // The first write makes the game folder.
    ASSERT_TRUE(WriteSavedGame(g));
    EXPECT_EQ(ReadFile(file_), EncodeSavedGame(g));
    const auto [loaded, said] = Load();
    EXPECT_EQ(loaded, g);
    EXPECT_EQ(said, "");
  }
  // Four writes leave one file, so each write replaces the last and leaves no temporary file.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"saved-game.dat"}));
}

TEST_F(SavedGameTest, DamagedFilesAreSetAside) {
  const std::string good = Bytes(Raw{});
  const TSavedGame mid = MidGame();
  // (cx, cy) is the first square of a pair MidGame found, and (nx, ny) is where number 12 first
  // appears; the messages below name these squares.
  const auto [cx, cy] = SquareOf(mid, 0);
  const auto [nx, ny] = SquareOf(mid, 12);
  const std::pair<std::string, std::string> cases[] = {
      {"", "empty"},
      {"this is no game, only some words", "not a saved game"},
      {Bytes(With([](Raw& r) { r.name = "QuilloryDemoGamf"; })), "not a saved game"},
      {Bytes(With([](Raw& r) { r.version = 3; })), "of a future version (3)"},
      {Bytes(With([](Raw& r) { r.version = 0; })), "not a saved game"},
      {Bytes(With([](Raw& r) { *std::find(r.game.board.begin(), r.game.board.end(), 0) = 7; })),
       "number 7 is on 3 squares, not 0 or 2"},
      {Bytes(With([](Raw& r) { *std::find(r.game.board.begin(), r.game.board.end(), 12) = 0; })),
       "number 12 is on 1 square, not 0 or 2"},
      {Bytes(With([](Raw& r) { *std::find(r.game.board.begin(), r.game.board.end(), 12) = 33; })),
       "square (" + std::to_string(nx) + ", " + std::to_string(ny) + ") holds 33"},
      {Bytes(With([](Raw& r) { r.game.level = 2; })), "level out of range (2)"},
      {Bytes(With([](Raw& r) { r.game.score = -1; })), "score out of range (-1)"},
      {Bytes(With([](Raw& r) { r.game.score = 1'000'000'001; })), "score out of range (1000000001)"},
      {Bytes(With([](Raw& r) { r.game.mistakes = 25; })), "mistakes out of range (25)"},
      {Bytes(With([](Raw& r) { r.game.marksLeft = 21; })), "marks left out of range (21)"},
      {Bytes(With([](Raw& r) { r.game.timeLeft = 0; })), "time left out of range (0)"},
      {Bytes(With([](Raw& r) { r.game.timeLeft = 1201; })), "time left out of range (1201)"},
      {Bytes(With([](Raw& r) { r.game.numbersShownUsed = 2; })), "numbers shown used out of range (2)"},
      {Bytes(With([](Raw& r) { r.game.pairBonusCount = 8; })), "pair bonus count out of range (8)"},
      {Bytes(With([](Raw& r) { r.game.marks.push_back(SquareOf(r.game, 0)); })),
       "mark on a found pair (" + std::to_string(cx) + ", " + std::to_string(cy) + ")"},
      {Bytes(With([](Raw& r) { r.game.marks.emplace_back(0, 3); })), "square (0, 3) marked twice"},
      {Bytes(With([](Raw& r) { r.game.marks.emplace_back(8, 0); })), "mark off the board (8, 0)"},
      {Bytes(With([](Raw& r) { r.game.marksLeft = 18; })), "more marks (3) than were used (2)"},
      {Bytes(With([](Raw& r) { r.markCount = -1; })), "mark count out of range (-1)"},
      {Bytes(With([](Raw& r) { r.markCount = 1000; })), "mark count out of range (1000)"},
      {good + "x", "bytes after the game"},
      {good + std::string((1 << 20) - good.size(), '\0'), "too big for a saved game (1048576 bytes)"},
  };
  for (const auto& [bytes, problem] : cases) {
    SCOPED_TRACE(problem);
    ExpectSetAside(bytes, problem);
  }
  // Every prefix from 1 byte to one byte short must read as "cut short". Length 0 is the separate
  // "empty" case.
  for (size_t length = 1; length < good.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length));
    ExpectSetAside(good.substr(0, length), "cut short");
  }
}

TEST_F(SavedGameTest, SetAsideTakesTheFirstFreeNameAndKeepsTheOthers) {
  FreshFolder("first");
  // ".bad" is free but ".1.bad" is taken, so the first set-aside file uses ".bad" and the second
  // skips to ".2.bad".
  Put(folder_ / "saved-game.dat.1.bad", "older");
  const auto [none, said] = Load();
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(said, "quillory: cannot resume the saved game " + file_.string() +
                      ": not a saved game; it was set aside as " + file_.string() + ".bad\n");

  // An empty file is set aside as well, and both older files keep their bytes.
  Put(file_, "");
  EXPECT_NE(Load().second.find("set aside as " + file_.string() + ".2.bad\n"), std::string::npos);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"saved-game.dat.1.bad", "saved-game.dat.2.bad",
                                                       "saved-game.dat.bad", "scores.dat"}));
  EXPECT_EQ(ReadFile(folder_ / "saved-game.dat.bad"), "first");
  EXPECT_EQ(ReadFile(folder_ / "saved-game.dat.1.bad"), "older");
  EXPECT_EQ(ReadFile(folder_ / "saved-game.dat.2.bad"), "");
}

TEST_F(SavedGameTest, FolderAtThePathIsReportedAndLeft) {
  FreshFolder(std::nullopt);
  // A folder at the saved game's path is reported in one line, but it is neither moved nor
  // removed.
  fs::create_directory(file_);
  const auto [g, said] = Load();
  EXPECT_FALSE(g.has_value());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"saved-game.dat", "scores.dat"}));
  EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(SavedGameTest, NoFileIsNoGameAndNoWord) {
  // A missing saved game is silent whether or not the game folder exists, and loading does not
  // create the folder.
  for (bool folderMade : {false, true}) {
    if (folderMade) FreshFolder(std::nullopt);
    const auto [g, said] = Load();
    EXPECT_FALSE(g.has_value());
    EXPECT_EQ(said, "");
  }
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"scores.dat"}));
}

TEST_F(SavedGameTest, RemoveLeavesNothingBehind) {
  FreshFolder(std::nullopt);
  ASSERT_TRUE(WriteSavedGame(MidGame()));
  EXPECT_TRUE(RemoveSavedGame());
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"scores.dat"}));
  // Removing again when there is no file still succeeds, and a later load says nothing.
  EXPECT_TRUE(RemoveSavedGame());
  EXPECT_EQ(Load().second, "");
}

TEST_F(SavedGameTest, WriteFailsWhenTheGameFolderCannotBeMade) {
  // A plain file named Velmarch blocks creation of the game folder.
  Put(root_ / "Velmarch", "in the way");
  // errno is cleared first, so a nonzero value afterwards comes from the failed write, and the
  // blocking file keeps its bytes.
  errno = 0;
  const bool written = WriteSavedGame(MidGame());
  const int reason = errno;
  EXPECT_FALSE(written);
  EXPECT_NE(reason, 0);
  std::vector<fs::path> entries(fs::directory_iterator(root_), fs::directory_iterator{});
  EXPECT_EQ(entries, (std::vector<fs::path>{root_ / "Velmarch"}));
  EXPECT_EQ(ReadFile(root_ / "Velmarch"), "in the way");
}

}  // namespace savedtest
