// TCP client sockets over POSIX: connecting with a time bound, sending and
// receiving with a time bound, closing. Descriptors are plain ints (-1 for
// none); they are non-blocking and not inherited by programs we start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Resolves host (a name, or a numeric IPv4 or IPv6 address without brackets)
// and connects to port, trying every address the resolver gives in its order,
// IPv4 and IPv6 alike. timeoutMs bounds the whole of it: a name the resolver
// has not answered by then, or an address that has not accepted by then, ends
// the attempt. A numeric host is never looked up. The connected descriptor,
// or -1 (unknown host, refused everywhere, timed out, bad port or arguments).
int TcpConnect(const std::string& host, int port, int timeoutMs);

enum class NetStatus {
  Data,     // some bytes arrived (or were sent)
  Closed,   // the peer closed its side in order: nothing more will come
  Timeout,  // nothing within the time bound
  Error,    // the connection failed (reset, bad descriptor, ...)
};

struct NetResult {
  NetStatus status = NetStatus::Error;
  size_t bytes = 0;  // bytes moved
};

// Waits up to timeoutMs for data and receives up to count bytes of it.
NetResult TcpReceive(int fd, void* buffer, size_t count, int timeoutMs);

// Sends all count bytes, waiting up to timeoutMs each time the socket has no
// room; never raises SIGPIPE. Data with bytes == count when all went; when the
// peer stops taking them, Timeout or Error with the bytes that did go.
NetResult TcpSend(int fd, const void* buffer, size_t count, int timeoutMs);

// Waits up to timeoutMs until a receive would not block (data, the peer's
// close or an error is pending): true then, false on timeout.
bool TcpWaitReadable(int fd, int timeoutMs);

// Closes the descriptor (nothing for -1).
void TcpClose(int fd);

}  // namespace platform
