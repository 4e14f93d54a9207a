// The settings file: its text both ways, what a damaged file still gives, the
// one line on stderr, and saves that cannot be made.
#include "game/controls/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/env_setting.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Every combination of the three switches.
std::vector<TSettings> AllSettings() {
  std::vector<TSettings> all;
  // Bit 0 sets music, bit 1 effects and bit 2 fullScreen, so bits = 5 gives {true, false, true};
  // the values 0 to 7 give each of the eight combinations once.
  for (int bits = 0; bits < 8; ++bits) all.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
  return all;
}

TSettings Inverse(const TSettings& s) { return {!s.music, !s.effects, !s.fullScreen}; }

const std::string kNote = "\xE2\x99\xAA";  // three bytes of UTF-8

// Joins n copies of s; an n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

TEST(SettingsText, EveryCombinationRoundTrips) {
  for (const TSettings& s : AllSettings()) {
    // Starting from the inverse makes every field differ from the wanted value, so the check
    // passes only if the parsed text sets all three keys.
    TSettings back = Inverse(s);
    // An empty string from ParseSettings means no problem was found.
    EXPECT_EQ(ParseSettings(FormatSettings(s), back), "");
    EXPECT_EQ(back, s);
  }
  // Pins the exact text written: a comment line, then music, effects and fullscreen in that order,
  // each as "key = on" or "key = off" with its own newline.
  EXPECT_EQ(FormatSettings({true, false, true}),
            "# Quillory demo settings\nmusic = on\neffects = off\nfullscreen = on\n");
}

TEST(SettingsText, ReadsWhatPeopleWrite) {
  struct Case {
    const char* label;
    std::string text;
    TSettings want;  // from the defaults
  } cases[] = {
      {"empty", "", {}},
      {"only comments and blank lines", "# a\n\n   # indented\n\t\n", {}},
      {"missing keys keep their value", "effects = off\n", {true, false, true}},
      {"spaces, tabs, any case", "  MUSIC\t=\tOff  \nFullScreen=NO\n", {false, true, false}},
      {"every spelling", "music = 0\neffects = false\nfullscreen = No", {false, false, false}},
      {"every spelling of on",
       "music=off\nmusic = YES\neffects=0\neffects = True\nfullscreen=off\nfullscreen = 1",
       {true, true, true}},
      {"a later key wins", "music = off\nmusic = on\nmusic = off\n", {false, true, true}},
      {"CRLF line ends", "music = off\r\neffects = off\r\n", {false, false, true}},
      {"no line end at the end", "fullscreen = off", {true, true, false}},
      {"a byte order mark", "\xEF\xBB\xBFmusic = off\n", {false, true, true}},
      {"UTF-8 in a comment", "# f\xC3\xBCr das Spiel \xE2\x99\xAA\nmusic = off\n", {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A default TSettings has all three switches on, as the missing-keys cases show, so each want
    // is the defaults plus what the text changed.
    TSettings s;
    EXPECT_EQ(ParseSettings(c.text, s), "");
    EXPECT_EQ(s, c.want);
  }
}

TEST(SettingsText, DamagedLinesAreSkippedAndTheFirstReported) {
  const std::string longLine = "music = off" + std::string(1100, ' ');
  struct Case {
    const char* label;
    std::string text;
    TSettings want;  // from the defaults
    // In the cut case, "x" and 13 'a' take 14 bytes, and nine 3-byte notes bring the key to 41
    // bytes. A 40-byte cut would land inside the ninth note, so the report keeps 14 + 8×3 = 38
    // bytes and then "...".
    std::string problem;
  } cases[] = {
      {"unknown key beside good keys", "music = off\nvolume = 3\nfullscreen = off\n", {false, true, false},
       "line 2: unknown key \"volume\""},
      {"bad value", "music = loud\neffects = off\n", {true, false, true},
       "line 1: bad value \"loud\" for music"},
      {"empty value", "effects =\n", {}, "line 1: bad value \"\" for effects"},
      {"no key", "= off\n", {}, "line 1: unknown key \"\""},
      {"no '='", "music off\nfullscreen = off\n", {true, true, false}, "line 1: no \"=\" in \"music off\""},
      {"only the first problem", "\nmusic\nvolume = 1\n", {}, "line 2: no \"=\" in \"music\""},
      {"a zero byte", "music = off\0\neffects = off\n"s, {true, false, true}, "line 1: not text"},
      {"a lone carriage return", "music = off\rx\nfullscreen = off\n", {true, true, false},
       "line 1: not text"},
      {"broken UTF-8", "# caf\xC3\n# \xED\xA0\x80\nmusic = off\n", {false, true, true}, "line 1: not text"},
      {"binary garbage", "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR"s, {}, "line 1: not text"},
      {"a line too long", longLine + "\neffects = off\n", {true, false, true},
       "line 1: longer than 1024 bytes"},
      {"a long key is cut", std::string(60, 'k') + " = on\n", {},
       "line 1: unknown key \"" + std::string(40, 'k') + "...\""},
      {"cut at a character, not inside one", "x" + std::string(13, 'a') + Repeat(kNote, 9) + " = on", {},
       "line 1: unknown key \"x" + std::string(13, 'a') + Repeat(kNote, 8) + "...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TSettings s;
    EXPECT_EQ(ParseSettings(c.text, s), c.problem);
    EXPECT_EQ(s, c.want);
  }
}

// Its own config home ($XDG_CONFIG_HOME) under the system's temporary folder;
// the environment is restored afterwards.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template is kept in a std::string
    // whose data() is writable.
    std::string tmpl = (fs::temp_directory_path() / "quillory-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = fs::canonical(tmpl);
    configHome_.emplace("XDG_CONFIG_HOME", root_.c_str());
    // This is where the code under test is expected to put its folder and file below the config
    // home.
    folder_ = root_ / "Velmarch" / "Quillory demo";
    file_ = folder_ / "settings.ini";
  }
  void TearDown() override {
    configHome_.reset();
    std::error_code ignored;
    // One test leaves settings.ini with no permission bits, so owner permissions are added back
    // first. Errors go to ignored, so a missing file does not throw.
    fs::permissions(file_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  void WriteFile(const std::string& bytes) const {
    // The folder is created on each write, because a fresh root has none.
    fs::create_directories(folder_);
    // Binary mode writes the bytes as given, zero bytes and carriage returns included.
    std::ofstream(file_, std::ios::binary) << bytes;
  }
  std::string ReadFile() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Entries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Sorted so the comparisons do not depend on the directory's iteration order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Loads, and checks stderr got exactly the one line naming the problem, or nothing.
  TSettings LoadExpectingProblem(const std::string& problem) const {
    // Starts with every switch off, unlike the defaults, so a returned value that matches the
    // defaults must have come from LoadSettings.
    TSettings s{false, false, false};
    testing::internal::CaptureStderr();
    // Problems must come out on stderr and never as an exception.
    EXPECT_NO_THROW(s = LoadSettings());
    const std::string err = testing::internal::GetCapturedStderr();
    if (problem.empty()) {
      EXPECT_EQ(err, "");
    } else {
      // The line is the program prefix, the file's full path, the problem and a fixed tail.
      EXPECT_EQ(err, "quillory: settings file " + file_.string() + ": " + problem +
                         "; using the defaults for what could not be read\n");
    }
    return s;
  }

  std::optional<EnvSetting> configHome_;
  EnvSetting home_{"HOME", getenv("HOME")};  // some tests move the home folder
  fs::path root_, folder_, file_;
};

TEST_F(SettingsFileTest, PathFollowsTheConfigHome) {
  EXPECT_EQ(SettingsFilePath(), file_.string());
  // A relative config home is ignored and the path falls back to HOME/.config.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(SettingsFilePath(), (root_ / ".config/Velmarch/Quillory demo/settings.ini").string());
  // Never "//Velmarch", which would name a network path.
  setenv("XDG_CONFIG_HOME", "/", 1);
  EXPECT_EQ(SettingsFilePath(), "/Velmarch/Quillory demo/settings.ini");
}

TEST_F(SettingsFileTest, SaveThenLoadEveryCombination) {
  // No folder or file exists yet, so loading gives the defaults and writes nothing to stderr.
  EXPECT_EQ(LoadExpectingProblem(""), TSettings{});  // no folder, no file: silent
  for (const TSettings& s : AllSettings()) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveSettings(s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(LoadExpectingProblem(""), s);
  }
  // After eight saves, settings.ini is the only entry, so no temporary or leftover file remains.
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"settings.ini"});
}

TEST_F(SettingsFileTest, DamagedFileGivesTheDefaultsForWhatCannotBeRead) {
  // "fullscreen = offset" straddles the 64 KiB mark: read up to the mark it
  // would say "off".
  std::string huge = "music = off\n";
  // The music line is 12 bytes. Adding 65507 '#' and a newline puts the next line at offset 65520,
  // so "fullscreen = off" ends exactly at 65536 and "set" lies past the mark.
  huge += std::string(64 * 1024 - huge.size() - 1 - std::strlen("fullscreen = off"), '#') + "\n";
  huge += "fullscreen = offset\n";
  // This line is past the mark and is never read, so the huge case keeps effects on. That case
  // also keeps fullscreen on, so the line cut at the mark is not read as "off".
  huge += "effects = off\n";
  ASSERT_EQ(huge.find("offset") + 3, 64u * 1024);
  struct Case {
    const char* label;
    std::string bytes;
    TSettings want;
    std::string problem;  // "" for none
  } cases[] = {
      {"empty file", "", {}, ""},
      {"only comments", "# nothing here\n", {}, ""},
      {"missing keys", "fullscreen = off\n", {true, true, false}, ""},
      {"CRLF", "music = off\r\neffects = off\r\nfullscreen = off\r\n", {false, false, false}, ""},
      {"unknown key", "music = off\nvolume = 11\n", {false, true, true}, "line 2: unknown key \"volume\""},
      {"bad value", "effects = maybe\n", {}, "line 1: bad value \"maybe\" for effects"},
      {"no '='", "fullscreen\nmusic = off\n", {false, true, true}, "line 1: no \"=\" in \"fullscreen\""},
      {"a zero byte", "\0music = off\n"s, {}, "line 1: not text"},
      {"binary garbage", "\x1F\x8B\x08\x00\xFF\xFE\x00\x01"s, {}, "line 1: not text"},
      {"huge", huge, {false, true, true}, "larger than 64 KiB; only its first 64 KiB were read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(c.bytes);
    EXPECT_EQ(LoadExpectingProblem(c.problem), c.want);
  }
}

TEST_F(SettingsFileTest, UnreadableFileGivesTheDefaults) {
  // A folder where the file should be cannot be opened as a file.
  fs::create_directories(file_);
  EXPECT_EQ(LoadExpectingProblem("a folder is in its place"), TSettings{});
  fs::remove(file_);
  // Running as root skips the rest, because removed permissions do not stop root from reading.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteFile("music = off\n");
  // With every permission bit cleared, opening fails with the system's "Permission denied"
  // message.
  fs::permissions(file_, fs::perms::none);
  EXPECT_EQ(LoadExpectingProblem("cannot be opened (Permission denied)"), TSettings{});
}

TEST_F(SettingsFileTest, SaveWithoutItsFolderFailsAndChangesNothing) {
  // A plain file named Velmarch blocks creating the settings folder.
  std::ofstream(root_ / "Velmarch") << "in the way";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveSettings(TSettings{}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quillory: cannot save the settings file " + file_.string() + ": its folder cannot be made\n");
  // Nothing appears beside the blocking file, and its content is unchanged.
  EXPECT_EQ(Entries(root_), std::vector<std::string>{"Velmarch"});
  std::ifstream in(root_ / "Velmarch");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "in the way");
}

TEST_F(SettingsFileTest, SaveThatCannotReplaceTheFileKeepsIt) {
  // A folder that is not empty, standing where the file should be, cannot be replaced by the new
  // file.
  fs::create_directories(file_ / "inside");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveSettings(TSettings{}));
  const std::string err = testing::internal::GetCapturedStderr();
  // rfind at position 0 checks only the prefix, since the reason after the path is not fixed here.
  EXPECT_EQ(err.rfind("quillory: cannot save the settings file " + file_.string() + ": ", 0), 0u) << err;
  // Exactly one newline means exactly one line on stderr.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // The folder still holds only the old entry, and its contents survive.
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"settings.ini"});
  EXPECT_TRUE(fs::is_directory(file_ / "inside"));
}

}  // namespace
