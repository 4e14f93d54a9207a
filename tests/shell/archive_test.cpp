// Unpacking the picture archive: the four records land in the temporary
// folder whatever white space separates them, and a missing, broken or hostile
// record leaves nothing behind and nothing outside that folder.
#include "game/shell/archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/shell/file_limit.h"
#include "tests/shell/read_file.h"

namespace fs = std::filesystem;

namespace {

using shelltest::ReadFile;

// Picture-like bytes: a first byte that is no digit, then every byte value,
// white space and digits included.
std::string Data(size_t size, unsigned char first) {
  // Byte i is (i*7+3) & 0xFF. Because 7 is odd, any 256 bytes in a row cover every value: i=0
  // gives 3, i=1 gives 10, i=37 gives 6.
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  if (size > 0) data[0] = static_cast<char>(first);
  return data;
}

std::string Record(const std::string& name, const std::string& data,
                   const std::string& beforeSize = " ") {
  // The data follows the size digits directly, with no separator. Record("a.jpg", 40 bytes) is
  // "a.jpg 40" and then the 40 bytes, so a first data byte that is a digit would become part of
  // the size.
  return name + beforeSize + std::to_string(data.size()) + data;
}

// A fresh folder holding the archive and the temporary folder "temp"; the
// current folder is put back after each test.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp makes a unique folder. canonical resolves any symlinks in the temp path, so the
    // folder compares equal with fs::current_path(), which Cwd checks.
    std::string tmpl = (fs::temp_directory_path() / "quillory-archive-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = fs::canonical(tmpl);
    temp_ = root_ / "temp";
    fs::create_directory(temp_);
    // The archive sits in root_ beside temp, so any file that escaped temp would show up in
    // root_'s listing.
    archive_ = root_ / "qyv2demo.dat";
    old_ = fs::current_path();
  }
  void TearDown() override {
    // The current folder is put back first, because extraction leaves it inside temp_, which
    // remove_all is about to delete. Removal errors are ignored.
    fs::current_path(old_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void WriteArchive(const std::string& bytes) const {
    std::ofstream(archive_, std::ios::binary) << bytes;
  }
  // From these tests, the return is 0 when all four records are written, -1 when the archive
  // cannot be opened, and -2 for every later failure.
  int Extract() const { return ExtractPictureArchive(archive_.string(), temp_.string() + "/"); }

  static std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Back to a clean start between the cases of one test.
  void EmptyTemp() const {
    // Leaves temp first, because a successful or failed extraction may have made it the current
    // folder.
    fs::current_path(old_);
    for (const auto& e : fs::directory_iterator(temp_)) fs::remove_all(e.path());
  }
  fs::path Cwd() const { return fs::current_path(); }

  fs::path root_, temp_, archive_, old_;
};

TEST_F(ArchiveTest, ExtractsFourRecordsWhateverSeparatesThem) {
  // 46 + 4 = 50 bytes is accepted; the 51-byte name in RefusesNamesThatAreNoPlainFileName is
  // refused.
  const std::string longName = std::string(46, 'n') + ".jpg";  // 50 bytes, the most
  const std::vector<std::pair<std::string, std::string>> records = {
      {"startscreen.jpg", Data(150000, 0xFF)},  // more than one chunk
      {"peite.png", Data(1, 0x89)},
      {longName, Data(65536, 0xFF)},
      {"demo-ending.jpg", Data(300, ' ')},  // data may start with white space
  };
  struct Case {
    const char* label;
    std::string before, between, beforeSize, after;
  };
  const Case cases[] = {
      {"a line feed between records", "", "\n", " ", ""},
      {"nothing between records", "", "", " ", ""},
      {"every kind of white space", " \t\n", " \t\n\v\f\r", "\t", ""},
      {"several spaces before the size", "", "\n", "     ", ""},
      {"bytes after the fourth record", "", "\n", " ", "\nmore.jpg 5\xFF\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case builds the same four records with its own lead-in, separators and text before the
    // size, so only the layout changes from case to case.
    std::string bytes = c.before;
    for (size_t i = 0; i < records.size(); ++i) {
      if (i > 0) bytes += c.between;
      bytes += Record(records[i].first, records[i].second, c.beforeSize);
    }
    WriteArchive(bytes + c.after);

    ASSERT_EQ(Extract(), 0);
    // A successful extraction leaves the current folder in temp.
    EXPECT_EQ(Cwd(), temp_);
    std::vector<std::string> expected;
    for (const auto& r : records) {
      expected.push_back(r.first);
      EXPECT_EQ(ReadFile(temp_ / r.first), r.second) << r.first;
    }
    std::sort(expected.begin(), expected.end());
    // The folder holds exactly the four names, so the "more.jpg" bytes after the fourth record are
    // never written.
    EXPECT_EQ(Entries(temp_), expected);
    EmptyTemp();
  }
}

TEST_F(ArchiveTest, ThreeRecordsFailAtTheFourthAndLeaveNoFile) {
  const std::string three = Record("a.jpg", Data(40, 0xFF)) + "\n" + Record("b.png", Data(50, 0x89)) +
                            "\n" + Record("c.jpg", Data(60, 0xFF));
  // Whether the archive stops right after the third record or after white space, it fails with -2,
  // and the three records already written are removed again.
  for (const std::string& tail : {std::string(), std::string("\n \t")}) {
    WriteArchive(three + tail);
    EXPECT_EQ(Extract(), -2);
    EXPECT_EQ(Cwd(), temp_);
    EXPECT_TRUE(Entries(temp_).empty());
    EmptyTemp();
  }
}

TEST_F(ArchiveTest, ArchiveThatCannotBeOpenedChangesNothing) {
  fs::create_directory(root_ / "folder.dat");
  // A missing file and a folder both fail with -1 before the current folder changes, and nothing
  // is created.
  for (const fs::path& path : {root_ / "absent.dat", root_ / "folder.dat"}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(ExtractPictureArchive(path.string(), temp_.string() + "/"), -1);
    EXPECT_EQ(Cwd(), old_);
    EXPECT_TRUE(Entries(temp_).empty());
  }
  EXPECT_EQ(Entries(root_), (std::vector<std::string>{"folder.dat", "temp"}));
}

// A name from the archive never reaches outside the temporary folder, and
// the record written before it is taken away again.
TEST_F(ArchiveTest, RefusesNamesThatAreNoPlainFileName) {
  // The names cover parent steps, both slash kinds, an absolute path, the dot entries, the control
  // bytes 0x01 and 0x7F, and one byte over the 50-byte limit.
  const std::string names[] = {
      "../x", "a/b", "/tmp", "a\\b", "..", ".", std::string("a\x01" "b"), "a\x7F",
      std::string(51, 'n'),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The bad name is in the second record, so a.jpg has already been written and must be taken
    // away.
    WriteArchive(Record("a.jpg", Data(40, 0xFF)) + "\n" + Record(name, Data(50, 0xFF)) + "\n" +
                 Record("c.jpg", Data(60, 0xFF)) + "\n" + Record("d.jpg", Data(70, 0xFF)));
    EXPECT_EQ(Extract(), -2);
    EXPECT_EQ(Cwd(), temp_);
    EXPECT_TRUE(Entries(temp_).empty());
    // root_ still lists only the archive and temp, so no record landed outside temp.
    EXPECT_EQ(Entries(root_), (std::vector<std::string>{"qyv2demo.dat", "temp"}));
    EmptyTemp();
  }
}

TEST_F(ArchiveTest, RefusesBrokenSizesAndArchivesThatEndInsideARecord) {
  const std::string first = Record("a.jpg", Data(40, 0xFF)) + "\n";
  const std::string rest = "\n" + Record("c.jpg", Data(60, 0xFF)) + "\n" + Record("d.jpg", Data(70, 0xFF));
  struct Case {
    const char* label;
    std::string second;
  };
  const Case cases[] = {
      {"a size beyond the end", "b.png 301" + Data(300, 0xFF)},
      {"a size one beyond the end", "b.png 51" + Data(50, 0xFF)},
      {"the end inside the size", "b.png 12"},
      {"the end before the size", "b.png  "},
      {"the end inside the name", "b.pn"},
      {"a negative size", "b.png -5" + Data(5, 0xFF) + rest},
      {"a signed size", "b.png +5" + Data(5, 0xFF) + rest},
      {"no digits", "b.png five" + rest},
      {"a size past every integer", "b.png 999999999999999999999999" + Data(5, 0xFF) + rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteArchive(first + c.second);
    EXPECT_EQ(Extract(), -2);
    EXPECT_EQ(Cwd(), temp_);
    EXPECT_TRUE(Entries(temp_).empty());
    EmptyTemp();
  }
}

TEST_F(ArchiveTest, TemporaryFolderThatCannotBeEnteredFails) {
  WriteArchive(Record("a.jpg", Data(4, 0xFF)) + Record("b.jpg", Data(4, 0xFF)) +
               Record("c.jpg", Data(4, 0xFF)) + Record("d.jpg", Data(4, 0xFF)));
  const std::string archive = archive_.string();
  // The archive opens fine, so a folder that cannot be entered gives -2 rather than -1. The empty
  // folder name fails the same way, and the current folder stays where it was.
  EXPECT_EQ(ExtractPictureArchive(archive, (root_ / "missing").string() + "/"), -2);
  EXPECT_EQ(ExtractPictureArchive(archive, ""), -2);
  EXPECT_EQ(Cwd(), old_);
  EXPECT_EQ(Entries(root_), (std::vector<std::string>{"qyv2demo.dat", "temp"}));
}

// Something already in a record's place that is not a plain file is neither
// written through nor removed; the records before it are.
TEST_F(ArchiveTest, LeavesFoldersAndLinksInARecordsPlaceAlone) {
  WriteArchive(Record("a.jpg", Data(40, 0xFF)) + "\n" + Record("b.png", Data(50, 0xFF)) + "\n" +
               Record("c.jpg", Data(60, 0xFF)) + "\n" + Record("d.jpg", Data(70, 0xFF)));
  std::ofstream(root_ / "outside.txt") << "keep";

  // A folder named like the second record makes extraction fail. a.jpg is removed, and the folder
  // is left in place.
  fs::create_directory(temp_ / "b.png");
  EXPECT_EQ(Extract(), -2);
  EXPECT_EQ(Entries(temp_), (std::vector<std::string>{"b.png"}));
  EmptyTemp();

  // A symlink in that place is not written through: outside.txt still reads "keep", and the link
  // itself remains.
  fs::create_symlink(root_ / "outside.txt", temp_ / "b.png");
  EXPECT_EQ(Extract(), -2);
  EXPECT_EQ(Entries(temp_), (std::vector<std::string>{"b.png"}));
  EXPECT_EQ(ReadFile(root_ / "outside.txt"), "keep");
}

TEST_F(ArchiveTest, FailedWriteRemovesTheFilesWritten) {
  WriteArchive(Record("a.jpg", Data(400, 0xFF)) + "\n" + Record("b.png", Data(5000, 0xFF)) + "\n" +
               Record("c.jpg", Data(60, 0xFF)) + "\n" + Record("d.jpg", Data(70, 0xFF)));
  // Files are limited to 1000 bytes, so the 400-byte a.jpg fits and the 5000-byte b.png cannot be
  // written. The result is Extract's value negated, so the expected -2 arrives as 2.
  const int result = shelltest::RunWithFileSizeLimit(1000, [this] { return -Extract(); });
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(Entries(temp_).empty());
}

}  // namespace
