/*
 * Checks the path and folder helpers against a real file system; each fixture test runs inside its
 * own temporary folder made current, so relative names resolve there. Names may use backslashes or
 * slashes and come out with slashes, with no drive letters. Folder removal must not follow
 * symbolic links out of the tree and must leave the tree in place when it cannot list a folder.
 * The user data and config folders are checked against XDG variables and HOME, set and restored by
 * EnvSetting, and text is converted between UTF-8 and UTF-16.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/system/files.h"
#include "tests/env_setting.h"

namespace fs = std::filesystem;

namespace {

// Works inside a fresh temporary folder, entered as the current folder; the
// previous current folder is restored and the temporary one removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place and creates the folder; canonical resolves any links in the
  // temporary path so that dir_ compares equal to what CurrentFolder and AbsolutePath return.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillory-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = fs::canonical(tmpl).string();
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  // The old folder is entered before the removal so the process is not left inside a deleted
  // folder; removal errors are ignored.
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Writes the bytes to p, creating or truncating the file.
  static void Put(const fs::path& p, const std::string& bytes = "x") {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  std::string dir_;
  fs::path old_;
};


}  // namespace

// With folder true, trailing separators are dropped except for a lone root or a //server/ prefix;
// with folder false only backslashes turn into slashes, though //server alone gains one.
TEST(Paths, Normalise) {
  struct Case {
    const char* in;
    bool folder;
    const char* out;
  } cases[] = {
      {"gfx\\bg.jpg", false, "gfx/bg.jpg"},
      {"\\Velmarch\\Quillory demo\\", false, "/Velmarch/Quillory demo/"},
      {"\\Velmarch\\Quillory demo\\", true, "/Velmarch/Quillory demo"},
      {"a/b///", true, "a/b"},
      {"a/b/", false, "a/b/"},
      {"/", true, "/"},
      {"\\", true, "/"},
      {"//server", false, "//server/"},
      {"//server/", true, "//server/"},
      {"//server/share/", true, "//server/share"},
      {"C:name", false, "C:name"},  // no drives here: an ordinary relative name
      {"", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalisePath(c.in, c.folder), c.out) << c.in;
}

// Relative names join dir_; dot and dot-dot parts are resolved, and dot-dot above the root stays
// at the root.
TEST_F(FilesTest, AbsolutePathJoinsAndResolves) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/x/./y/../z", "/x/z"},
      {"/../..", "/"},
      {"/a/b/", "/a/b"},
      {"\\a\\\\b", "/a/b"},
      {"rel", dir_ + "/rel"},
      {"a\\..\\b\\.", dir_ + "/b"},
      {"", dir_},
      {".", dir_},
      {"..", fs::path(dir_).parent_path().string()},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.in), c.out) << c.in;
}

TEST_F(FilesTest, PathKindOfNothingFileAndFolder) {
  fs::create_directory("sub");
  Put("sub/f.txt");
  EXPECT_EQ(PathKind("missing"), 0);
  EXPECT_EQ(PathKind(""), 0);
  EXPECT_EQ(PathKind("sub"), 2);
  EXPECT_EQ(PathKind("sub\\"), 2);
  EXPECT_EQ(PathKind("sub\\f.txt"), 1);
  EXPECT_EQ(PathKind(dir_ + "/sub/f.txt"), 1);
  // A name holding a NUL character is never cut at the NUL into a shorter, existing path.
  EXPECT_EQ(PathKind(std::string("sub/f.txt\0", 10)), 0);  // never a shorter path
}

TEST_F(FilesTest, MakeFolderWithAndWithoutRecursion) {
  // Without recursion a missing parent makes the call fail and create nothing; with it every level
  // is made, and an existing folder counts as success.
  EXPECT_EQ(MakeFolder("a/b/c"), 0);
  EXPECT_EQ(PathKind("a"), 0);
  EXPECT_EQ(MakeFolder("a\\b\\c\\", 1), 1);
  EXPECT_EQ(PathKind("a/b/c"), 2);
  EXPECT_EQ(MakeFolder("a/b/c", 1), 1);  // already there
  EXPECT_EQ(MakeFolder("a/b/d"), 1);
  EXPECT_EQ(MakeFolder("a/b/d"), 1);
  // The dot-dot is resolved first, so the folder made is dir_/y.
  EXPECT_EQ(MakeFolder(dir_ + "/x/../y", 1), 1);
  EXPECT_EQ(PathKind("y"), 2);

  Put("file");
  // A file in the way fails both forms and is left a file.
  EXPECT_EQ(MakeFolder("file"), 0);
  EXPECT_EQ(MakeFolder("file/inner/deeper", 1), 0);
  EXPECT_EQ(PathKind("file"), 1);
}

TEST_F(FilesTest, RemoveFileLeavesFoldersAndLinkTargets) {
  Put("f.txt");
  // A leading dot part and backslashes are accepted; removing a name that is already gone still
  // returns 1.
  EXPECT_EQ(RemoveFile(".\\f.txt"), 1);
  EXPECT_EQ(PathKind("f.txt"), 0);
  EXPECT_EQ(RemoveFile("f.txt"), 1);  // nothing there afterwards

  fs::create_directory("folder");
  EXPECT_EQ(RemoveFile("folder"), 0);
  EXPECT_EQ(PathKind("folder"), 2);

  Put("target");
  fs::create_symlink("target", "link");
  fs::create_symlink("gone", "dangling");
  // A link is removed as itself, dangling or not, while its target stays.
  EXPECT_EQ(RemoveFile("link"), 1);
  EXPECT_EQ(RemoveFile("dangling"), 1);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status("dangling")));
  EXPECT_EQ(PathKind("target"), 1);
}

TEST_F(FilesTest, RemoveFolderRecursesWithoutFollowingLinks) {
  // Outside the tree, reached by links from inside it.
  fs::create_directories("outside/keep");
  Put("outside/keep/precious.txt");
  Put("outside/file.txt");

  fs::create_directories("tree/a/b");
  Put("tree/top.txt");
  Put("tree/a/b/deep.txt");
  fs::create_directory_symlink(dir_ + "/outside", "tree/a/to-outside");
  fs::create_symlink(dir_ + "/outside/file.txt", "tree/file-link");
  fs::create_symlink("nowhere", "tree/a/b/dangling");

  // Without recursion only an empty folder is removed, and nothing inside is touched.
  EXPECT_EQ(RemoveFolder("tree"), 0);  // not empty
  EXPECT_EQ(PathKind("tree/top.txt"), 1);

  // Links met inside the tree are removed as links, so the files outside they lead to survive.
  EXPECT_EQ(RemoveFolder("tree\\", 1), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status("tree")));
  EXPECT_EQ(PathKind("outside/keep/precious.txt"), 1);
  EXPECT_EQ(PathKind("outside/file.txt"), 1);

  // A link named as the folder itself is not followed either.
  fs::create_directory_symlink(dir_ + "/outside", "link-to-outside");
  // A link given as the folder itself makes the call fail, and the folder it leads to keeps its
  // contents.
  EXPECT_EQ(RemoveFolder("link-to-outside", 1), 0);
  EXPECT_EQ(PathKind("outside/keep/precious.txt"), 1);

  // Emptying needs a folder to list; without recursion a missing folder is simply gone.
  EXPECT_EQ(RemoveFolder("missing", 1), 0);
  EXPECT_EQ(RemoveFolder("missing"), 1);
  Put("plain.txt");
  // A plain file is not a folder to empty, and it stays.
  EXPECT_EQ(RemoveFolder("plain.txt", 1), 0);
  EXPECT_EQ(PathKind("plain.txt"), 1);
  fs::create_directory("empty");
  EXPECT_EQ(RemoveFolder("empty"), 1);
  EXPECT_EQ(PathKind("empty"), 0);
}

TEST_F(FilesTest, RemoveFolderFailsWhenItCannotList) {
  fs::create_directories("tree/inner");
  Put("tree/top.txt");
  Put("tree/inner/f.txt");
  // With no file descriptor left for a listing, nothing may be removed. The
  // limit allows one more descriptor, then none: the top folder lists, its
  // subfolder does not.
  for (int spare : {0, 1}) {
    // dup(0) returns the lowest free descriptor number, closed again at once, so a soft limit
    // equal to it allows no new descriptor and one more allows exactly one.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowest + spare);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int result = RemoveFolder("tree", 1);
    // The old limit is restored before the checks, so they and the later tests run under the usual
    // limit.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(result, 0) << "spare " << spare;
    EXPECT_EQ(PathKind("tree/inner/f.txt"), 1) << "spare " << spare;
  }
  // Root is not stopped by missing read permission, so this part runs only for other users.
  if (geteuid() != 0) {
    chmod("tree/inner", 0300);  // writable and enterable, not listable
    EXPECT_EQ(RemoveFolder("tree", 1), 0);
    chmod("tree/inner", 0700);
    EXPECT_EQ(PathKind("tree/inner/f.txt"), 1);
  }
}

TEST_F(FilesTest, EnterFolderAndCurrentFolder) {
  // SetUp made dir_ current, so the two start equal.
  EXPECT_EQ(CurrentFolder(), dir_);
  fs::create_directories("one/two");
  EXPECT_EQ(EnterFolder("one\\two\\"), 1);
  EXPECT_EQ(CurrentFolder(), dir_ + "/one/two");
  // A failed enter leaves the current folder unchanged.
  EXPECT_EQ(EnterFolder("missing"), 0);
  EXPECT_EQ(CurrentFolder(), dir_ + "/one/two");
  EXPECT_EQ(EnterFolder(dir_), 1);
  EXPECT_EQ(CurrentFolder(), dir_);
}

TEST_F(FilesTest, UserAppDirFollowsTheDataHome) {
  {
    // An absolute XDG_DATA_HOME is used as it is, minus its trailing slash; a relative one is
    // ignored in favour of HOME/.local/share.
    EnvSetting xdg("XDG_DATA_HOME", (dir_ + "/data/").c_str());
    EXPECT_EQ(GetUserAppDir(), dir_ + "/data");
  }
  {
    EnvSetting xdg("XDG_DATA_HOME", "relative/data");
    EnvSetting home("HOME", dir_.c_str());
    EXPECT_EQ(GetUserAppDir(), dir_ + "/.local/share");
  }
  {
    // A home at the root must not turn into "//.local/share", which reads as a network path.
    EnvSetting xdg("XDG_DATA_HOME", nullptr);
    EnvSetting home("HOME", "/");
    EXPECT_EQ(GetUserAppDir(), "/.local/share");
  }
  {
    // No usable environment at all: the account's home folder still answers.
    EnvSetting xdg("XDG_DATA_HOME", nullptr);
    EnvSetting home("HOME", nullptr);
    // With HOME unset only the answer's shape is checked: absolute, ending in share.
    const std::string appDir = GetUserAppDir();
    ASSERT_FALSE(appDir.empty());
    EXPECT_EQ(appDir[0], '/');
    EXPECT_EQ(fs::path(appDir).filename(), "share");
  }
}

// Same rules as the data folder, with .config under HOME; an empty XDG value counts as unset.
TEST_F(FilesTest, UserConfigDirFollowsTheConfigHome) {
  struct Case {
    const char* label;
    std::optional<std::string> xdg, home;
    std::string want;
  } cases[] = {
      {"absolute, trailing slashes dropped", dir_ + "/conf//", dir_ + "/home", dir_ + "/conf"},
      {"relative is not used", "relative/conf", dir_ + "/home", dir_ + "/home/.config"},
      {"empty is not used", "", dir_ + "/home/", dir_ + "/home/.config"},
      {"unset", std::nullopt, dir_ + "/home", dir_ + "/home/.config"},
      {"a home at the root", std::nullopt, "/", "/.config"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EnvSetting xdg("XDG_CONFIG_HOME", c.xdg ? c.xdg->c_str() : nullptr);
    EnvSetting home("HOME", c.home ? c.home->c_str() : nullptr);
    EXPECT_EQ(GetUserConfigDir(), c.want);
  }
  // No usable environment at all: the account's home folder still answers.
  EnvSetting xdg("XDG_CONFIG_HOME", "relative");
  EnvSetting home("HOME", nullptr);
  const std::string configDir = GetUserConfigDir();
  ASSERT_FALSE(configDir.empty());
  EXPECT_EQ(configDir[0], '/');
  EXPECT_EQ(fs::path(configDir).filename(), ".config");
}

TEST(ProgramFolderTest, HoldsTheRunningExecutable) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], '/');
  // system_tests is the test program's own file name, so the folder must hold it as a file.
  EXPECT_EQ(PathKind(folder + "/system_tests"), 1);
}

// Each case converts both ways; an empty back means the UTF-8 must round-trip exactly, while the
// broken cases give back the replacement character's UTF-8 instead of the original bytes; the
// embedded NUL passes through both ways.
TEST(TextConversion, Utf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string text;
    std::string back;  // what the text gives on the way back, when different
  } cases[] = {
      {"plain", u"plain", ""},
      {"Quillory d\xC3\xA9mo \xE2\x82\xAC", u"Quillory d\u00E9mo \u20AC", ""},
      {"\xF0\x9F\x98\x80", u"\U0001F600", ""},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3), ""},
      // Broken UTF-8 comes back as U+FFFD (the cases: text_stream_test.cpp).
      {"\xFF", u"\uFFFD", "\xEF\xBF\xBD"},
      {"\xC3(", u"\uFFFD(", "\xEF\xBF\xBD("},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToText(c.utf8), c.text) << c.utf8;
    EXPECT_EQ(TextToUtf8(c.text), c.back.empty() ? c.utf8 : c.back) << c.utf8;
  }
  // Lone halves of a surrogate pair.
  EXPECT_EQ(TextToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(TextToUtf8(u"x\xDC00"), "x\xEF\xBF\xBD");
  EXPECT_EQ(TextToUtf8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}
