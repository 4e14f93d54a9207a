#include "engine/system/net_stream.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "engine/system/http_response.h"
#include "platform/net.h"
#include "platform/posix.h"

namespace {

std::atomic<int> netTimeout{10000};
std::atomic<int> httpDeadline{60000};

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// A host name or an IPv4 address: letters, digits, '-', '.' and '_'.
bool IsNameHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return IsAlnum(c) || c == '-' || c == '.' || c == '_'; });
}

// What stands between the brackets of an IPv6 address: hex digits, colons,
// dots (an IPv4 tail), then perhaps "%zone".
bool IsV6Host(const std::string& inner) {
  if (inner.empty() || inner.size() > 100 || inner.find(':') == std::string::npos) return false;
  const size_t zone = inner.find('%');
  for (size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    const bool ok = i < zone ? IsHex(c) || c == ':' || c == '.'
                  : i == zone ? i + 1 < inner.size()
                  : IsAlnum(c) || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// 1 to 65535 in decimal digits only; -1 otherwise.
int PortOf(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : -1;
}

// The host as the resolver takes it: without the brackets of an IPv6 address.
std::string BareHost(const std::string& host) {
  return host.size() >= 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
}

// A read-only stream over a fetched body.
class THttpBodyStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  int64_t Write(const void*, int64_t) override { return 0; }
};

// The response's bytes from the socket: every wait bounded by the net
// timeout and by what is left of the fetch's deadline.
class TSocketSource : public THttpSource {
 public:
  TSocketSource(int fd, int64_t deadline) : _fd(fd), _deadline(deadline) {}
  int64_t Fetch(void* buffer, int64_t count) override {
    const int wait = WaitLeft(_deadline);
    if (wait <= 0 || count <= 0) return -1;
    const platform::NetResult r = platform::TcpReceive(_fd, buffer, static_cast<size_t>(count), wait);
    if (r.status == platform::NetStatus::Data) return static_cast<int64_t>(r.bytes);
    return r.status == platform::NetStatus::Closed ? 0 : -1;
  }

  // The net timeout, or less when the deadline is nearer.
  static int WaitLeft(int64_t deadline) {
    const int64_t left = deadline - platform::MonotonicMillis();
    return static_cast<int>(std::clamp<int64_t>(left, 0, NetTimeout()));
  }

 private:
  const int _fd;
  const int64_t _deadline;
};

// Closes the descriptor however the fetch ends.
struct TSocketGuard {
  int fd;
  ~TSocketGuard() { platform::TcpClose(fd); }
};

// A byte a request line or header may not carry: blanks and controls would
// split or end it, and the rest is not ASCII.
bool UnsafeInRequest(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x7F;
  });
}

}  // namespace

void SetNetTimeout(int ms) { netTimeout = std::max(ms, 1); }
int NetTimeout() { return netTimeout; }
void SetHttpDeadline(int ms) { httpDeadline = std::max(ms, 1); }
int HttpDeadline() { return httpDeadline; }

bool SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port) {
  size_t hostEnd;
  if (!text.empty() && text[0] == '[') {
    hostEnd = text.find(']');
    if (hostEnd == std::string::npos || !IsV6Host(text.substr(1, hostEnd - 1))) return false;
    ++hostEnd;
  } else {
    hostEnd = std::min(text.find(':'), text.size());
    if (!IsNameHost(text.substr(0, hostEnd))) return false;
  }
  if (hostEnd == text.size()) {
    if (defaultPort < 1) return false;
    port = defaultPort;
  } else {
    if (text[hostEnd] != ':') return false;
    port = PortOf(text.substr(hostEnd + 1));
    if (port < 0) return false;
  }
  host = text.substr(0, hostEnd);
  return true;
}

// ---------------------------------------------------------------- TSocketStream

std::shared_ptr<TSocketStream> TSocketStream::Connect(const std::string& address) {
  std::string host;
  int port = 0;
  if (!SplitHostPort(address, 0, host, port)) return nullptr;
  const int fd = platform::TcpConnect(BareHost(host), port, NetTimeout());
  if (fd < 0) return nullptr;
  return std::shared_ptr<TSocketStream>(new TSocketStream(fd));
}

TSocketStream::~TSocketStream() { TSocketStream::Close(); }

int TSocketStream::Close() {
  platform::TcpClose(_fd);
  _fd = -1;
  _ended = true;
  _head = _tail = 0;
  return 0;
}

int64_t TSocketStream::Size() { return _pos + static_cast<int64_t>(_tail - _head); }

bool TSocketStream::Receive() {
  if (_ended || _fd < 0) return false;
  const platform::NetResult r = platform::TcpReceive(_fd, _buf, sizeof _buf, NetTimeout());
  if (r.status == platform::NetStatus::Data && r.bytes > 0) {
    _head = 0;
    _tail = r.bytes;
    return true;
  }
  // A timeout leaves the connection as it was; a close or an error ends it.
  if (r.status != platform::NetStatus::Timeout) _ended = true;
  return false;
}

bool TSocketStream::Eof() { return _head == _tail && !Receive(); }

int64_t TSocketStream::Read(void* buffer, int64_t count) {
  if (!buffer || count <= 0) return 0;
  if (_head == _tail && !Receive()) return 0;
  const size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(_tail - _head)));
  std::memcpy(buffer, _buf + _head, n);
  _head += n;
  _pos += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t TSocketStream::Write(const void* buffer, int64_t count) {
  if (_fd < 0 || !buffer || count <= 0) return 0;
  const platform::NetResult r = platform::TcpSend(_fd, buffer, static_cast<size_t>(count), NetTimeout());
  return static_cast<int64_t>(r.bytes);
}

// ---------------------------------------------------------------- http

std::shared_ptr<TStream> HttpGet(const std::string& address) {
  const size_t slash = std::min(address.find('/'), address.size());
  std::string host;
  int port = 0;
  if (!SplitHostPort(address.substr(0, slash), 80, host, port)) return nullptr;
  std::string path = slash < address.size() ? address.substr(slash) : "/";
  // The fragment names a place in the document, not a part of the request.
  path = path.substr(0, path.find('#'));
  if (path.empty()) path.push_back('/');
  if (UnsafeInRequest(host) || UnsafeInRequest(path)) return nullptr;

  const int64_t deadline = platform::MonotonicMillis() + HttpDeadline();
  TSocketGuard socket{platform::TcpConnect(BareHost(host), port, TSocketSource::WaitLeft(deadline))};
  if (socket.fd < 0) return nullptr;

  // Built by appending: GCC 12 at -O3 takes the concatenated temporaries for overlapping copies.
  std::string request = "GET ";
  request.append(path).append(" HTTP/1.1\r\nHost: ").append(host);
  if (port != 80) request.append(":").append(std::to_string(port));
  request.append("\r\n"
                 "User-Agent: Quillory\r\n"
                 "Accept-Encoding: identity\r\n"
                 "Connection: close\r\n"
                 "\r\n");
  const int wait = TSocketSource::WaitLeft(deadline);
  if (wait <= 0 ||
      platform::TcpSend(socket.fd, request.data(), request.size(), wait).bytes != request.size())
    return nullptr;

  TSocketSource source(socket.fd, deadline);
  std::string body;
  if (ReadHttpResponse(source, body) != THttpResult::Ok) return nullptr;
  return std::make_shared<THttpBodyStream>(std::move(body));
}
