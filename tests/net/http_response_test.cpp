// The response reader over bytes in memory, handed out in pieces of several
// sizes so that every boundary falls inside a line or a chunk somewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/system/http_response.h"

namespace {

using R = THttpResult;

// The bytes in pieces of at most piece, then the close (or a failure).
class TPieces : public THttpSource {
 public:
  TPieces(std::string bytes, size_t piece, bool fails = false)
      : _bytes(std::move(bytes)), _piece(piece), _fails(fails) {}
  // Each call hands out min(piece, count, bytes left). For example, with piece 7 and a 20-byte
  // response the calls return 7, 7, 6 and then the end, so the boundaries fall at different places
  // within lines and chunks for each piece size.
  int64_t Fetch(void* buffer, int64_t count) override {
    // Once every byte has gone out, each later call repeats the end: 0 reads as an orderly close,
    // and -1 when fails was set reads as a transport failure.
    if (_pos == _bytes.size()) return _fails ? -1 : 0;
    const size_t n = std::min({_piece, static_cast<size_t>(count), _bytes.size() - _pos});
    std::memcpy(buffer, _bytes.data() + _pos, n);
    _pos += n;
    return static_cast<int64_t>(n);
  }

 private:
  const std::string _bytes;
  const size_t _piece;
  const bool _fails;
  // Count of bytes already handed out; it reaches _bytes.size() and never passes it.
  size_t _pos = 0;
};

// The head, then the same block of body bytes for ever.
class TEndless : public THttpSource {
 public:
  TEndless(std::string head, std::string block) : _head(std::move(head)), _block(std::move(block)) {}
  // Never returns 0, so a reader facing this source can stop only by its own limits. A call takes
  // bytes from one string only, so pieces end at the head's end and at every block's end.
  int64_t Fetch(void* buffer, int64_t count) override {
    const std::string& from = _inHead ? _head : _block;
    const size_t n = std::min(static_cast<size_t>(count), from.size() - _pos);
    std::memcpy(buffer, from.data() + _pos, n);
    _pos += n;
    // On reaching the end of the current string, the position goes back to the start and the head
    // is left for good. As a result, every later string served is _block again.
    if (_pos == from.size()) {
      _pos = 0;
      _inHead = false;
    }
    return static_cast<int64_t>(n);
  }

 private:
  const std::string _head, _block;
  bool _inHead = true;
  size_t _pos = 0;
};

const std::string kOk = "HTTP/1.1 200 OK\r\n";
// The status line, the single chunked header and the empty line that ends the head, so chunk data
// follows directly.
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// Builds count header lines of the form "X-<i>: " plus valueSize 'v's. For example, Headers(2) is
// "X-0: v\r\nX-1: v\r\n". The tests use it to reach the line-count and head-size bounds.
std::string Headers(int count, size_t valueSize = 1) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "X-" + std::to_string(i) + ": " + std::string(valueSize, 'v') + "\r\n";
  return s;
}

// One response: the bytes served to the reader, the result expected, and the body expected only
// when that result is Ok; the body is empty unless given.
struct Case {
  const char* what;
  std::string bytes;
  R result;
  std::string body = "";
};

}  // namespace

TEST(NetHttpResponse, TableOfResponses) {
  const size_t line = HTTP_LINE_MAX;
  // Limits are tested in pairs. A header of exactly line bytes before its CRLF passes, and one
  // byte more is TooLarge. The status line, HTTP_HEAD_LINES_MAX - 2 headers and the empty line,
  // HTTP_HEAD_LINES_MAX lines in all, pass, and one more header is TooLarge.
  const Case cases[] = {
      {"length", kOk + "Content-Length: 5\r\n\r\nhello", R::Ok, "hello"},
      {"length zero", kOk + "Content-Length: 0\r\n\r\n", R::Ok},
      {"bytes past the length dropped", kOk + "Content-Length: 2\r\n\r\nabcdef", R::Ok, "ab"},
      {"same length twice", kOk + "Content-Length: 3\r\ncontent-length: 03\r\n\r\nabc", R::Ok, "abc"},
      {"bare line feeds, no reason", "HTTP/1.0 200\nContent-Length:3\n\nabc", R::Ok, "abc"},
      {"until close", kOk + "\r\nline\r\nline\r\n", R::Ok, "line\r\nline\r\n"},
      {"chunks", kChunked + "3\r\nabc\r\nA; a=b ;c\r\n0123456789\r\n1 \r\n!\r\n0\r\n\r\n", R::Ok,
       "abc0123456789!"},
      {"chunked in any case, with a length too",
       kOk + "Content-Length: 99\r\nTransfer-Encoding: ChUnKeD\r\n\r\nb\r\nhello world\r\n00\r\n\r\n", R::Ok,
       "hello world"},
      {"chunk trailers", kChunked + "2\r\nhi\r\n0\r\nA: 1\r\nB: 2\r\n\r\n", R::Ok, "hi"},
      {"empty chunked", kChunked + "0\r\n\r\n", R::Ok},
      {"interim answers", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + kOk +
                              "Content-Length: 1\r\n\r\nx",
       R::Ok, "x"},
      {"longest line", kOk + "X: " + std::string(line - 3, 'v') + "\r\n\r\n", R::Ok},
      {"most lines", kOk + Headers(HTTP_HEAD_LINES_MAX - 2) + "\r\n", R::Ok},

      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", R::Refused},
      {"redirect", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n", R::Refused},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", R::Refused},
      {"server error", "HTTP/1.1 500 Oops\r\n\r\n", R::Refused},
      {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n" + kOk + "\r\n", R::Refused},

      {"version 2", "HTTP/2 200 OK\r\n\r\n", R::Malformed},
      {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", R::Malformed},
      {"status run into reason", "HTTP/1.1 200OK\r\n\r\n", R::Malformed},
      {"status out of range", "HTTP/1.1 600 What\r\n\r\n", R::Malformed},
      {"not http", "ICY 200 OK\r\n\r\n", R::Malformed},
      {"empty status line", "\r\n" + kOk + "\r\n", R::Malformed},
      {"header without colon", kOk + "Content-Length 5\r\n\r\nhello", R::Malformed},
      {"space before colon", kOk + "Content-Length : 5\r\n\r\nhello", R::Malformed},
      {"folded header", kOk + "X: a\r\n b\r\n\r\n", R::Malformed},
      {"control byte in header", kOk + std::string("X: a\0b\r\n\r\n", 10), R::Malformed},
      {"lone carriage return", kOk + "X: a\rContent-Length: 1\r\n\r\nx", R::Malformed},
      {"length not digits", kOk + "Content-Length: 5x\r\n\r\nhello", R::Malformed},
      {"negative length", kOk + "Content-Length: -1\r\n\r\n", R::Malformed},
      {"empty length", kOk + "Content-Length:\r\n\r\n", R::Malformed},
      {"length list", kOk + "Content-Length: 5, 5\r\n\r\nhello", R::Malformed},
      {"differing lengths", kOk + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", R::Malformed},
      {"bad chunk size", kChunked + "zz\r\nabc\r\n0\r\n\r\n", R::Malformed},
      {"empty chunk size", kChunked + "\r\nabc\r\n0\r\n\r\n", R::Malformed},
      {"signed chunk size", kChunked + "+3\r\nabc\r\n0\r\n\r\n", R::Malformed},
      {"prefixed chunk size", kChunked + "0x3\r\nabc\r\n0\r\n\r\n", R::Malformed},
      {"junk after chunk size", kChunked + "3 x\r\nabc\r\n0\r\n\r\n", R::Malformed},
      {"chunk longer than said", kChunked + "3\r\nabcd\r\n0\r\n\r\n", R::Malformed},
      {"bad trailer", kChunked + "0\r\nnot a header\r\n\r\n", R::Malformed},

      {"gzip", kOk + "Transfer-Encoding: gzip\r\n\r\nabc", R::Unsupported},
      {"gzip then chunked", kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", R::Unsupported},
      {"chunked twice", kOk + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       R::Unsupported},
      {"chunked with a parameter", kOk + "Transfer-Encoding: chunked;q=1\r\n\r\n0\r\n\r\n", R::Unsupported},
      {"empty coding", kOk + "Transfer-Encoding:\r\n\r\nabc", R::Unsupported},

      {"line too long", kOk + "X: " + std::string(line - 2, 'v') + "\r\n\r\n", R::TooLarge},
      {"status line too long", "HTTP/1.1 200 " + std::string(line, 'v') + "\r\n\r\n", R::TooLarge},
      {"too many lines", kOk + Headers(HTTP_HEAD_LINES_MAX - 1) + "\r\n", R::TooLarge},
      {"head too large", kOk + Headers(static_cast<int>(HTTP_HEAD_MAX / line) + 1, line - 16) + "\r\n",
       R::TooLarge},
      {"interim answers count", [] {
         // HTTP_HEAD_LINES_MAX interim answers come before the real one. The case expects
         // TooLarge, so lines from interim heads must count toward the bound rather than restart
         // it.
         std::string s;
         for (int i = 0; i < HTTP_HEAD_LINES_MAX; ++i) s += "HTTP/1.1 100 Continue\r\n\r\n";
         return s;
       }() + kOk + "\r\n",
       R::TooLarge},
      {"trailers count", kChunked + "0\r\n" + Headers(HTTP_HEAD_LINES_MAX) + "\r\n", R::TooLarge},
      {"length over the cap", kOk + "Content-Length: " + std::to_string(HTTP_BODY_MAX + 1) + "\r\n\r\n",
       R::TooLarge},
      {"length past 64 bits", kOk + "Content-Length: 99999999999999999999999999\r\n\r\n", R::TooLarge},
      {"chunk over the cap", kChunked + "4000001\r\n", R::TooLarge},
      {"chunk size past 64 bits", kChunked + "FFFFFFFFFFFFFFFFFFFFFFFFF\r\n", R::TooLarge},
      {"chunk size line too long", kChunked + "1;" + std::string(line, 'e') + "\r\nx\r\n0\r\n\r\n",
       R::TooLarge},

      {"nothing", "", R::CutShort},
      {"head cut", kOk + "Content-Len", R::CutShort},
      {"no empty line", kOk + "Content-Length: 0\r\n", R::CutShort},
      {"body cut", kOk + "Content-Length: 10\r\n\r\nabc", R::CutShort},
      {"chunk cut", kChunked + "5\r\nab", R::CutShort},
      {"no last chunk", kChunked + "2\r\nab\r\n", R::CutShort},
      {"trailers cut", kChunked + "0\r\nA: 1\r\n", R::CutShort},
  };
  for (const Case& c : cases) {
    // Each case is read three ways: one byte per call, seven per call, and all in a single call.
    // Using size + 1 makes the first Fetch hold everything and the next return 0.
    for (const size_t piece : {size_t{1}, size_t{7}, c.bytes.size() + 1}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      TPieces source(c.bytes, piece);
      // The body starts non-empty so the check below proves the reader clears it on every result
      // but Ok, and that on Ok it holds exactly the body with nothing stale before it.
      std::string body = "stale";
      // ASSERT ends this pass on a wrong result, so the body comparison is made only when the
      // result is right.
      ASSERT_EQ(ReadHttpResponse(source, body), c.result);
      EXPECT_EQ(body, c.result == R::Ok ? c.body : "");
    }
  }
}

// Each response is incomplete, or is framed by the close, and the source fails instead of closing.
// The reader must report Transport with an empty body. Given a clean close, the first response
// would be Ok and the others CutShort.
TEST(NetHttpResponse, StalledSourceIsNotTakenForTheEnd) {
  const std::string cases[] = {
      kOk + "\r\nsome body",                   // until the close, which never came
      kOk + "Content-Length: 5\r\n\r\nhel",
      kChunked + "5\r\nhello\r\n",
      kOk + "Content-Length: 5\r\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    TPieces source(bytes, 4, /*fails=*/true);
    std::string body;
    EXPECT_EQ(ReadHttpResponse(source, body), R::Transport);
    EXPECT_EQ(body, "");
  }
}

// Bodies that only pass the cap as they grow: each piece is small, the sum is not.
TEST(NetHttpResponse, EndlessBodiesStopAtTheCap) {
  // 1 MiB of body per block, so the cap is passed only after many whole blocks.
  const std::string mib(1 << 20, 'b');
  // No length and no chunking: the body runs until a close that never comes.
  TEndless untilClose(kOk + "\r\n", mib);
  std::string body;
  EXPECT_EQ(ReadHttpResponse(untilClose, body), R::TooLarge);
  EXPECT_EQ(body, "");
  // Each block is one chunk whose size line, 100000 hex, is 1 << 20, the length of mib. No last
  // chunk ever arrives.
  TEndless chunks(kChunked, "100000\r\n" + mib + "\r\n");
  EXPECT_EQ(ReadHttpResponse(chunks, body), R::TooLarge);
  EXPECT_EQ(body, "");
}

TEST(NetHttpResponse, BodyOfTheCapExactlyIsWhole) {
  // The length equals HTTP_BODY_MAX and the source never ends, so Ok can come only from stopping
  // at exactly the stated length. The cap itself must count as allowed.
  TEndless source(kOk + "Content-Length: " + std::to_string(HTTP_BODY_MAX) + "\r\n\r\n",
                  std::string(1 << 16, 'z'));
  std::string body;
  ASSERT_EQ(ReadHttpResponse(source, body), R::Ok);
  EXPECT_EQ(static_cast<int64_t>(body.size()), HTTP_BODY_MAX);
  // Only 'z's in the body: no head bytes leaked into it.
  EXPECT_EQ(body.find_first_not_of('z'), std::string::npos);
}
