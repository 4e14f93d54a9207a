#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system/files.h"
#include "engine/system/text_stream.h"
#include "tests/system/stream_files.h"

namespace {

// Text in every range: ASCII, Latin-1, the BMP, and a character above U+FFFF
// (a surrogate pair in memory).
const std::u16string kMixed = u"A\u00e9\u20ac\u4e2d\U0001F600z";

struct EncodingCase {
  const char* proto;
  TTextEncoding encoding;
  std::string bytes;       // kMixed as stored
  std::u16string readBack;  // what reading those bytes gives
};

const std::vector<EncodingCase>& EncodingCases() {
  static const std::vector<EncodingCase> cases = {
      {"latin1", TEXT_LATIN1, std::string("A\xe9??" "?z"), u"A\u00e9???z"},
      {"utf8", TEXT_UTF8,
       std::string("A\xc3\xa9\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x98\x80z"), kMixed},
      {"utf16be", TEXT_UTF16BE,
       std::string("\x00" "A\x00\xe9\x20\xac\x4e\x2d\xd8\x3d\xde\x00\x00z", 14), kMixed},
      {"utf16le", TEXT_UTF16LE,
       std::string("A\x00\xe9\x00\xac\x20\x2d\x4e\x3d\xd8\x00\xdez\x00", 14), kMixed},
  };
  return cases;
}

std::string Crlf(TTextEncoding e) {
  if (e == TEXT_UTF16BE) return std::string("\x00\r\x00\n", 4);
  if (e == TEXT_UTF16LE) return std::string("\r\x00\n\x00", 4);
  return "\r\n";
}

std::shared_ptr<TTextStream> Over(std::string bytes, TTextEncoding e) {
  return std::make_shared<TTextStream>(std::make_shared<TMemoryStream>(std::move(bytes)), e);
}

class TextStreams : public StreamFiles {};

}  // namespace

TEST_F(TextStreams, EachEncodingWritesItsBytesAndReadsThemBack) {
  for (const auto& c : EncodingCases()) {
    SCOPED_TRACE(c.proto);
    const std::string path = Path(std::string(c.proto) + ".txt");
    const std::string address = std::string(c.proto) + "::" + path;
    {
      auto w = OpenWriter(address);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->WriteLine(kMixed), 1);
      w->WriteString(kMixed);
      w->Close();
    }
    EXPECT_EQ(Get(c.proto + std::string(".txt")), c.bytes + Crlf(c.encoding) + c.bytes);

    auto r = OpenReader(address);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ReadLine(), c.readBack);
    // Six characters, whatever their size in the stream.
    EXPECT_EQ(r->ReadString(6), c.readBack);
    EXPECT_TRUE(r->Eof());
    EXPECT_EQ(r->ReadLine(), u"");
    EXPECT_THROW(r->ReadString(1), TStreamReadException);
  }
}

TEST(TextStreamDecoding, InvalidInputReadsAsReplacementCharacters) {
  struct Case {
    TTextEncoding encoding;
    std::string bytes;
    std::u16string line;
  };
  const std::vector<Case> cases = {
      {TEXT_UTF8, "\xe2\x82\nnext", u"\ufffd"},  // the line feed is not swallowed
      {TEXT_UTF16LE, std::string("\x00\xdc" "A\x00", 4), u"\ufffdA"},  // lone low surrogate
      {TEXT_UTF16LE, std::string("\x3d\xd8" "A\x00", 4), u"\ufffdA"},  // high, then no low
      {TEXT_UTF16BE, std::string("\xd8\x3d", 2), u"\ufffd"},           // high at the end
      {TEXT_UTF16BE, std::string("\xd8\x3d\x00", 3), u"\ufffd\ufffd"},  // high, an odd byte
      {TEXT_UTF16BE, std::string("\x00" "A\x00", 3), u"A\ufffd"},       // a last odd byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Over(c.bytes, c.encoding)->ReadLine(), c.line);
  }
  EXPECT_EQ(Over("\xe2\x82\nnext", TEXT_UTF8)->ReadString(3), u"\ufffd\nn");
}

// Broken UTF-8 gives one U+FFFD for each maximal subpart (the longest start
// of a well-formed sequence, else one byte), in the streams and in Utf8ToText.
TEST(Utf8Decoding, EachMaximalSubpartIsOneReplacement) {
  const std::u16string R = u"\ufffd";
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      // Whole characters at the edges of each length's range.
      {"\x7f\xc2\x80\xdf\xbf", u"\u007f\u0080\u07ff"},
      {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", u"\u0800\ud7ff\ue000\uffff"},
      {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", u"\U00010000\U0010ffff"},
      // Overlong forms, surrogates and values past U+10FFFF break at their
      // second byte, so every byte is a replacement of its own.
      {"\xc0\xaf", R + R},
      {"\xc1\xbf", R + R},
      {"\xe0\x80\xaf", R + R + R},
      {"\xf0\x80\x80\x80", R + R + R + R},
      {"\xed\xa0\x80", R + R + R},
      {"\xf4\x90\x80\x80", R + R + R + R},
      {"\xf5\x80", R + R},
      {"\xf8\x88\x80\x80\x80", R + R + R + R + R},
      // A sequence that breaks off is one replacement; the byte that broke it
      // starts the next character.
      {"\xe1\x80" "A", R + u"A"},
      {"\xf0\x9f\x98" "A", R + u"A"},
      {"a\xc3(b", u"a" + R + u"(b"},
      {"\xe1\xc3\xa9", R + u"\u00e9"},
      {"\xf1\x80\xf1\x80\x80\x80", R + u"\U00040000"},
      // Lone continuation bytes, and sequences cut short at the end.
      {"\x80\xbf", R + R},
      {"ok\xf0\x9f\x98", u"ok" + R},
      {"\xe0\xa0", R},
      {"\xed\xa0", R + R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Over(c.bytes, TEXT_UTF8)->ReadLine(), c.text);
    // ReadString counts characters: a surrogate pair is one.
    int64_t chars = 0;
    for (char16_t u : c.text) chars += (u < 0xDC00 || u > 0xDFFF) ? 1 : 0;
    auto s = Over(c.bytes, TEXT_UTF8);
    EXPECT_EQ(s->ReadString(chars), c.text);
    EXPECT_TRUE(s->Eof());
    EXPECT_EQ(Utf8ToText(c.bytes), c.text);
  }
}

TEST(TextStreamEncoding, LoneSurrogatesInTheTextAreWrittenAsReplacements) {
  const std::u16string text = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  const struct {
    TTextEncoding encoding;
    std::string bytes;
  } cases[] = {
      {TEXT_UTF8, "a\xef\xbf\xbd" "b\xef\xbf\xbd"},
      {TEXT_LATIN1, "a?b?"},
      {TEXT_UTF16BE, std::string("\x00" "a\xff\xfd\x00" "b\xff\xfd", 8)},
  };
  for (const auto& c : cases) {
    auto mem = std::make_shared<TMemoryStream>();
    TTextStream(mem, c.encoding).WriteString(text);
    EXPECT_EQ(mem->Bytes(), c.bytes);
  }
}

TEST(TextStreamPassThrough, NumbersAndBytesKeepTheWrappedStreamsFormat) {
  auto mem = std::make_shared<TMemoryStream>();
  TTextStream s(mem, TEXT_UTF16BE);
  s.WriteInt(1);
  s.WriteByte(0xAB);
  EXPECT_EQ(mem->Bytes(), std::string("\x01\x00\x00\x00\xab", 5));

  // A character cut short has read one byte ahead; the number after it still
  // starts at that byte.
  auto ahead = Over(std::string("\xc3\x01\x00\x00\x00", 5), TEXT_UTF8);
  EXPECT_EQ(ahead->ReadString(1), u"\ufffd");
  EXPECT_EQ(ahead->Pos(), 1);
  EXPECT_EQ(ahead->ReadInt(), 1);
  EXPECT_TRUE(ahead->Eof());

  // On a stream that cannot seek (a connection) the byte read ahead waits for
  // the next read, a failed Seek included.
  struct Unseekable : TMemoryStream {
    using TMemoryStream::TMemoryStream;
    int64_t Seek(int64_t) override { return -1; }
  };
  TTextStream pipe(std::make_shared<Unseekable>(std::string("\xc3\x01\x00\x00\x00", 5)), TEXT_UTF8);
  EXPECT_EQ(pipe.ReadString(1), u"\ufffd");
  EXPECT_EQ(pipe.Seek(0), -1);
  EXPECT_FALSE(pipe.Eof());
  EXPECT_EQ(pipe.ReadInt(), 1);
  EXPECT_TRUE(pipe.Eof());
}

TEST_F(TextStreams, ByteOrdersAgainstHandWrittenBytes) {
  {
    auto w = OpenWriter("bigendian::" + Path("big.dat"));
    ASSERT_NE(w, nullptr);
    w->WriteShort(0x1234);
    w->WriteInt(0x01020304);
    w->WriteLong(0x0102030405060708LL);
    w->WriteFloat(1.0f);
    w->WriteDouble(-2.0);
    w->WriteByte(9);
    w->WriteLine(u"ab");
  }
  const std::string big(
      "\x12\x34" "\x01\x02\x03\x04" "\x01\x02\x03\x04\x05\x06\x07\x08" "\x3f\x80\x00\x00"
      "\xc0\x00\x00\x00\x00\x00\x00\x00" "\x09" "ab\r\n",
      31);
  EXPECT_EQ(Get("big.dat"), big);
  auto r = OpenReader("BigEndian::" + Path("big.dat"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ReadShort(), 0x1234);
  EXPECT_EQ(r->ReadInt(), 0x01020304);
  EXPECT_EQ(r->ReadLong(), 0x0102030405060708LL);
  EXPECT_EQ(r->ReadFloat(), 1.0f);
  EXPECT_EQ(r->ReadDouble(), -2.0);
  EXPECT_EQ(r->ReadByte(), 9);
  EXPECT_EQ(r->ReadLine(), u"ab");

  {
    auto w = OpenWriter("littleendian::" + Path("little.dat"));
    ASSERT_NE(w, nullptr);
    w->WriteShort(0x1234);
    w->WriteInt(-2);
  }
  EXPECT_EQ(Get("little.dat"), std::string("\x34\x12\xfe\xff\xff\xff", 6));
  auto l = OpenReader("littleendian::" + Path("little.dat"));
  EXPECT_EQ(l->ReadShort(), 0x1234);
  EXPECT_EQ(l->ReadInt(), -2);
  EXPECT_THROW(l->ReadShort(), TStreamReadException);
}

TEST_F(TextStreams, WrappersStackInEitherOrder) {
  for (const std::string order : {"utf16le::bigendian::", "bigendian::utf16le::"}) {
    SCOPED_TRACE(order);
    {
      auto w = OpenWriter(order + Path("stack.dat"));
      ASSERT_NE(w, nullptr);
      w->WriteInt(0x0A0B0C0D);
      w->WriteString(u"\u00e9");
    }
    EXPECT_EQ(Get("stack.dat"), std::string("\x0a\x0b\x0c\x0d\xe9\x00", 6));
    auto r = OpenReader(order + Path("stack.dat"));
    EXPECT_EQ(r->ReadInt(), 0x0A0B0C0D);
    EXPECT_EQ(r->ReadString(1), u"\u00e9");
  }
  // A high surrogate with no low one after it has read two bytes ahead; the
  // big-endian number they begin is read whole.
  Put("ahead.dat", std::string("\x3d\xd8\x00\x00\x00\x07", 6));
  auto r = OpenReader("utf16le::bigendian::" + Path("ahead.dat"));
  EXPECT_EQ(r->ReadString(1), u"\ufffd");
  EXPECT_EQ(r->ReadInt(), 7);
}

TEST_F(TextStreams, AnAddressThatOpensNothingUnderTheWrapperIsNull) {
  for (const std::string proto : {"latin1", "utf8", "utf16be", "utf16le", "bigendian",
                                  "littleendian"}) {
    SCOPED_TRACE(proto);
    EXPECT_EQ(OpenReader(proto + "::" + Path("missing")), nullptr);
    EXPECT_EQ(OpenReader(proto + "::"), nullptr);
    EXPECT_EQ(OpenReader(proto + "::nothing::here"), nullptr);
  }
}
