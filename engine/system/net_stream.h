// Network addresses: "tcp::host:port" opens a TCP connection as a stream;
// "http::host[:port]/path" and "https::host[:port]/path" fetch a document
// through libcurl (GET, final status 200 only, at most 5 redirects and never
// from https down to http) and open its bytes. A host is a name, an IPv4
// address or an IPv6 address in brackets ("[::1]:7000").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/system/stream.h"

// The bound of every wait on the network, in milliseconds (at least 1):
// connecting, each wait for data and each wait for room to send; a fetch
// ends when no byte came for that long. 10000 by default.
void SetNetTimeout(int ms);
int NetTimeout();

// The bound of one whole http fetch, connecting to the last byte (at least 1
// ms), so a server handing out a byte at a time cannot hold the caller
// longer. 60000 by default.
void SetHttpDeadline(int ms);
int HttpDeadline();

// The most bytes of body a fetch keeps (at least 1); a longer one gives no
// stream. HTTP_BODY_MAX by default.
constexpr int64_t HTTP_BODY_MAX = int64_t{64} << 20;
void SetHttpBodyMax(int64_t bytes);
int64_t HttpBodyMax();

// A TCP connection; it reads and writes whatever flags it was opened with.
class TSocketStream : public TStream {
 public:
  TSocketStream(const TSocketStream&) = delete;
  TSocketStream& operator=(const TSocketStream&) = delete;
  ~TSocketStream() override;

  // address is "host:port" (port 1-65535); nullptr when it is malformed, the
  // host is unknown, or no connection was made within NetTimeout().
  static std::shared_ptr<TSocketStream> Connect(const std::string& address);

  // Nothing buffered: waits up to NetTimeout() for data or the peer's close.
  // True once the peer has closed (or the connection failed) and everything
  // received has been read, and also when nothing came within the wait, so a
  // read-until-Eof loop ends at a silent peer as well; what arrives later can
  // still be read.
  bool Eof() override;
  int64_t Pos() override { return _pos; }  // bytes read
  int64_t Size() override;                 // bytes received so far
  int64_t Seek(int64_t) override { return -1; }
  int Close() override;
  // What is buffered, else what arrives within NetTimeout(); 0 at the peer's
  // close, a timeout or an error.
  int64_t Read(void* buffer, int64_t count) override;
  // Bytes sent; 0 when none could be (an error, or no room within NetTimeout()).
  int64_t Write(const void* buffer, int64_t count) override;

 private:
  explicit TSocketStream(int fd) : _fd(fd) {}
  // Receives into the empty buffer: true when bytes came.
  bool Receive();

  int _fd = -1;
  bool _ended = false;  // the peer closed, or the connection failed
  char _buf[8192];
  size_t _head = 0;
  size_t _tail = 0;
  int64_t _pos = 0;
};

// The URL libcurl is given for address under scheme ("http" or "https"):
// "host[:port]/path", perhaps written "scheme://host[:port]/path", with port
// 80 or 443 and path "/" when left out, the "#fragment" dropped and an IPv6
// zone written "%25zone" as URLs have it. Empty for another scheme, a
// malformed host or port, or a host or path holding a blank, a control byte
// or a byte past ASCII.
std::string HttpUrl(const std::string& scheme, const std::string& address);

// Fetches HttpUrl(scheme, address) and returns a read-only stream over the
// body in memory. Certificates are checked against the system's store, or
// the bundle $SSL_CERT_FILE names. nullptr for a malformed address, a final
// status other than 200, a failed or refused redirect, a certificate that
// fails, a body over HttpBodyMax() or cut short, when no byte came for
// NetTimeout() or the whole passes HttpDeadline().
std::shared_ptr<TStream> HttpGet(const std::string& scheme, const std::string& address);

// The host and the port of "host:port" or "[v6]:port" (brackets kept in
// host); with defaultPort >= 1 the port may be left out. false when either is
// malformed.
bool SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port);
