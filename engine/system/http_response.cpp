#include "engine/system/http_response.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A buffered reader over the source that remembers why the bytes stopped.
class TResponseReader {
 public:
  explicit TResponseReader(THttpSource& source) : _source(source) {}

  // Why the last read came up short.
  THttpResult Stopped() const { return _failed ? THttpResult::Transport : THttpResult::CutShort; }

  // One line up to its line feed, the CR before it dropped; at most max bytes
  // without the ending. Ok, TooLarge, or the reason the bytes stopped.
  THttpResult Line(std::string& line, size_t max) {
    line.clear();
    for (;;) {
      if (!Fill()) return Stopped();
      const char* start = _buf.data() + _pos;
      const size_t avail = _len - _pos;
      const void* lf = std::memchr(start, '\n', avail);
      const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : avail;
      if (line.size() + take > max + 1) return THttpResult::TooLarge;  // + 1: the CR
      line.append(start, take);
      _pos += take;
      if (lf) {
        ++_pos;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > max) return THttpResult::TooLarge;
        return THttpResult::Ok;
      }
    }
  }

  // Exactly count more bytes onto out.
  THttpResult Exact(std::string& out, int64_t count) {
    while (count > 0) {
      if (!Fill()) return Stopped();
      const size_t take = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(_len - _pos)));
      out.append(_buf.data() + _pos, take);
      _pos += take;
      count -= static_cast<int64_t>(take);
    }
    return THttpResult::Ok;
  }

  // Everything up to the peer's close onto out, which may not pass max bytes.
  THttpResult ToClose(std::string& out, int64_t max) {
    for (;;) {
      if (!Fill()) return _failed ? THttpResult::Transport : THttpResult::Ok;
      const size_t take = _len - _pos;
      if (static_cast<int64_t>(out.size() + take) > max) return THttpResult::TooLarge;
      out.append(_buf.data() + _pos, take);
      _pos = _len;
    }
  }

 private:
  // true when a byte is waiting in the buffer.
  bool Fill() {
    if (_pos < _len) return true;
    if (_closed || _failed) return false;
    const int64_t n = _source.Fetch(_buf.data(), static_cast<int64_t>(_buf.size()));
    if (n > 0 && n <= static_cast<int64_t>(_buf.size())) {
      _pos = 0;
      _len = static_cast<size_t>(n);
      return true;
    }
    (n == 0 ? _closed : _failed) = true;
    return false;
  }

  THttpSource& _source;
  std::vector<char> _buf = std::vector<char>(16 * 1024);
  size_t _pos = 0;
  size_t _len = 0;
  bool _closed = false;
  bool _failed = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != b[i]) return false;
  return true;
}

// The characters of a header name.
bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

std::string Trimmed(const std::string& s, size_t from, size_t to) {
  while (from < to && (s[from] == ' ' || s[from] == '\t')) ++from;
  while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\t')) --to;
  return s.substr(from, to - from);
}

// What the head says about the body.
struct THead {
  bool chunked = false;
  bool hasLength = false;
  int64_t length = 0;  // saturates above the body cap
};

// The head's lines, with the caps shared by the status lines, the headers and
// the trailers.
class THeadLines {
 public:
  explicit THeadLines(TResponseReader& reader) : _reader(reader) {}

  THttpResult Next(std::string& line) {
    if (++_lines > HTTP_HEAD_LINES_MAX) return THttpResult::TooLarge;
    const THttpResult r = _reader.Line(line, HTTP_LINE_MAX);
    if (r != THttpResult::Ok) return r;
    _bytes += line.size() + 2;
    if (_bytes > HTTP_HEAD_MAX) return THttpResult::TooLarge;
    // Control bytes other than a tab have no place in a head line (a lone CR
    // included: some readers take it for a line break).
    for (const char c : line) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && u != '\t') || u == 0x7F) return THttpResult::Malformed;
    }
    return THttpResult::Ok;
  }

 private:
  TResponseReader& _reader;
  int _lines = 0;
  size_t _bytes = 0;
};

// "HTTP/1.x NNN" with an optional reason: the status, or -1.
int StatusOf(const std::string& line) {
  if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || !IsDigit(line[7]) ||
      line[8] != ' ' || !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]))
    return -1;
  if (line.size() > 12 && line[12] != ' ') return -1;
  if (line[9] < '1' || line[9] > '5') return -1;
  return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

// "Content-Length": digits only; the same value again is harmless, another one is not.
THttpResult TakeLength(const std::string& value, THead& head) {
  if (value.empty()) return THttpResult::Malformed;
  int64_t n = 0;
  for (const char c : value) {
    if (!IsDigit(c)) return THttpResult::Malformed;
    if (n <= HTTP_BODY_MAX) n = n * 10 + (c - '0');
  }
  if (head.hasLength && head.length != n) return THttpResult::Malformed;
  head.hasLength = true;
  head.length = n;
  return THttpResult::Ok;
}

// "Transfer-Encoding": chunked once and nothing else; the list may be split
// over several header lines.
THttpResult TakeCodings(const std::string& value, THead& head, bool& sawCoding) {
  size_t from = 0;
  for (;;) {
    const size_t comma = std::min(value.find(',', from), value.size());
    const std::string coding = Trimmed(value, from, comma);
    if (!coding.empty()) {
      if (!SameNoCase(coding, "chunked") || head.chunked) return THttpResult::Unsupported;
      head.chunked = true;
    }
    sawCoding = true;
    if (comma == value.size()) break;
    from = comma + 1;
  }
  return THttpResult::Ok;
}

// Header lines up to the empty one. With head null they are only checked
// (interim answers, trailers).
THttpResult Headers(THeadLines& lines, THead* head) {
  bool sawCoding = false;
  std::string line;
  for (;;) {
    const THttpResult r = lines.Next(line);
    if (r != THttpResult::Ok) return r;
    if (line.empty()) break;
    // No folded continuation lines, no space before the colon.
    size_t colon = 0;
    while (colon < line.size() && IsTokenChar(static_cast<unsigned char>(line[colon]))) ++colon;
    if (colon == 0 || colon == line.size() || line[colon] != ':') return THttpResult::Malformed;
    if (!head) continue;
    const std::string name = line.substr(0, colon);
    const std::string value = Trimmed(line, colon + 1, line.size());
    THttpResult taken = THttpResult::Ok;
    if (SameNoCase(name, "content-length")) taken = TakeLength(value, *head);
    else if (SameNoCase(name, "transfer-encoding")) taken = TakeCodings(value, *head, sawCoding);
    if (taken != THttpResult::Ok) return taken;
  }
  if (head && sawCoding && !head->chunked) return THttpResult::Unsupported;
  return THttpResult::Ok;
}

// A chunk-size line: hexadecimal digits, then optional blanks and extensions.
THttpResult ChunkSize(const std::string& line, int64_t& size) {
  size_t i = 0;
  size = 0;
  for (; i < line.size(); ++i) {
    const char c = Lower(line[i]);
    int digit;
    if (IsDigit(c)) digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else break;
    if (size <= HTTP_BODY_MAX) size = size * 16 + digit;
  }
  if (i == 0) return THttpResult::Malformed;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] != ';') return THttpResult::Malformed;
  return THttpResult::Ok;
}

THttpResult ChunkedBody(TResponseReader& reader, THeadLines& lines, std::string& body) {
  std::string line;
  for (;;) {
    THttpResult r = reader.Line(line, HTTP_LINE_MAX);
    if (r != THttpResult::Ok) return r;
    int64_t size = 0;
    if ((r = ChunkSize(line, size)) != THttpResult::Ok) return r;
    if (size == 0) break;
    if (size > HTTP_BODY_MAX - static_cast<int64_t>(body.size())) return THttpResult::TooLarge;
    if ((r = reader.Exact(body, size)) != THttpResult::Ok) return r;
    // The chunk's data ends with its own line break, nothing before it.
    if ((r = reader.Line(line, 0)) != THttpResult::Ok)
      return r == THttpResult::TooLarge ? THttpResult::Malformed : r;
  }
  return Headers(lines, nullptr);  // the trailers, dropped
}

}  // namespace

THttpResult ReadHttpResponse(THttpSource& source, std::string& body) {
  body.clear();
  TResponseReader reader(source);
  THeadLines lines(reader);
  std::string line;
  int status = 0;
  for (;;) {
    THttpResult r = lines.Next(line);
    if (r != THttpResult::Ok) return r;
    status = StatusOf(line);
    if (status < 0) return THttpResult::Malformed;
    // A protocol switch was never asked for.
    if (status == 101) return THttpResult::Refused;
    if (status >= 200) break;
    if ((r = Headers(lines, nullptr)) != THttpResult::Ok) return r;
  }
  if (status != 200) return THttpResult::Refused;

  THead head;
  THttpResult r = Headers(lines, &head);
  if (r != THttpResult::Ok) return r;
  std::string got;
  if (head.chunked) {
    r = ChunkedBody(reader, lines, got);
  } else if (head.hasLength) {
    if (head.length > HTTP_BODY_MAX) return THttpResult::TooLarge;
    // Grown as the bytes come rather than sized by the header's word.
    got.reserve(static_cast<size_t>(std::min<int64_t>(head.length, int64_t{1} << 20)));
    r = reader.Exact(got, head.length);
  } else {
    r = reader.ToClose(got, HTTP_BODY_MAX);
  }
  if (r != THttpResult::Ok) return r;
  body = std::move(got);
  return THttpResult::Ok;
}
