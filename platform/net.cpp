#include "platform/net.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/posix.h"

namespace platform {

namespace {

// Milliseconds left until deadline, never negative.
int Remaining(int64_t deadline) {
  const int64_t left = deadline - MonotonicMillis();
  return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, INT32_MAX));
}

int64_t DeadlineIn(int timeoutMs) { return MonotonicMillis() + std::max(timeoutMs, 0); }

// poll for one descriptor until deadline, across interruptions: > 0 ready,
// 0 timed out, < 0 failed.
int PollUntil(int fd, short events, int64_t deadline, short* revents) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = poll(&p, 1, Remaining(deadline));
    if (rc < 0 && errno == EINTR) continue;
    if (rc > 0) *revents = p.revents;
    return rc;
  }
}

struct AddrInfoFree {
  void operator()(addrinfo* a) const {
    if (a) freeaddrinfo(a);
  }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoFree>;

// A name lookup runs in a thread of its own, since the resolver has no time
// bound we can set: when it outlasts ours the thread is left to finish alone
// and the shared record frees the answer then.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  AddrList result;
};

AddrList Resolve(const std::string& host, const std::string& service, int64_t deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0) return AddrList(list);
  // No name holds a colon: that was a damaged IPv6 address.
  if (host.find(':') != std::string::npos) return nullptr;

  auto lookup = std::make_shared<Lookup>();
  // Not AI_ADDRCONFIG: on a machine with only the loopback it hides localhost too.
  hints.ai_flags = AI_NUMERICSERV;
  try {
    std::thread([lookup, host, service, hints] {
      addrinfo* found = nullptr;
      if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) found = nullptr;
      std::lock_guard<std::mutex> lock(lookup->mutex);
      lookup->result.reset(found);
      lookup->finished = true;
      lookup->done.notify_all();
    }).detach();
  } catch (...) {
    return nullptr;  // no thread to be had
  }
  std::unique_lock<std::mutex> lock(lookup->mutex);
  lookup->done.wait_for(lock, std::chrono::milliseconds(Remaining(deadline)),
                        [&] { return lookup->finished; });
  if (!lookup->finished) return nullptr;
  return std::move(lookup->result);
}

// One address: the connected descriptor, or -1.
int ConnectOne(const addrinfo* a, int64_t deadline) {
  const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
    // An interrupted connect goes on in the background like one in progress.
    if (errno != EINPROGRESS && errno != EINTR) {
      close(fd);
      return -1;
    }
    short revents = 0;
    int error = 0;
    socklen_t len = sizeof error;
    if (PollUntil(fd, POLLOUT, deadline, &revents) <= 0 ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
      close(fd);
      return -1;
    }
  }
  // Lines go out as they are written, not held back for a fuller packet.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

int TcpConnect(const std::string& host, int port, int timeoutMs) {
  if (host.empty() || host.find('\0') != std::string::npos || port < 1 || port > 65535) return -1;
  const int64_t deadline = DeadlineIn(timeoutMs);
  const AddrList list = Resolve(host, std::to_string(port), deadline);
  for (const addrinfo* a = list.get(); a; a = a->ai_next) {
    if (Remaining(deadline) == 0) break;
    const int fd = ConnectOne(a, deadline);
    if (fd >= 0) return fd;
  }
  return -1;
}

NetResult TcpReceive(int fd, void* buffer, size_t count, int timeoutMs) {
  if (fd < 0 || !buffer) return {NetStatus::Error, 0};
  if (count == 0) return {NetStatus::Data, 0};
  const int64_t deadline = DeadlineIn(timeoutMs);
  for (;;) {
    short revents = 0;
    const int rc = PollUntil(fd, POLLIN, deadline, &revents);
    if (rc == 0) return {NetStatus::Timeout, 0};
    if (rc < 0 || (revents & POLLNVAL)) return {NetStatus::Error, 0};
    const ssize_t n = recv(fd, buffer, count, MSG_DONTWAIT);
    if (n > 0) return {NetStatus::Data, static_cast<size_t>(n)};
    if (n == 0) return {NetStatus::Closed, 0};
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return {NetStatus::Error, 0};
  }
}

NetResult TcpSend(int fd, const void* buffer, size_t count, int timeoutMs) {
  if (fd < 0 || (!buffer && count > 0)) return {NetStatus::Error, 0};
  const auto* p = static_cast<const char*>(buffer);
  size_t sent = 0;
  while (sent < count) {
    const ssize_t n = send(fd, p + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return {NetStatus::Error, sent};
    short revents = 0;
    const int rc = PollUntil(fd, POLLOUT, DeadlineIn(timeoutMs), &revents);
    if (rc == 0) return {NetStatus::Timeout, sent};
    if (rc < 0 || (revents & POLLNVAL)) return {NetStatus::Error, sent};
  }
  return {NetStatus::Data, sent};
}

bool TcpWaitReadable(int fd, int timeoutMs) {
  if (fd < 0) return false;
  short revents = 0;
  return PollUntil(fd, POLLIN, DeadlineIn(timeoutMs), &revents) > 0;
}

void TcpClose(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace platform
