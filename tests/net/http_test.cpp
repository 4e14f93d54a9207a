// http:: against the tests' own loopback server, for replies a real web
// server would not send: cut short, chunked, endless, silent, trickling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/system/net_stream.h"
#include "engine/system/stream.h"
#include "tests/net/loopback_server.h"

using nettest::LoopbackServer;
using nettest::NowMillis;
using nettest::ReadAll;

namespace {

// SetUp shortens the per-wait timeout to 3000 ms. TearDown puts back the timeout, deadline and
// body cap the tests change, so one test's settings do not reach the next.
class NetHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proxy named in the environment must not take loopback requests.
    setenv("no_proxy", "*", 1);
    SetNetTimeout(3000);
    SetHttpDeadline(60000);
  }
  void TearDown() override {
    SetNetTimeout(10000);
    SetHttpDeadline(60000);
    SetHttpBodyMax(HTTP_BODY_MAX);
  }
};

// Reads the request's head, keeps it in *request, answers with reply and closes.
LoopbackServer::Script Answer(std::string reply, std::string* request = nullptr) {
  // The script runs on the server's thread and writes through request, so callers join the server
  // before reading it.
  return [reply, request](int fd) {
    // Stops at the empty line that ends the request head, or after ReceiveUntil's 3000 ms.
    const std::string head = nettest::ReceiveUntil(fd, "\r\n\r\n");
    if (request) *request = head;
    nettest::SendAll(fd, reply);
  };
}

// One chunk with its size in lowercase hex, then the last chunk. For example, a 1000-byte body
// gets the size line "3e8\r\n".
std::string Chunked(const std::string& body) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", body.size());
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) + body +
         "\r\n0\r\n\r\n";
}

}  // namespace

TEST_F(NetHttp, TheRequestAndAReadOnlyBody) {
  std::string request;
  LoopbackServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", &request));
  ASSERT_TRUE(server.Ok());
  auto s = OpenReader("http::" + server.Address() + "/some/doc.txt?x=1#part");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ReadAll(*s), "hello world");
  EXPECT_TRUE(s->Eof());
  // After the whole body is read, the stream can seek back: position 6 starts "world", and the
  // line comes back as UTF-16. Writing returns 0 on this reader.
  EXPECT_EQ(s->Seek(6), 6);
  EXPECT_EQ(s->ReadLine(), u"world");
  EXPECT_EQ(s->Write("x", 1), 0);
  // Join first: the server thread fills request.
  server.Join();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /some/doc.txt?x=1 HTTP/1.1");
  EXPECT_NE(request.find("\r\nHost: " + server.Address() + "\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: Quillory\r\n"), std::string::npos) << request;
}

TEST_F(NetHttp, AddressFormsAndTheUrlsTheyMake) {
  const struct {
    const char* scheme;
    std::string address;
    std::string url;  // empty: refused
  } cases[] = {
      {"http", "example.org", "http://example.org:80/"},
      {"https", "example.org/a/b?c=d#e", "https://example.org:443/a/b?c=d"},
      {"http", "HTTP://example.org:8080/x", "http://example.org:8080/x"},
      {"https", "https://[::1]:4430/", "https://[::1]:4430/"},
      {"http", "[fe80::1%eth0]/", "http://[fe80::1%25eth0]:80/"},
      {"http", "host#only", "http://host:80/"},
      {"http", "https://example.org/", ""},
      {"https", "http://example.org/", ""},
      {"ftp", "example.org/", ""},
      {"http", "user@example.org/", ""},
      {"http", "example.org:0/", ""},
      {"http", "example.org?q", ""},
      {"http", "/path", ""},
      {"http", "", ""},
  };
  // Normalized URLs add the scheme's default port, 80 or 443, drop the fragment, and escape the
  // zone '%' as %25. A scheme written in the address may differ in case but must match the one
  // given. Userinfo, port 0, a query with no path, a bare path and an empty address are refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(HttpUrl(c.scheme, c.address), c.url);
  }
}

// Each reply is sent whole, then the server closes.
TEST_F(NetHttp, RepliesOverTheLoopback) {
  const struct {
    const char* what;
    std::string reply;
    std::optional<std::string> body;
  } cases[] = {
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "4;note=first\r\nquil\r\n4\r\nlory\r\nE\r\n in\r\n\r\nchunks.\r\n"
                  "0\r\nExpires: never\r\n\r\n",
       "quillory in\r\n\r\nchunks."},
      {"until close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nall of\nit", "all of\nit"},
      {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", std::nullopt},
      {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops", std::nullopt},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", std::nullopt},
      {"redirect nowhere", "HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n", std::nullopt},
      {"closed early", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", std::nullopt},
      {"no last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", std::nullopt},
      {"closed in the head", "HTTP/1.1 200 OK\r\nContent-Le", std::nullopt},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n0\r\n\r\n",
       std::nullopt},
      {"head past its cap", "HTTP/1.1 200 OK\r\n" + std::string(70000, 'X') + ": 1\r\n\r\n", std::nullopt},
      {"no http", "SSH-2.0-OpenSSH\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(Answer(c.reply));
    ASSERT_TRUE(server.Ok());
    // The 2500 ms bound is under the 3000 ms timeout set in SetUp, so a reader that waited for
    // more bytes would fail the check below.
    const int64_t start = NowMillis();
    auto s = OpenReader("http::" + server.Address() + "/doc");
    // Decided by what came, never by waiting out the bound.
    EXPECT_LT(NowMillis() - start, 2500);
    // No body expected means OpenReader must give no stream. This covers non-2xx statuses, a body
    // or head cut by the close, a bad chunk size, an oversized head line and a non-HTTP greeting.
    if (!c.body) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), *c.body);
  }
}

TEST_F(NetHttp, BodiesPastTheCapGiveNoStream) {
  // With a cap of 1000, each framing gets one case at exactly the cap, which must pass, and one at
  // a byte over, which must give no stream.
  SetHttpBodyMax(1000);
  const std::string full(1000, 'b'), over(1001, 'b');
  const struct {
    const char* what;
    std::string reply;
    bool ok;
  } cases[] = {
      {"chunked at the cap", Chunked(full), true},
      {"chunked past it", Chunked(over), false},
      {"length past it", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n" + over, false},
      {"until close past it", "HTTP/1.0 200 OK\r\n\r\n" + over, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(Answer(c.reply));
    ASSERT_TRUE(server.Ok());
    auto s = OpenReader("http::" + server.Address() + "/");
    EXPECT_EQ(s != nullptr, c.ok);
    if (s) {
      EXPECT_EQ(ReadAll(*s), full);
    }
  }
}

// A server that never stops sending is left as soon as the cap is passed.
TEST_F(NetHttp, EndlessBodyStopsAtTheCap) {
  // The 5000 ms deadline is above the 3000 ms check below, so the client must leave because of the
  // 64 KiB cap, not the deadline.
  SetHttpBodyMax(64 * 1024);
  SetHttpDeadline(5000);
  int64_t sent = 0;
  LoopbackServer server([&sent](int fd) {
    nettest::ReceiveUntil(fd, "\r\n\r\n");
    nettest::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    // 1000 hex is 4096, the data length of each chunk. The loop goes until 1 GiB is sent or a send
    // fails because the client closed.
    const std::string chunk = "1000\r\n" + std::string(4096, 'e') + "\r\n";
    while (sent < (int64_t{1} << 30) && nettest::SendAll(fd, chunk)) sent += 4096;
  });
  ASSERT_TRUE(server.Ok());
  const int64_t start = NowMillis();
  EXPECT_EQ(OpenReader("http::" + server.Address() + "/"), nullptr);
  EXPECT_LT(NowMillis() - start, 3000);
  // Join before reading sent, which the server thread writes.
  server.Join();
  // Far below the server's 1 GiB limit, so sending stopped because the client left.
  EXPECT_LT(sent, 64 << 20);
}

TEST_F(NetHttp, SilentServersGiveNullAfterTheTimeout) {
  SetNetTimeout(300);
  SetHttpDeadline(5000);  // so that a missed silence fails without a long wait
  const struct {
    const char* what;
    std::string before;  // then silence until the client leaves
  } cases[] = {
      {"before the head", ""},
      {"in the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Sends c.before, then stays silent and drains the socket until the client closes or
    // AwaitClose's 5000 ms pass.
    LoopbackServer server([&c](int fd) {
      nettest::ReceiveUntil(fd, "\r\n\r\n");
      nettest::SendAll(fd, c.before);
      nettest::AwaitClose(fd);
    });
    ASSERT_TRUE(server.Ok());
    const int64_t start = NowMillis();
    EXPECT_EQ(OpenReader("http::" + server.Address() + "/"), nullptr);
    const int64_t took = NowMillis() - start;
    // The 300 ms timeout, less a little slack, is the least time allowed, and 2000 ms over it is
    // the most.
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 300 + 2000);
  }
}

TEST_F(NetHttp, TricklingServerIsCutOffAtTheDeadline) {
  SetNetTimeout(300);
  // A byte every 50 ms never lets the 300 ms timeout run out, so only the 700 ms deadline can end
  // the read. The Content-Length of 1000 cannot be met by the loop's 200 bytes.
  SetHttpDeadline(700);
  LoopbackServer server([](int fd) {
    nettest::ReceiveUntil(fd, "\r\n\r\n");
    nettest::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    // A byte every 50 ms, each well within the timeout, until the client leaves.
    for (int i = 0; i < 200 && nettest::SendAll(fd, "X"); ++i)
      if (nettest::Readable(fd, 50)) break;
  });
  ASSERT_TRUE(server.Ok());
  const int64_t start = NowMillis();
  EXPECT_EQ(OpenReader("http::" + server.Address() + "/"), nullptr);
  const int64_t took = NowMillis() - start;
  EXPECT_GE(took, 650);
  EXPECT_LT(took, 700 + 2000);
}

TEST_F(NetHttp, NoRequestGoesOutForWritingOrUnsafeAddresses) {
  // A listener that never accepts: a connection attempt from any address below shows up in
  // Reached.
  nettest::Listener listener;
  ASSERT_GE(listener.fd, 0);
  const std::string a = listener.Address();
  EXPECT_EQ(OpenWriter("http::" + a + "/"), nullptr);
  EXPECT_EQ(OpenUrlStream("https::" + a + "/", true, true), nullptr);
  // Addresses with space, CR LF, DEL or non-ASCII bytes in the path, a tab, a scheme that
  // disagrees or is not http, userinfo, and a port that is spaced, followed by junk or empty.
  // Every one must be refused before any connection is made.
  const std::string bad[] = {
      "http::" + a + "/a b",
      "http::" + a + "/a\r\nX-Injected: 1",
      "http::" + a + "/\x7F",
      "http::" + a + "/caf\xC3\xA9",
      "https::" + a + "/\t",
      "http::https://" + a + "/",
      "https::http://" + a + "/",
      "http::ftp://" + a + "/",
      "http::user:pw@" + a + "/",
      "http::127.0.0.1 :" + std::to_string(listener.port) + "/",
      "http::127.0.0.1:" + std::to_string(listener.port) + "x/",
      "http::127.0.0.1:/",
  };
  for (const std::string& address : bad) {
    SCOPED_TRACE(address);
    EXPECT_EQ(OpenReader(address), nullptr);
  }
  // Checked once, after all attempts, so a single connection from any of them fails the test.
  EXPECT_FALSE(listener.Reached());
}

TEST_F(NetHttp, IPv6HostInBrackets) {
  // One connection, on ::1; Address then gives "[::1]:port".
  LoopbackServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nv6"), 1, true);
  // Where ::1 cannot be bound, the test is skipped rather than failed.
  if (!server.Ok()) GTEST_SKIP() << "no IPv6 loopback here";
  auto s = OpenReader("http::" + server.Address() + "/");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ReadAll(*s), "v6");
}

// The wrappers take a network address like any other.
TEST_F(NetHttp, AnEncodingWrapsAFetchedBody) {
  // The length 50 covers the head and the 11 body bytes, which are two UTF-8 lines; the second has
  // no line ending.
  LoopbackServer server(Answer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n"
                                           "\xc3\xa9t\xc3\xa9\r\n\xf0\x9f\x98\x80", 50)));
  ASSERT_TRUE(server.Ok());
  // The utf8:: wrapper takes the http:: address as its inner stream, and the two lines come back
  // as UTF-16.
  auto s = OpenReader("utf8::http::" + server.Address() + "/summer.txt");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReadLine(), u"\u00e9t\u00e9");
  EXPECT_EQ(s->ReadLine(), u"\U0001F600");
  EXPECT_TRUE(s->Eof());
  server.Join();
  // Wrapping does not make an http address writable.
  EXPECT_EQ(OpenWriter("utf8::http::" + server.Address() + "/x"), nullptr);
}
