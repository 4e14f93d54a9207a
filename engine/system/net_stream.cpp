#include "engine/system/net_stream.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/net.h"
#include "platform/posix.h"

namespace {

std::atomic<int> netTimeout{10000};
std::atomic<int> httpDeadline{60000};
std::atomic<int64_t> httpBodyMax{HTTP_BODY_MAX};

// Header bytes one fetch takes, its redirects' included.
constexpr size_t HTTP_HEAD_MAX = 64 * 1024;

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

// A byte a URL may not carry: blanks and controls would split or end it, and
// the rest is not ASCII.
bool UnsafeInUrl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x7F;
  });
}

bool StartsNoCase(const std::string& text, const std::string& start) {
  return text.size() >= start.size() &&
         std::equal(start.begin(), start.end(), text.begin(),
                    [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

// libcurl made ready once for the life of the process and never cleaned up,
// so nothing at exit can race a fetch.
bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// One transfer's handles, let go in the order libcurl wants.
struct TTransfer {
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  bool added = false;
  ~TTransfer() {
    if (added) curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
  }
};

// What the callbacks of one fetch share.
struct TFetch {
  CURL* easy;
  int64_t cap;
  int64_t lastByte;  // when the peer was last heard from
  size_t headBytes = 0;
  bool headEnded = false;  // the last head came whole
  std::string body;
};

// libcurl hands over a head the peer closed half way as if it were whole:
// a status line opens a head, and only its blank line ends it.
size_t OnHeader(char* line, size_t, size_t count, void* user) {
  auto& fetch = *static_cast<TFetch*>(user);
  fetch.lastByte = platform::MonotonicMillis();
  fetch.headBytes += count;
  if (count >= 5 && std::memcmp(line, "HTTP/", 5) == 0) fetch.headEnded = false;
  else if ((count == 2 && line[0] == '\r' && line[1] == '\n') || (count == 1 && line[0] == '\n'))
    fetch.headEnded = true;
  return fetch.headBytes <= HTTP_HEAD_MAX ? count : 0;
}

// Only the body of a 200 is kept, and never past the cap: anything else ends
// the fetch before its bytes are held.
size_t OnBody(char* data, size_t, size_t count, void* user) {
  auto& fetch = *static_cast<TFetch*>(user);
  fetch.lastByte = platform::MonotonicMillis();
  long status = 0;
  curl_easy_getinfo(fetch.easy, CURLINFO_RESPONSE_CODE, &status);
  const auto room = static_cast<uint64_t>(fetch.cap) - fetch.body.size();
  if (status != 200 || count > room) return CURL_WRITEFUNC_ERROR;
  const size_t need = fetch.body.size() + count;
  if (need > fetch.body.capacity())
    fetch.body.reserve(std::min<uint64_t>(std::max(need, 2 * fetch.body.capacity()),
                                          static_cast<uint64_t>(fetch.cap)));
  fetch.body.append(data, count);
  return count;
}

// A connection made (or a redirect's new one) restarts the silence clock.
int OnConnected(void* user, char*, char*, int, int) {
  static_cast<TFetch*>(user)->lastByte = platform::MonotonicMillis();
  return CURL_PREREQFUNC_OK;
}

// Every option the fetch relies on, or false.
bool SetUp(CURL* easy, const std::string& url, bool secure, TFetch& fetch) {
  const auto set = [easy](CURLoption option, auto value) {
    return curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  curl_write_callback body = OnBody, head = OnHeader;
  curl_prereq_callback connected = OnConnected;
  bool ok = set(CURLOPT_URL, url.c_str()) &&
            // The URL's own scheme is ours; libcurl applies these to every
            // request of the fetch, so from https there is no way down to http.
            set(CURLOPT_PROTOCOLS_STR, secure ? "https" : "http,https") &&
            set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") &&
            set(CURLOPT_FOLLOWLOCATION, 1L) && set(CURLOPT_MAXREDIRS, 5L) &&
            set(CURLOPT_NOSIGNAL, 1L) &&
            set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(NetTimeout())) &&
            set(CURLOPT_TIMEOUT_MS, static_cast<long>(HttpDeadline())) &&
            set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(fetch.cap)) &&
            set(CURLOPT_USERAGENT, "Quillory") &&
            set(CURLOPT_HEADERFUNCTION, head) && set(CURLOPT_HEADERDATA, &fetch) &&
            set(CURLOPT_WRITEFUNCTION, body) && set(CURLOPT_WRITEDATA, &fetch) &&
            set(CURLOPT_PREREQFUNCTION, connected) && set(CURLOPT_PREREQDATA, &fetch);
  // libcurl reads no variable for its certificates; the bundle named there
  // replaces the system's store, folder included.
  const char* bundle = std::getenv("SSL_CERT_FILE");
  if (ok && bundle && *bundle)
    ok = set(CURLOPT_CAINFO, bundle) && set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  return ok;
}

}  // namespace

void SetNetTimeout(int ms) { netTimeout = std::max(ms, 1); }
int NetTimeout() { return netTimeout; }
void SetHttpDeadline(int ms) { httpDeadline = std::max(ms, 1); }
int HttpDeadline() { return httpDeadline; }
void SetHttpBodyMax(int64_t bytes) { httpBodyMax = std::max<int64_t>(bytes, 1); }
int64_t HttpBodyMax() { return httpBodyMax; }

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

std::string HttpUrl(const std::string& scheme, const std::string& address) {
  const int defaultPort = scheme == "http" ? 80 : scheme == "https" ? 443 : 0;
  if (defaultPort == 0) return {};
  std::string rest = address;
  if (StartsNoCase(rest, scheme + "://")) rest.erase(0, scheme.size() + 3);
  // The fragment names a place in the document, not a part of the request.
  rest.erase(std::min(rest.find('#'), rest.size()));
  const size_t slash = std::min(rest.find('/'), rest.size());
  std::string host;
  int port = 0;
  if (!SplitHostPort(rest.substr(0, slash), defaultPort, host, port)) return {};
  const std::string path = slash < rest.size() ? rest.substr(slash) : "/";
  if (UnsafeInUrl(host) || UnsafeInUrl(path)) return {};
  // In a URL the zone of an IPv6 host follows an escaped "%", so libcurl reads the same zone.
  const size_t zone = host.find('%');
  if (zone != std::string::npos) host.insert(zone + 1, "25");
  // Built by appending: GCC 12 at -O3 takes the concatenated temporaries for overlapping copies.
  std::string url = scheme;
  url.append("://").append(host).append(":").append(std::to_string(port)).append(path);
  return url;
}

std::shared_ptr<TStream> HttpGet(const std::string& scheme, const std::string& address) {
  const std::string url = HttpUrl(scheme, address);
  if (url.empty() || !CurlReady()) return nullptr;
  TTransfer transfer;
  if (!transfer.multi || !transfer.easy) return nullptr;
  TFetch fetch{transfer.easy, HttpBodyMax(), platform::MonotonicMillis(), 0, false, {}};
  const int64_t deadline = fetch.lastByte + HttpDeadline();
  if (!SetUp(transfer.easy, url, scheme == "https", fetch) ||
      curl_multi_add_handle(transfer.multi, transfer.easy) != CURLM_OK)
    return nullptr;
  transfer.added = true;

  // Driven here rather than by curl_easy_perform, whose checks come about a
  // second apart: the silence bound is kept to the millisecond.
  for (;;) {
    int running = 0;
    if (curl_multi_perform(transfer.multi, &running) != CURLM_OK) return nullptr;
    if (running == 0) break;
    const int64_t wait =
        std::min(fetch.lastByte + NetTimeout(), deadline) - platform::MonotonicMillis();
    if (wait <= 0 ||
        curl_multi_poll(transfer.multi, nullptr, 0, static_cast<int>(wait), nullptr) != CURLM_OK)
      return nullptr;
  }
  int queued = 0;
  const CURLMsg* done = curl_multi_info_read(transfer.multi, &queued);
  long status = 0;
  if (!done || done->msg != CURLMSG_DONE || done->data.result != CURLE_OK || !fetch.headEnded ||
      curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
    return nullptr;
  return std::make_shared<THttpBodyStream>(std::move(fetch.body));
}
