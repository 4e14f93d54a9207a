// Reading the server's answer to one HTTP/1.1 GET, apart from any socket: the
// bytes come from a THttpSource, so the reader runs as well over memory.
// Everything in a response is untrusted: every line, the head and the body
// are capped, and a body is only handed out when it arrived whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where the response's bytes come from.
class THttpSource {
 public:
  virtual ~THttpSource() = default;
  // Up to count (> 0) bytes into buffer: how many (> 0); 0 when the peer
  // closed in order and nothing more will come; -1 when the bytes stopped
  // otherwise (timeout, error, deadline passed).
  virtual int64_t Fetch(void* buffer, int64_t count) = 0;
};

constexpr int64_t HTTP_BODY_MAX = int64_t{64} << 20;  // bytes of body
constexpr size_t HTTP_LINE_MAX = 8 * 1024;            // bytes of one line of the head, or a chunk size
constexpr size_t HTTP_HEAD_MAX = 64 * 1024;           // bytes of status lines, header and trailer lines
constexpr int HTTP_HEAD_LINES_MAX = 100;              // lines of the same

enum class THttpResult {
  Ok,           // status 200, the body arrived whole
  Transport,    // the bytes stopped before the response was whole (timeout, error)
  CutShort,     // the peer closed before the response was whole
  Malformed,    // not a well-formed response (status line, header, chunk framing, lengths)
  Refused,      // a status other than 200 (redirects included), or 101
  Unsupported,  // a transfer coding other than chunked
  TooLarge,     // a line, the head or the body past its cap
};

// Reads a status line ("HTTP/1.x NNN reason"), skipping interim 1xx answers,
// then the headers and the body: chunked (extensions ignored, trailers read and
// dropped), of the Content-Length, or up to the close. Ok puts the body in body.
THttpResult ReadHttpResponse(THttpSource& source, std::string& body);
