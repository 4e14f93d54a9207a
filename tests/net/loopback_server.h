// A small TCP server on 127.0.0.1 for the network tests: it listens on a
// port of the system's choosing and runs a script for each connection in a
// thread of its own. Every wait it makes is bounded, so a broken client can
// fail a test but never hang it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "engine/system/stream.h"

namespace nettest {

inline int64_t NowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Everything a stream holds, from its start.
inline std::string ReadAll(TStream& s) {
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  s.Seek(0);
  s.ReadBytes(bytes.data(), s.Size());
  return bytes;
}

// Waits up to ms for fd to become readable.
inline bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

inline bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Bytes up to and including the first end, or all that came within ms.
inline std::string ReceiveUntil(int fd, const std::string& end, int ms = 3000) {
  std::string got;
  const int64_t deadline = NowMillis() + ms;
  while (got.find(end) == std::string::npos) {
    const int64_t left = deadline - NowMillis();
    if (left <= 0 || !Readable(fd, static_cast<int>(left))) break;
    char c;
    if (recv(fd, &c, 1, 0) != 1) break;
    got.push_back(c);
  }
  return got;
}

// Waits up to ms for the client to close its side, dropping what it sends.
inline bool AwaitClose(int fd, int ms = 5000) {
  const int64_t deadline = NowMillis() + ms;
  for (;;) {
    const int64_t left = deadline - NowMillis();
    if (left <= 0 || !Readable(fd, static_cast<int>(left))) return false;
    char scratch[512];
    if (recv(fd, scratch, sizeof scratch, 0) <= 0) return true;
  }
}

// A socket bound to a free loopback port (::1 when v6), not yet listening.
inline int BoundSocket(int& port, bool v6 = false) {
  const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  sockaddr_in6 addr6{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr6.sin6_family = AF_INET6;
  addr6.sin6_addr = in6addr_loopback;
  sockaddr* a = v6 ? reinterpret_cast<sockaddr*>(&addr6) : reinterpret_cast<sockaddr*>(&addr);
  socklen_t len = v6 ? sizeof addr6 : sizeof addr;
  if (fd < 0 || bind(fd, a, len) != 0 || getsockname(fd, a, &len) != 0) {
    if (fd >= 0) close(fd);
    port = -1;
    return -1;
  }
  port = ntohs(v6 ? addr6.sin6_port : addr.sin_port);
  return fd;
}

// A listening socket nobody accepts on: whether a client reached it shows
// at once, since the loopback completes a connection before connect returns.
struct Listener {
  explicit Listener(int backlog = 8) {
    fd = BoundSocket(port);
    if (fd >= 0 && listen(fd, backlog) != 0) {
      close(fd);
      fd = -1;
    }
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() {
    if (fd >= 0) close(fd);
  }
  bool Reached() const { return Readable(fd, 0); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

  int fd = -1;
  int port = -1;
};

class LoopbackServer {
 public:
  // The script gets each accepted connection; the server closes it afterwards.
  using Script = std::function<void(int fd)>;

  // On ::1 when v6.
  explicit LoopbackServer(Script script, int connections = 1, bool v6 = false)
      : _script(std::move(script)), _v6(v6) {
    _listen = BoundSocket(_port, v6);
    if (_listen < 0 || listen(_listen, 8) != 0) return;
    _thread = std::thread([this, connections] {
      for (int i = 0; i < connections && !_stop; ++i) {
        // Short slices, so that the destructor is never kept waiting.
        while (!_stop && !Readable(_listen, 50)) {
        }
        if (_stop) break;
        const int fd = accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;
        ++_accepted;
        _script(fd);
        close(fd);
      }
    });
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    Join();
    if (_listen >= 0) close(_listen);
  }

  bool Ok() const { return _listen >= 0 && _thread.joinable(); }
  int Port() const { return _port; }
  std::string Address() const { return (_v6 ? "[::1]:" : "127.0.0.1:") + std::to_string(_port); }
  int Accepted() const { return _accepted; }
  // Takes no more connections and waits for the running script to finish.
  void Join() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
  }

 private:
  Script _script;
  bool _v6 = false;
  int _listen = -1;
  int _port = -1;
  std::atomic<bool> _stop{false};
  std::atomic<int> _accepted{0};
  std::thread _thread;
};

}  // namespace nettest
