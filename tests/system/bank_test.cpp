/*
 * Exercises memory banks and the streams opened on them: fixed-size banks read and written in
 * place, borrowed and read-only memory, null results for impossible sizes, embedded files read
 * through the incbin:: prefix, and a bank written as an object record and read back. A stream
 * keeps referring to its bank, so a resize made through the bank shows at once in that stream's
 * size and position. Cut or damaged object records must come back as nullptr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/system/bank.h"
#include "engine/system/incbin.h"
#include "engine/system/stream.h"
#include "engine/system/text_stream.h"

namespace {

// Reads the whole file in binary mode into a string; a file that cannot be opened yields no bytes,
// so the result is empty.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads from the current position into a buffer sized to the whole stream, so callers pass a
// stream still at position 0; a short read would leave trailing zero bytes that the comparison
// then catches.
std::string AllBytes(TStream& s) {
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  s.ReadBytes(bytes.data(), s.Size());
  return bytes;
}

}  // namespace

TEST(Banks, StreamsReadAndWriteInPlaceWithinTheBanksSize) {
  auto bank = CreateBank(6);
  ASSERT_NE(bank, nullptr);
  // A new bank starts zero-filled.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bank->Buf()), 6), std::string(6, '\0'));

  auto w = OpenWriter(bank);
  ASSERT_NE(w, nullptr);
  // The int fills bytes 0 to 3, read back below as "abcd", so it is stored low byte first; two of
  // the six bytes are left.
  w->WriteInt(0x64636261);
  // Only what fits is written; the rest is refused, never grown into.
  EXPECT_EQ(w->Write("efgh", 4), 2);
  EXPECT_EQ(w->Write("x", 1), 0);
  // Unlike the counted Write, which returns 0 when full, a single-byte write that finds no room
  // throws.
  EXPECT_THROW(w->WriteByte(1), TStreamWriteException);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bank->Buf()), 6), "abcdef");
  // Seeking past the end lands on the size, 6; a negative target returns -1.
  EXPECT_EQ(w->Seek(100), 6);
  EXPECT_EQ(w->Seek(-1), -1);

  auto r = OpenReader(bank);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Size(), 6);
  char four[4];
  EXPECT_EQ(r->Seek(4), 4);
  // From position 4 only two of the six bytes remain, so the count read is 2 and the reader is
  // then at its end.
  EXPECT_EQ(r->Read(four, 4), 2);
  EXPECT_TRUE(r->Eof());
  EXPECT_THROW(r->ReadByte(), TStreamReadException);
  // A reader does not write, a writer does not read.
  r->Seek(0);
  EXPECT_EQ(r->Write("z", 1), 0);
  w->Seek(0);
  EXPECT_EQ(w->Read(four, 1), 0);

  // A stream sees the bank's size as it is now.
  ASSERT_TRUE(ResizeBank(bank, 9));
  // Growing keeps the existing bytes and zero-fills the three new ones.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bank->Buf()), 9), std::string("abcdef\0\0\0", 9));
  EXPECT_EQ(r->Size(), 9);
  // A bank that shrinks under a stream leaves it at the new end.
  r->Seek(8);
  // Shrinking through the bank's own Resize still pulls the reader from position 8 back to the new
  // size 2, and later seeks stop there.
  ASSERT_TRUE(bank->Resize(2));
  EXPECT_EQ(r->Pos(), 2);
  EXPECT_TRUE(r->Eof());
  EXPECT_EQ(r->Seek(5), 2);

  r->Close();
  EXPECT_EQ(r->Read(four, 1), 0);
  // After Close the stream reads nothing and reports position -1.
  EXPECT_EQ(r->Pos(), -1);
}

TEST(Banks, BorrowedMemoryIsWrittenInPlaceAndNeverResized) {
  char memory[4] = {'1', '2', '3', '4'};
  auto bank = CreateStaticBank(memory, 4);
  ASSERT_NE(bank, nullptr);
  // Borrowed memory reports capacity -1, matching the refusal to resize below.
  EXPECT_EQ(bank->Capacity(), -1);
  // Opened for both reading and writing with one shared position, so after one byte is read the
  // short lands on bytes 1 and 2, giving "1AB4".
  auto s = OpenUrlStream(bank, true, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReadByte(), '1');
  s->WriteShort(0x4241);
  EXPECT_EQ(std::string(memory, 4), "1AB4");
  EXPECT_FALSE(bank->Resize(8));
  EXPECT_EQ(bank->Size(), 4);

  // A read-only bank opens for reading only.
  auto fixed = TBank::CreateReadOnly("xyz", 3);
  // A read-only bank exposes no writable buffer, and every request to open it for writing gets
  // nullptr.
  EXPECT_EQ(fixed->Buf(), nullptr);
  EXPECT_EQ(OpenWriter(fixed), nullptr);
  EXPECT_EQ(OpenUrlStream(fixed, true, true), nullptr);
  EXPECT_EQ(AllBytes(*OpenReader(fixed)), "xyz");
}

TEST(Banks, ImpossibleBanksAreNull) {
  EXPECT_EQ(CreateBank(-1), nullptr);
  EXPECT_EQ(CreateStaticBank(nullptr, 3), nullptr);
  EXPECT_EQ(CreateStaticBank(nullptr, -1), nullptr);
  // A null pointer is accepted only with size 0, as an empty bank.
  EXPECT_NE(CreateStaticBank(nullptr, 0), nullptr);
  EXPECT_EQ(OpenReader(std::shared_ptr<TBank>()), nullptr);
  auto bank = CreateBank();
  // Negative sizes and anything above BANK_MAX_SIZE, up to INT64_MAX, are refused and leave the
  // size at 0.
  EXPECT_FALSE(bank->Resize(-5));
  EXPECT_FALSE(bank->Resize(BANK_MAX_SIZE + 1));
  EXPECT_FALSE(bank->Resize(INT64_MAX));
  EXPECT_EQ(CreateBank(BANK_MAX_SIZE + 1), nullptr);
  EXPECT_EQ(bank->Size(), 0);
  // The free helpers accept a null bank: resizing fails and the size reads as 0.
  EXPECT_FALSE(ResizeBank(nullptr, 1));
  EXPECT_EQ(BankSize(nullptr), 0);
}

TEST(EmbeddedFiles, ReadBackByteForByte) {
  // Each embedded name is compared with the file on disk; the backslash entry shows either
  // separator reaches the same file.
  const std::string dir = QUILLORY_EMBEDDED_DIR;
  const struct {
    std::string name;
    std::string path;
  } files[] = {
      {"bytes.bin", dir + "/bytes.bin"},
      {"empty.txt", dir + "/empty.txt"},
      {"sub folder/note.txt", dir + "/sub folder/note.txt"},
      {"sub folder\\note.txt", dir + "/sub folder/note.txt"},
      {"bank_test.cpp", std::string(QUILLORY_SYSTEM_TESTS_DIR) + "/bank_test.cpp"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string expected = FileBytes(f.path);
    auto s = OpenReader("incbin::" + f.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Size(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(AllBytes(*s), expected);
    EXPECT_TRUE(s->Eof());
  }
  // Checks the fixture itself: bytes.bin holds 3*256+1 bytes, so the comparison above covered a
  // file of that length.
  EXPECT_EQ(FileBytes(dir + "/bytes.bin").size(), 3u * 256 + 1);
  // The prefix matches in any letter case, and each line comes back as UTF-16 without its line
  // end.
  auto lines = OpenReader("InCbIn::sub folder/note.txt");
  EXPECT_EQ(lines->ReadLine(), u"first line");
  EXPECT_EQ(lines->ReadLine(), u"second line");
}

TEST(EmbeddedFiles, UnknownNamesAndWritersAreNull) {
  EXPECT_EQ(OpenReader("incbin::missing.bin"), nullptr);
  // An empty name and one with a leading slash find nothing; embedded files open only for reading.
  EXPECT_EQ(OpenReader("incbin::"), nullptr);
  EXPECT_EQ(OpenReader("incbin::/bytes.bin"), nullptr);
  EXPECT_EQ(OpenWriter("incbin::bytes.bin"), nullptr);
  EXPECT_EQ(OpenUrlStream("incbin::bytes.bin", true, true), nullptr);
  EXPECT_EQ(IncbinBank("nothing"), nullptr);
}

// ---------------------------------------------------------------- objects

namespace {

// Writes a bank holding the given bytes through WriteObject and returns the record's raw bytes.
std::string BankRecord(const std::string& contents) {
  auto bank = CreateBank(static_cast<int64_t>(contents.size()));
  std::memcpy(bank->Buf(), contents.data(), contents.size());
  auto mem = std::make_shared<TMemoryStream>();
  mem->WriteObject(bank);
  return mem->Bytes();
}

}  // namespace

TEST(Objects, ABankIsWrittenAsItsTypeNameThenItsFieldsAndReadBack) {
  const std::string record = BankRecord(std::string("hi\0", 3));
  // Layout: a 4-byte name length (5), the name, an 8-byte size (3), then the bytes, low byte
  // first; 4+5+8+3 = 20 bytes.
  EXPECT_EQ(record, std::string("\x05\x00\x00\x00" "TBank" "\x03\x00\x00\x00\x00\x00\x00\x00" "hi\0", 20));

  auto mem = std::make_shared<TMemoryStream>(record);
  auto back = std::dynamic_pointer_cast<TBank>(mem->ReadObject());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->Data()), 3), std::string("hi\0", 3));
  EXPECT_TRUE(mem->Eof());

  // Through the stream's own number operations: big-endian sizes.
  auto big = std::make_shared<TMemoryStream>();
  // Here the same record comes out with the length and size fields byte-reversed, as the next
  // check shows.
  auto ordered = std::make_shared<TEndianStream>(big, true);
  ordered->WriteObject(back);
  EXPECT_EQ(big->Bytes(), std::string("\x00\x00\x00\x05" "TBank" "\x00\x00\x00\x00\x00\x00\x00\x03" "hi\0", 20));
  ordered->Seek(0);
  auto again = std::dynamic_pointer_cast<TBank>(ordered->ReadObject());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Size(), 3);

  // A written nullptr reads back as nullptr.
  auto none = std::make_shared<TMemoryStream>();
  none->WriteObject(nullptr);
  // nullptr is written as a zero name length alone, four bytes.
  EXPECT_EQ(none->Bytes(), std::string(4, '\0'));
  none->Seek(0);
  EXPECT_EQ(none->ReadObject(), nullptr);
  EXPECT_TRUE(none->Eof());
}

TEST(Objects, DamagedRecordsAreNull) {
  const std::string record = BankRecord("bytes");
  // Cut short anywhere.
  for (size_t cut = 0; cut < record.size(); ++cut) {
    SCOPED_TRACE(cut);
    TMemoryStream s(record.substr(0, cut));
    EXPECT_EQ(s.ReadObject(), nullptr);
  }
  std::string unknown = record;
  // Byte 4 is the first letter of the type name, so the name no longer matches the bank's type.
  unknown[4] = 'X';
  std::string hugeName = record;
  hugeName.replace(0, 4, std::string("\xff\xff\xff\x7f", 4));
  std::string negativeSize = record;
  // Bytes 9 to 16 hold the bank's size field.
  negativeSize.replace(9, 8, std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8));
  // A size far beyond the record: the bank grows only as its bytes arrive.
  std::string hugeSize = record;
  hugeSize.replace(9, 8, std::string("\x00\x00\x00\x00\x00\x00\x00\x40", 8));
  std::string controlInName = record;
  // A control character inside the type name makes the record fail.
  controlInName[5] = '\n';
  for (const std::string& bad : {unknown, hugeName, negativeSize, hugeSize, controlInName}) {
    TMemoryStream s(bad);
    EXPECT_EQ(s.ReadObject(), nullptr);
  }
}
