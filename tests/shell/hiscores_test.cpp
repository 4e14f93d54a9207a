// The hiscore table and its scores file: the exact bytes, loading what the
// game wrote and what it did not, and saves that fail without harming the
// previous file.
#include "game/shell/hiscores.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/shell/game_state.h"
#include "tests/shell/file_limit.h"
#include "tests/shell/read_file.h"

namespace fs = std::filesystem;

namespace {

using shelltest::ReadFile;

using Names = std::array<std::u16string, HISCORE_PLACES>;
using Scores = std::array<int, HISCORE_PLACES>;

// The score is written as four little-endian bytes of its two's-complement value, so 100 becomes
// "\x64\0\0\0" and -1 becomes four 0xFF bytes.
std::string Entry(const std::string& name, int32_t score, const std::string& eol = "\r\n") {
  std::string bytes = name + eol;
  const auto u = static_cast<uint32_t>(score);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
  return bytes;
}

// The table holds an empty name, a seven-letter name, zero, negative numbers and both int limits.
// The scores are out of order, so a load that gives them back unchanged also shows that loading
// does not sort.
const Names kTableNames = {u"Ann", u"Bo", u"Cyrille", u"", u"Dee", u"Eli", u"Fay", u"Gus"};
const Scores kTableScores = {512, 256, 300000, 7, 0, -1, INT_MIN, INT_MAX};

std::string TableFile(const std::string& eol = "\r\n") {
  std::string bytes;
  for (int i = 0; i < HISCORE_PLACES; ++i) {
    bytes += Entry(std::string(kTableNames[i].begin(), kTableNames[i].end()), kTableScores[i], eol);
  }
  return bytes;
}

// A per-user data folder of its own ($XDG_DATA_HOME) holding the game folder,
// and a fresh game state record with the default table filled.
class HiscoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The caller's XDG_DATA_HOME is remembered so TearDown can restore it, or unset it when there
    // was none.
    if (const char* v = getenv("XDG_DATA_HOME")) oldXdg_ = v;
    std::string tmpl = (fs::temp_directory_path() / "quillory-scores-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = fs::canonical(tmpl);
    // ScoresFilePath is built from XDG_DATA_HOME, so pointing it at the fresh root_ keeps every
    // test away from the real scores file.
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    folder_ = root_ / "Velmarch" / "Quillory demo";
    fs::create_directories(folder_);
    file_ = folder_ / "scores.dat";
    ResetGameState();
  }
  void TearDown() override {
    if (oldXdg_)
      setenv("XDG_DATA_HOME", oldXdg_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    // The game state is global, so it is reset again here so that no test's table leaks into the
    // next one.
    ResetGameState();
  }

  void WriteScores(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
  // A table that is neither the defaults nor kTable, to see what loading replaced.
  static void FillWithOther() {
    game.hiscoreNames.fill(u"other");
    game.hiscoreScores.fill(-5);
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<std::string> oldXdg_;
  fs::path root_, folder_, file_;
};

TEST_F(HiscoresTest, FileLivesInTheGameFolder) { EXPECT_EQ(ScoresFilePath(), file_.string()); }

TEST_F(HiscoresTest, SaveThenLoadGivesBackEveryByteOfTheNames) {
  Names names;
  // Characters 1 to 255 are shared among the eight names by c % 8, so c=8 goes to name 0 and c=9
  // to name 1. LF and CR are left out because they end a line, and 0 because it ends a name.
  for (int c = 1; c <= 255; ++c) {
    if (c != 10 && c != 13) names[c % HISCORE_PLACES] += static_cast<char16_t>(c);
  }
  game.hiscoreNames = names;
  game.hiscoreScores = kTableScores;
  ASSERT_TRUE(SaveHiscores());
  // Only scores.dat remains, so the save leaves no temporary file behind.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"scores.dat"}));

  FillWithOther();
  LoadHiscores();
  EXPECT_EQ(game.hiscoreNames, names);
  EXPECT_EQ(game.hiscoreScores, kTableScores);
}

TEST_F(HiscoresTest, DefaultTableFileIsItsHundredBytes) {
  FillWithOther();
  RestoreDefaultHiscores();
  ASSERT_TRUE(SaveHiscores());
  const std::string bytes = ReadFile(file_);
  // Each entry is its name, two line-end bytes and four score bytes. "Varnel" takes 6 + 2 + 4 = 12
  // bytes, and the last entry's 14 bytes start at 86 and end at 100.
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 12), std::string("Varnel\r\n\x64\0\0\0", 12));
  EXPECT_EQ(bytes.substr(86), std::string("Lintorpe\r\n\x1E\0\0\0", 14));
}

TEST_F(HiscoresTest, LoadsTheTableOrElseTheWholeDefaultTable) {
  const std::string table = TableFile();
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += Entry("N" + std::to_string(i), 10 - i);
  struct Case {
    const char* label;
    std::optional<std::string> file;  // none: no scores file
    bool loaded;                      // kTable, else the defaults
  };
  const Case cases[] = {
      {"crlf lines", table, true},
      {"line feeds only", TableFile("\n"), true},
      {"carriage returns anywhere are dropped", "A\rnn\r\r\n" + table.substr(5), true},
      {"bytes after the eighth entry", table + Entry("Late", 1) + "junk", true},
      {"seven complete entries", seven, false},
      {"the eighth score cut short", seven + Entry("Last", 3).substr(0, 8), false},
      {"the eighth name without its score", seven + "Last\r\n", false},
      {"an empty file", std::string(), false},
      {"no file", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    // The file is removed first, so the "no file" case really has none, and each write starts from
    // nothing.
    fs::remove(file_, ignored);
    if (c.file) WriteScores(*c.file);
    FillWithOther();
    LoadHiscores();
    // A file loads either whole or not at all: any short file leaves the full default table, never
    // a partial mix.
    EXPECT_EQ(game.hiscoreNames, c.loaded ? kTableNames : game.defaultHiscoreNames);
    EXPECT_EQ(game.hiscoreScores, c.loaded ? kTableScores : game.defaultHiscoreScores);
  }
}

TEST_F(HiscoresTest, ZeroByteEndsAName) {
  // Entry("", 9) is "\r\n" followed by four score bytes. substr(2) drops the line end, so the
  // score comes right after the zero byte, which alone ends the name.
  std::string bytes = std::string("Ab\0", 3) + Entry("", 9).substr(2);
  for (int i = 1; i < HISCORE_PLACES; ++i) bytes += Entry("x", i);
  WriteScores(bytes);
  LoadHiscores();
  EXPECT_EQ(game.hiscoreNames[0], u"Ab");
  EXPECT_EQ(game.hiscoreScores[0], 9);
  // Places 1 to 7 get "x" with scores 1 to 7, so place 7 scoring 7 shows every later entry still
  // lines up after the zero-ended first one.
  EXPECT_EQ(game.hiscoreScores[7], 7);
}

TEST_F(HiscoresTest, UnreadableFileGivesTheDefaults) {
  // A folder at the file's path cannot be read as a scores file, so the defaults are loaded.
  fs::create_directory(file_);
  FillWithOther();
  LoadHiscores();
  EXPECT_EQ(game.hiscoreNames, game.defaultHiscoreNames);
  EXPECT_EQ(game.hiscoreScores, game.defaultHiscoreScores);
}

TEST_F(HiscoresTest, CharacterAbove255IsSavedAsItsLowByte) {
  RestoreDefaultHiscores();
  game.hiscoreNames[2] = u"\u0141x\u00E9";  // 0x141 keeps 0x41, 'A'
  ASSERT_TRUE(SaveHiscores());
  const std::string bytes = ReadFile(file_);
  // The search is anchored on the entry before place 2. The name is written as the bytes 0x41,
  // 'x', 0xE9.
  EXPECT_NE(bytes.find(std::string("Tobrin\r\n\x5A\0\0\0", 12) + "Ax\xE9\r\n"), std::string::npos);
  LoadHiscores();
  // Loading gives back 'A', not U+0141, so the high byte is gone for good after one save.
  EXPECT_EQ(game.hiscoreNames[2], u"Ax\u00E9");
}

TEST_F(HiscoresTest, SaveWithoutTheGameFolderFailsAndCreatesNothing) {
  fs::remove_all(root_ / "Velmarch");
  RestoreDefaultHiscores();
  EXPECT_FALSE(SaveHiscores());
  // Saving does not make the missing game folder; root_ stays empty.
  EXPECT_TRUE(fs::is_empty(root_));
}

// The old file stays whole when the new table cannot be written out, and the
// half-written new one is gone.
TEST_F(HiscoresTest, FailedSaveKeepsThePreviousFile) {
  RestoreDefaultHiscores();
  ASSERT_TRUE(SaveHiscores());
  const std::string before = ReadFile(file_);
  game.hiscoreNames = kTableNames;
  game.hiscoreScores = kTableScores;

  // Only 60 of the new table's bytes fit.
  const int saved = shelltest::RunWithFileSizeLimit(60, [] { return SaveHiscores() ? 1 : 0; });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(ReadFile(file_), before);
  // The half-written new file is gone, and no extra name is left beside scores.dat.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"scores.dat"}));
}

TEST_F(HiscoresTest, SaveThatCannotReplaceTheFileFails) {
  // A folder that is not empty at the file's path cannot be replaced. The save fails, and the
  // folder and its content stay as they were.
  fs::create_directories(file_ / "inside");
  RestoreDefaultHiscores();
  EXPECT_FALSE(SaveHiscores());
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"scores.dat"}));
  EXPECT_TRUE(fs::is_directory(file_ / "inside"));
}

}  // namespace
