// Replacing a small file whole: the new bytes or the old file, never a mix,
// the umask's mode, and only this file's own leftovers cleared away.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/system/files.h"

namespace fs = std::filesystem;

namespace {

// A fresh temporary folder holding the file to replace.
class ReplaceFileTest : public ::testing::Test {
 protected:
  // mkdtemp writes the six X characters in place in tmpl's buffer, so the new folder's name is
  // read back from tmpl; canonical then gives its absolute path with any symbolic links resolved,
  // and file_ is built from that path.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillory-replace-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = fs::canonical(tmpl);
    file_ = (dir_ / "settings.ini").string();
  }
  // Owner rights are added back first because a test may leave the folder read-only, and
  // remove_all could not delete its entries then; the error_code overloads keep TearDown from
  // throwing.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  void Put(const fs::path& p, const std::string& bytes) const { std::ofstream(p, std::ios::binary) << bytes; }
  std::string Contents(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Sorted, so the comparisons do not depend on the order in which the directory is listed.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(ReplaceFileTest, WritesAndReplacesWholeFiles) {
  const std::string binary("a\0b\r\n\xFF", 6);
  const std::string big(200000, 'z');
  // The cases include NUL, CR LF, a 0xFF byte, the empty string and 200000 bytes; after each
  // replacement the folder must hold only settings.ini, so no temporary file is left behind.
  for (const std::string& bytes : {std::string("first"), binary, std::string(), big}) {
    ASSERT_TRUE(ReplaceFileContents(file_, bytes));
    EXPECT_EQ(Contents(file_), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
  }
  // Paths are normalised like every other path of the engine.
  std::string backslashed = file_;
  // The same path written with backslashes must reach the same file.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  ASSERT_TRUE(ReplaceFileContents(backslashed, "again"));
  EXPECT_EQ(Contents(file_), "again");
}

// The cases are an empty path, a trailing slash, an embedded NUL, a missing parent folder and
// "..". After each one the folder must still be empty, so a failed call creates neither folders
// nor temporaries.
TEST_F(ReplaceFileTest, RefusesWhatIsNotAFileNameAndMakesNoFolders) {
  const std::string cases[] = {
      "",
      file_ + "/",
      std::string(file_).append(1, '\0').append("x"),
      (dir_ / "missing" / "settings.ini").string(),
      (dir_ / "..").string(),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ReplaceFileContents(path, "bytes"));
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

TEST_F(ReplaceFileTest, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  Put(file_, "old");
  // A folder in the way: the rename fails after the whole write.
  const fs::path inWay = dir_ / "taken";
  // "taken" is a non-empty folder, so a file cannot be renamed over it.
  fs::create_directories(inWay / "inside");
  EXPECT_FALSE(ReplaceFileContents(inWay.string(), "new"));
  EXPECT_TRUE(fs::is_directory(inWay / "inside"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.ini", "taken"}));

  // Only part of the bytes can be written: files may not grow past 10 bytes here.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // In the child, ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail instead of killing the
  // process. The exit code is 2 if the limit cannot be set, 1 if the 100-byte write wrongly
  // succeeds against the 10-byte limit, and 0 if it fails as expected.
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    _exit(ReplaceFileContents(file_, std::string(100, 'n')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // WIFEXITED rules out a child killed by a signal, for example SIGXFSZ if ignoring it had not
  // worked.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Contents(file_), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.ini", "taken"}));

  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  // With read and search rights but no write right on the folder, no temporary file can be created
  // next to the old one.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(ReplaceFileContents(file_, "new"));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(Contents(file_), "old");
}

// umask returns the previous mask, which is kept in old and restored at the end so the rest of the
// process is unaffected.
TEST_F(ReplaceFileTest, ModeFollowsTheUmask) {
  Put(file_, "old");
  // The new file's mode is 0666 with the mask bits cleared, whatever the old file had; for example
  // 0666 & ~077 = 0600 and 0666 & ~002 = 0664.
  fs::permissions(file_, fs::perms::owner_read);  // the old mode is not kept
  const mode_t old = umask(022);
  struct Case {
    mode_t mask, mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
  for (const Case& c : cases) {
    umask(c.mask);
    ASSERT_TRUE(ReplaceFileContents(file_, "bytes"));
    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mask;
  }
  umask(old);
}

// Only entries named "." + "settings.ini.tmp-" + exactly six letters or digits are removed, such
// as Ab12Cd and 000000. ".settings.ini.tmp-Folder" matches that pattern but is a folder, so it
// stays along with everything inside it.
TEST_F(ReplaceFileTest, RemovesOnlyLeftoversOfTheSameFile) {
  const std::vector<std::string> kept = {
      ".settings.ini.tmp-toolong1",  // seven characters
      ".settings.ini.tmp-Ab12C",     // five
      ".settings.ini.tmp-Ab_2Cd",    // not a letter or digit
      ".other.ini.tmp-Ab12Cd",       // another file's
      "settings.ini.backup",
      "settings.ini.tmp-Ab12Cd",  // not hidden
  };
  for (const std::string& name : kept) Put(dir_ / name, "keep");
  Put(dir_ / ".settings.ini.tmp-Ab12Cd", "left over");
  Put(dir_ / ".settings.ini.tmp-000000", "left over");
  fs::create_directories(dir_ / ".settings.ini.tmp-Folder" / "inside");

  ASSERT_TRUE(ReplaceFileContents(file_, "new"));
  std::vector<std::string> want = kept;
  want.push_back("settings.ini");
  want.push_back(".settings.ini.tmp-Folder");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Entries(), want);
  // Each kept file must still hold its own bytes, so none of them was overwritten or reused.
  for (const std::string& name : kept) EXPECT_EQ(Contents(dir_ / name), "keep") << name;
}

}  // namespace
