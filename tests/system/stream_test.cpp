/*
 * Checks the engine's stream layer through the public calls of engine/system/stream.h. It covers
 * ReadLine splitting and WriteLine encoding, bounded reads with ReadUpTo, little-endian numbers
 * and the exceptions raised past the end, TIO defaults, memory streams, file streams opened by
 * path, and wrappers over other streams. Test doubles stand in for a sizeless pipe, a disk that
 * fails partway and a factory that records each request. The factory test shows that constructing
 * a TStreamFactory makes address lookups consult it, newest first, until it is destroyed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "engine/system/stream.h"
#include "tests/system/stream_files.h"


namespace {

// Calls ReadLine while Eof is false. The 100000 cap ends the test, rather than hanging it, if a
// stream never reaches Eof.
std::vector<std::u16string> AllLines(TStream& s) {
  std::vector<std::u16string> lines;
  for (int guard = 0; !s.Eof() && guard < 100000; ++guard) lines.push_back(s.ReadLine());
  return lines;
}

}  // namespace

// LF and NUL each end a line, while every CR is dropped wherever it stands. Each byte becomes the
// char16_t of the same value, so 0xE9 reads as U+00E9. Empty input gives no lines at all.
TEST(StreamLines, SplitAtLineFeedAndZeroAndDropCarriageReturns) {
  const std::string big(3000, 'x');  // past two doublings of the line buffer
  struct Case {
    std::string bytes;
    std::vector<std::u16string> lines;
  } cases[] = {
      {std::string("ab\r\ncd"), {u"ab", u"cd"}},
      {std::string("a\rb"), {u"ab"}},
      {std::string("\r\r\n\n", 4), {u"", u""}},
      {std::string("one\0two\n", 8), {u"one", u"two"}},
      {std::string("\xE9\xFF\n"), {u"\u00E9\u00FF"}},
      {big + "\r\nz", {std::u16string(big.begin(), big.end()), u"z"}},
      {std::string(), {}},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    EXPECT_EQ(AllLines(s), c.lines) << "bytes: " << c.bytes.substr(0, 20);
    // Once the stream is at its end, a further ReadLine returns an empty string rather than
    // raising.
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.ReadLine(), u"");
  }
}

// The fixed seed makes every round repeat exactly, and lengths run from 0 to 2999 bytes.
TEST(StreamLines, RandomBytesSplitIntoLinesWithoutLoss) {
  // Lines joined again with their terminators give back the input without its
  // carriage returns; after the last terminator a further line is read only
  // when bytes remain, even if they are all carriage returns.
  std::mt19937 rng(1234);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\xE9'};
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 3000, '\0');
    for (char& c : bytes) c = alphabet[rng() % sizeof alphabet];
    TMemoryStream s(bytes);
    std::string joined;
    for (const auto& line : AllLines(s)) {
      for (char16_t ch : line) {
        // Each byte maps to one code unit, so every value must stay below 256 for the join to
        // restore the bytes.
        ASSERT_LT(ch, 256);
        joined += static_cast<char>(ch);
      }
      joined += '|';
    }
    std::string expected;
    // For example "a\r" gives "a|", a lone "\r" gives "|" (one empty line), and "a\n" gives only
    // "a|" with no extra empty line.
    bool open = false;  // bytes (CRs too) read since the last terminator
    for (char c : bytes) {
      if (c == '\n' || c == '\0') {
        expected += '|';
        open = false;
      } else {
        if (c != '\r') expected += c;
        open = true;
      }
    }
    if (open) expected += '|';
    ASSERT_EQ(joined, expected) << "round " << round;
  }
}

// A TStreamStream over nullptr, and a TStream that overrides nothing, both have a Read that fails.
// ReadLine and WriteLine must absorb that failure and return "" and 0.
TEST(StreamLines, ReadLineNeverRaisesOnAnUnreadableStream) {
  TStreamStream detached(nullptr);
  EXPECT_EQ(detached.ReadLine(), u"");
  struct WriteOnly : TStream {} w;  // base Read raises "Stream is not readable"
  EXPECT_EQ(w.ReadLine(), u"");
  EXPECT_EQ(w.WriteLine(u"x"), 0);
}

// WriteLine returns 1 on success and ends each line with CR LF, which ReadLine drops again when
// reading back.
TEST(StreamLines, WriteLineKeepsLowEightBitsAndEndsWithCrLf) {
  TMemoryStream s;
  EXPECT_EQ(s.WriteLine(u"\u00E9"), 1);
  EXPECT_EQ(s.WriteLine(u"A\u0142"), 1);  // 0x142 keeps 0x42
  EXPECT_EQ(s.Bytes(), std::string("\xE9\r\nAB\r\n"));
  s.Seek(0);
  EXPECT_EQ(s.ReadLine(), u"\u00E9");
  EXPECT_EQ(s.ReadLine(), u"AB");
  EXPECT_TRUE(s.Eof());
}

// A stream that cannot tell its size or position, as a pipe or a socket,
// and hands out at most 700 bytes a read.
class TSizelessStream : public TIO {
 public:
  // Size returns 0, so a reader cannot use the size to know how much to read. Read hands out the
  // smallest of the request, the bytes remaining and 700, and returns 0 at the end; 10000 bytes
  // therefore take 15 reads.
  explicit TSizelessStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Size() override { return 0; }
  int64_t Read(void* buffer, int64_t count) override {
    const size_t n = std::min<size_t>({static_cast<size_t>(count), bytes_.size() - at_, 700});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<int64_t>(n);
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

TEST(StreamPrefix, ReadUpToStopsAtTheLimitOrTheEndWhateverTheSizeSays) {
  const std::string bytes(10000, 'q');
  // Limit 0 must give nothing, and 1 << 20 gives only the 10000 bytes that exist.
  for (int64_t limit : {0, 1, 4096, 9999, 10000, 1 << 20}) {
    SCOPED_TRACE(limit);
    const size_t want = static_cast<size_t>(std::min<int64_t>(limit, 10000));
    TMemoryStream sized(bytes);
    sized.Seek(0);
    EXPECT_EQ(ReadUpTo(sized, limit), bytes.substr(0, want));
    TSizelessStream sizeless(bytes);
    EXPECT_EQ(ReadUpTo(sizeless, limit), bytes.substr(0, want));
  }
  TMemoryStream from(bytes);
  // From position 9000 only 1000 bytes remain, so a limit of 5000 yields 1000.
  from.Seek(9000);
  EXPECT_EQ(ReadUpTo(from, 5000).size(), 1000u) << "from the current position";
}

TEST(StreamNumbers, LittleEndianRoundTrip) {
  TMemoryStream s;
  s.WriteInt(1);
  EXPECT_EQ(s.Bytes(), std::string("\x01\x00\x00\x00", 4));
  // Byte offsets: the int occupies 0 to 3, the byte 4, the short 5 to 6 and INT32_MIN 7 to 10.
  // WriteByte keeps the low 8 bits of 0x1FF, and -2 as a short is FE FF.
  s.WriteByte(0x1FF);
  s.WriteShort(-2);
  s.WriteInt(INT32_MIN);
  s.WriteLong(-0x123456789ALL);
  s.WriteFloat(-1.5f);
  s.WriteDouble(3.25e300);
  s.WriteString(u"hi\u00E9");
  EXPECT_EQ(s.Bytes().substr(4, 3), std::string("\xFF\xFE\xFF"));
  EXPECT_EQ(s.Bytes().substr(7, 4), std::string("\x00\x00\x00\x80", 4));
  s.Seek(0);
  EXPECT_EQ(s.ReadInt(), 1);
  EXPECT_EQ(s.ReadByte(), 0xFF);
  // ReadByte and ReadShort return the unsigned value, so -2 comes back as 0xFFFE.
  EXPECT_EQ(s.ReadShort(), 0xFFFE);
  EXPECT_EQ(s.ReadInt(), INT32_MIN);
  EXPECT_EQ(s.ReadLong(), -0x123456789ALL);
  EXPECT_EQ(s.ReadFloat(), -1.5f);
  EXPECT_EQ(s.ReadDouble(), 3.25e300);
  EXPECT_EQ(s.ReadString(3), u"hi\u00E9");
  EXPECT_TRUE(s.Eof());
}

// Besides short streams, the cases cover counts of -1 and INT64_MAX, which must also raise
// TStreamReadException with its message rather than any other exception.
TEST(StreamNumbers, ReadsPastTheEndRaiseOnlyTheReadException) {
  // Each read is tried on a stream one byte too short for it.
  struct Case {
    const char* name;
    int bytes;
    void (*read)(TStream&);
  } cases[] = {
      {"ReadByte", 0, [](TStream& s) { s.ReadByte(); }},
      {"ReadShort", 1, [](TStream& s) { s.ReadShort(); }},
      {"ReadInt", 3, [](TStream& s) { s.ReadInt(); }},
      {"ReadLong", 7, [](TStream& s) { s.ReadLong(); }},
      {"ReadFloat", 3, [](TStream& s) { s.ReadFloat(); }},
      {"ReadDouble", 7, [](TStream& s) { s.ReadDouble(); }},
      {"ReadString", 9, [](TStream& s) { s.ReadString(10); }},
      {"SkipBytes", 9, [](TStream& s) { s.SkipBytes(10); }},
      {"negative ReadString", 9, [](TStream& s) { s.ReadString(-1); }},
      {"huge ReadString", 9, [](TStream& s) { s.ReadString(INT64_MAX); }},
      {"negative SkipBytes", 9, [](TStream& s) { s.SkipBytes(-1); }},
  };
  for (const auto& c : cases) {
    TMemoryStream s(std::string(c.bytes, 'q'));
    try {
      c.read(s);
      ADD_FAILURE() << c.name << " did not raise";
    } catch (const TStreamReadException& e) {
      EXPECT_STREQ(e.what(), "Error reading from stream") << c.name;
    } catch (...) {
      ADD_FAILURE() << c.name << " raised something else";
    }
  }
  unsigned char b[4];
  TMemoryStream s("abcd");
  // Negative counts raise in both directions, and the position stays at 0, so nothing is consumed.
  EXPECT_THROW(s.ReadBytes(b, -1), TStreamReadException);
  EXPECT_THROW(s.WriteBytes(b, -1), TStreamWriteException);
  EXPECT_EQ(s.Pos(), 0);
}

// These are the TIO base defaults: no position (-1), size 0, a failed Seek, successful Flush and
// Close, and Eof false. Read and Write raise std::runtime_error.
TEST(StreamBase, DefaultsAndUnreadableStreams) {
  TIO io;
  EXPECT_EQ(io.Pos(), -1);
  EXPECT_EQ(io.Size(), 0);
  EXPECT_EQ(io.Seek(5), -1);
  EXPECT_EQ(io.Flush(), 0);
  EXPECT_EQ(io.Close(), 0);
  EXPECT_FALSE(io.Eof());
  char b = 0;
  try {
    io.Read(&b, 1);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Stream is not readable");
  }
  try {
    io.Write(&b, 1);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Stream is not writeable");
  }
}

// Seek(-1) is refused with -1, and Seek(10) stops at the end, 3. Writing "XYZ" at 2 overwrites 'c'
// and appends two bytes.
TEST(StreamMemory, SeekStaysInsideAndWritesGrowTheBuffer) {
  TMemoryStream s("abc");
  EXPECT_EQ(s.Seek(-1), -1);
  EXPECT_EQ(s.Seek(10), 3);
  s.Seek(2);
  s.WriteBytes("XYZ", 3);
  EXPECT_EQ(s.Bytes(), "abXYZ");
  EXPECT_EQ(s.Size(), 5);
  EXPECT_TRUE(s.Eof());
}

// The free functions take the shared pointer, and Eof reports 0 or 1 as an int.
TEST_F(StreamFiles, LinesOfAFileAndEof) {
  Put("lines.txt", "ab\r\ncd");
  auto s = OpenReader(Path("lines.txt"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Size(), 6);
  EXPECT_EQ(ReadLine(s), u"ab");
  EXPECT_EQ(Eof(s), 0);
  EXPECT_EQ(ReadLine(s), u"cd");
  EXPECT_EQ(Eof(s), 1);
  EXPECT_EQ(ReadLine(s), u"");
  CloseFileStream(s);
}

// The file is 2 bytes at opening and 8 after the append. Reading may yield an extra empty third
// line, but fewer than four lines in all.
TEST_F(StreamFiles, ALineReadPastWhereTheFileEndedAtOpeningStillReachesEof) {
  // The file grows after opening and the last line runs past the size known
  // then: the reading loop must still come to its end.
  Put("grow.txt", "ab");
  auto s = OpenReader(Path("grow.txt"));
  ASSERT_NE(s, nullptr);
  std::ofstream(dir_ / "grow.txt", std::ios::binary | std::ios::app) << "cd\nef\n";
  const std::vector<std::u16string> lines = AllLines(*s);
  ASSERT_GE(lines.size(), 2u);
  ASSERT_LT(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"abcd");
  EXPECT_EQ(lines[1], u"ef");
  EXPECT_EQ(Eof(s), 1);
  EXPECT_EQ(s->Size(), 8);
}

TEST_F(StreamFiles, IntsOnDiskAndAShortRemainder) {
  auto w = OpenWriter(Path("n.dat"));
  ASSERT_NE(w, nullptr);
  WriteInt(w, 1);
  WriteInt(w, -2);
  w->WriteBytes("xyz", 3);
  CloseFileStream(w);
  // -2 is stored as FE FF FF FF. The three trailing bytes are too few for a third int, so that
  // read raises.
  EXPECT_EQ(Get("n.dat"), std::string("\x01\0\0\0\xFE\xFF\xFF\xFFxyz", 11));

  auto r = OpenReader(Path("n.dat"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ReadInt(r), 1);
  EXPECT_EQ(ReadInt(r), -2);
  EXPECT_THROW(ReadInt(r), TStreamReadException);
}

// OpenWriter truncates an existing file to size 0.
TEST_F(StreamFiles, OpeningModes) {
  Put("old.txt", "previous contents");
  auto w = OpenWriter(Path("old.txt"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Size(), 0);  // emptied on opening
  EXPECT_EQ(WriteLine(w, u"new"), 1);
  w.reset();  // destruction closes and keeps what was written
  EXPECT_EQ(Get("old.txt"), "new\r\n");

  EXPECT_EQ(OpenReader(Path("missing.txt")), nullptr);
  // With both directions, OpenUrlStream opens in "r+b", which does not create a missing file.
  EXPECT_EQ(OpenUrlStream(Path("missing.txt"), true, true), nullptr);  // r+b does not create
  EXPECT_EQ(OpenReader(dir_.string()), nullptr);                      // a folder
  EXPECT_EQ(OpenReader(Path("old.txt") + std::string(1, '\0') + "x"), nullptr);

  // Reading and writing one stream in turn.
  Put("rw.dat", "abcdef");
  // Reading 'a' moves to 1, so "XY" overwrites 'b' and 'c'. Seek(5) then "!!" overwrites 'f' and
  // adds one byte, giving size 7.
  auto rw = OpenUrlStream(Path("rw.dat"), true, true);
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(rw->ReadByte(), 'a');
  rw->WriteBytes("XY", 2);
  EXPECT_EQ(rw->Pos(), 3);
  EXPECT_EQ(rw->ReadByte(), 'd');
  rw->Seek(5);
  rw->WriteBytes("!!", 2);
  EXPECT_EQ(rw->Size(), 7);
  CloseFileStream(rw);
  EXPECT_EQ(Get("rw.dat"), "aXYde!!");
}

// Backslashes in the path are treated as separators, reaching sub/f.txt.
TEST_F(StreamFiles, BackslashPaths) {
  fs::create_directory(dir_ / "sub");
  Put("sub/f.txt", "hello\n");
  std::string path = dir_.string() + "\\sub\\f.txt";
  auto s = OpenReader(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ReadLine(s), u"hello");
}

// After Close the stream has no FILE, with position and size 0. A second Close still returns 0,
// reads and writes raise, and WriteLine returns 0.
TEST_F(StreamFiles, CloseIsIdempotentAndEndsTheStream) {
  Put("c.txt", "abc");
  auto s = TCStream::OpenFile(Path("c.txt"), true, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->_mode, TCStream::MODE_READ);
  EXPECT_EQ(s->Size(), 3);
  // Not handed down to programs started while it is open.
  EXPECT_TRUE(fcntl(fileno(s->_cstream), F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(s->Close(), 0);
  EXPECT_EQ(s->_cstream, nullptr);
  EXPECT_EQ(s->Pos(), 0);
  EXPECT_EQ(s->Size(), 0);
  EXPECT_EQ(s->Close(), 0);
  EXPECT_TRUE(s->Eof());
  EXPECT_THROW(s->ReadByte(), TStreamReadException);
  EXPECT_THROW(s->WriteByte(1), TStreamWriteException);
  EXPECT_EQ(s->WriteLine(u"x"), 0);
}

// Writing numbers to a reader or reading them from a writer raises the stream's own exceptions,
// while the line calls return 0 or "" instead.
TEST_F(StreamFiles, WrongDirectionRaisesTheStreamExceptions) {
  Put("ro.txt", "abc");
  auto r = OpenReader(Path("ro.txt"));
  ASSERT_NE(r, nullptr);
  EXPECT_THROW(WriteInt(r, 5), TStreamWriteException);
  EXPECT_EQ(WriteLine(r, u"x"), 0);
  auto w = OpenWriter(Path("wo.txt"));
  ASSERT_NE(w, nullptr);
  EXPECT_THROW(ReadInt(w), TStreamReadException);
  EXPECT_EQ(ReadLine(w), u"");
}

// Every write to /dev/full fails for lack of space, so WriteLine must report 0 even when only CR
// LF is written.
TEST(StreamDevices, AFullDeviceReportsEveryWrite) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto s = OpenWriter(std::string("/dev/full"));
  ASSERT_NE(s, nullptr);
  EXPECT_THROW(WriteInt(s, 1), TStreamWriteException);
  EXPECT_EQ(WriteLine(s, u"score"), 0);
  EXPECT_EQ(WriteLine(s, u""), 0);  // even the bare line end
  CloseFileStream(s);
}

// A file of 100 bytes whose reads fail after the first 10, like a failing disk.
TEST(StreamDevices, AReadErrorEndsAReadUntilEofLoop) {
  // Reads hand out 10 bytes of 'a' ending in LF, then fail with -1 forever. Seeking relative to
  // SEEK_END reports an end at 100, so Size says 100 although only 10 bytes can be read. The
  // ReadLine loop must still reach Eof after the failure.
  struct Disk {
    off_t pos = 0;
  };
  cookie_io_functions_t io{};
  io.read = [](void* c, char* buf, size_t n) -> ssize_t {
    auto* d = static_cast<Disk*>(c);
    if (d->pos >= 10) return -1;
    const size_t k = std::min<size_t>(n, static_cast<size_t>(10 - d->pos));
    std::fill(buf, buf + k, 'a');
    buf[k - 1] = '\n';
    d->pos += static_cast<off_t>(k);
    return static_cast<ssize_t>(k);
  };
  io.seek = [](void* c, off64_t* off, int whence) -> int {
    auto* d = static_cast<Disk*>(c);
    d->pos = whence == SEEK_END ? 100 + *off : whence == SEEK_CUR ? d->pos + *off : *off;
    *off = d->pos;
    return 0;
  };
  Disk disk;
  // fopencookie keeps the address of disk, which is declared before s and so is destroyed after
  // it.
  auto s = TCStream::CreateWithCStream(fopencookie(&disk, "rb", io), TCStream::MODE_READ);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Size(), 100);
  int lines = 0;
  while (!s->Eof() && lines < 1000) {
    s->ReadLine();
    ++lines;
  }
  EXPECT_TRUE(s->Eof());
  EXPECT_LT(lines, 1000);
  EXPECT_THROW(s->ReadInt(), TStreamReadException);
}

// OpenReader on an existing stream returns a TStreamStream that reads through mem and moves mem's
// position: "12\n" leaves it at 3. CloseFileStream ends only the wrapper, so mem goes on to read
// "34".
TEST(StreamWrapping, OpeningAStreamWrapsItAndCloseOnlyDetaches) {
  auto mem = std::make_shared<TMemoryStream>("12\n34\n");
  auto s = OpenReader(std::static_pointer_cast<TStream>(mem));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(dynamic_cast<TStreamStream*>(s.get()), nullptr);
  EXPECT_EQ(s->Size(), 6);
  EXPECT_EQ(ReadLine(s), u"12");
  EXPECT_EQ(mem->Pos(), 3);
  CloseFileStream(s);
  EXPECT_EQ(Eof(s), 1);
  EXPECT_THROW(ReadInt(s), TStreamReadException);
  EXPECT_EQ(mem->ReadLine(), u"34");  // the wrapped stream is still open

  // Forwarding of the other operations.
  TStreamWrapper w(mem);
  w.Seek(0);
  EXPECT_EQ(w.ReadLine(), u"12");
  EXPECT_EQ(w.Pos(), 3);
  w.WriteBytes("X", 1);
  EXPECT_EQ(mem->Bytes(), "12\nX4\n");
}

// A null stream reads as ended and empty, writes nothing and raises on numbers, and closing it is
// harmless.
TEST(StreamForwarders, NullStreamsAreEmpty) {
  std::shared_ptr<TStream> none;
  EXPECT_EQ(Eof(none), 1);
  EXPECT_EQ(ReadLine(none), u"");
  EXPECT_EQ(WriteLine(none, u"x"), 0);
  EXPECT_THROW(ReadInt(none), TStreamReadException);
  EXPECT_THROW(WriteInt(none, 1), TStreamWriteException);
  CloseFileStream(none);
  EXPECT_EQ(OpenReader(none), nullptr);
  EXPECT_EQ(OpenReader(std::string()), nullptr);
}

namespace {

// Records each request as "url|proto|path|flags", where the flags are r and/or w. It answers only
// when proto equals answers_, with a memory stream whose bytes are the path.
struct RecordingFactory : TStreamFactory {
  explicit RecordingFactory(std::string answers) : answers_(std::move(answers)) {}
  std::shared_ptr<TStream> CreateStream(const std::string& url, const std::string& proto,
                                        const std::string& path, bool readable,
                                        bool writeable) override {
    seen.push_back(url + "|" + proto + "|" + path + "|" + (readable ? "r" : "") +
                   (writeable ? "w" : ""));
    if (proto != answers_) return nullptr;
    return std::make_shared<TMemoryStream>(path);
  }
  std::string answers_;
  std::vector<std::string> seen;
};

}  // namespace

// newer is constructed last and asked first; it declines because "other" is not "mem", and older
// answers. The proto is lowercased, but the url keeps its case, and the path is everything after
// the first "::", so "a::b" keeps its inner separator.
TEST(StreamFactories, NewestIsAskedFirstAndProtoIsLowerCased) {
  RecordingFactory older("mem");
  {
    RecordingFactory newer("other");
    auto s = OpenReader(std::string("MeM::a::b"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ReadString(4), u"a::b");
    EXPECT_EQ(newer.seen, std::vector<std::string>{"MeM::a::b|mem|a::b|r"});
    EXPECT_EQ(older.seen, std::vector<std::string>{"MeM::a::b|mem|a::b|r"});

    // The empty address goes to the factories too, with empty parts.
    EXPECT_EQ(OpenWriter(std::string()), nullptr);
    // Both factories are asked about the empty address, and both decline.
    EXPECT_EQ(newer.seen.back(), "|||w");
    EXPECT_EQ(older.seen.back(), "|||w");
  }
  // A destroyed factory has left the list.
  older.seen.clear();
  // Once newer has been destroyed, only older records the request.
  EXPECT_EQ(OpenReader(std::string("none::x")), nullptr);
  EXPECT_EQ(older.seen, std::vector<std::string>{"none::x|none|x|r"});
}
