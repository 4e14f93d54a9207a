#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/system/http_response.h"
#include "engine/system/net_stream.h"
#include "engine/system/stream.h"
#include "tests/net/loopback_server.h"

using nettest::LoopbackServer;
using nettest::NowMillis;

namespace {

class NetHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNetTimeout(3000);
    SetHttpDeadline(60000);
  }
  void TearDown() override {
    SetNetTimeout(10000);
    SetHttpDeadline(60000);
  }
};

// Reads the request's head, keeps it in *request, answers with reply and closes.
LoopbackServer::Script Answer(std::string reply, std::string* request = nullptr) {
  return [reply, request](int fd) {
    const std::string head = nettest::ReceiveUntil(fd, "\r\n\r\n");
    if (request) *request = head;
    nettest::SendAll(fd, reply);
  };
}

std::string ReadAll(TStream& s) {
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  s.ReadBytes(bytes.data(), s.Size());
  return bytes;
}

}  // namespace

TEST_F(NetHttp, BodyOfContentLengthAndTheRequestSent) {
  std::string request;
  LoopbackServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", &request));
  ASSERT_TRUE(server.Ok());
  auto s = OpenReader("http::" + server.Address() + "/some/doc.txt?x=1#part");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Size(), 11);
  EXPECT_EQ(ReadAll(*s), "hello world");
  EXPECT_TRUE(s->Eof());
  EXPECT_EQ(s->Seek(6), 6);
  EXPECT_EQ(s->ReadLine(), u"world");
  EXPECT_EQ(s->Write("x", 1), 0);  // read-only
  server.Join();
  EXPECT_EQ(request,
            "GET /some/doc.txt?x=1 HTTP/1.1\r\n"
            "Host: " + server.Address() + "\r\n"
            "User-Agent: Quillory\r\n"
            "Accept-Encoding: identity\r\n"
            "Connection: close\r\n"
            "\r\n");
}

TEST_F(NetHttp, PathDefaultsToTheRoot) {
  std::string request;
  LoopbackServer server(Answer("HTTP/1.0 200 OK\r\n\r\n", &request));
  ASSERT_TRUE(server.Ok());
  auto s = OpenReader("http::" + server.Address());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Size(), 0);
  server.Join();
  EXPECT_EQ(request.substr(0, request.find('\r')), "GET / HTTP/1.1");
}

// Each reply is sent whole, then the server closes.
TEST_F(NetHttp, RepliesOverTheLoopback) {
  const std::string big(HTTP_LINE_MAX + 1, 'v');
  const struct {
    const char* what;
    std::string reply;
    std::optional<std::string> body;
  } cases[] = {
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "4;note=first\r\nquil\r\n4\r\nlory\r\nE\r\n in\r\n\r\nchunks.\r\n"
                  "0\r\nExpires: never\r\n\r\n",
       "quillory in\r\n\r\nchunks."},
      {"until close", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of\nit", "all of\nit"},
      {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", std::nullopt},
      {"redirect", "HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1/\r\nContent-Length: 0\r\n\r\n",
       std::nullopt},
      {"closed early", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", std::nullopt},
      {"no last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", std::nullopt},
      {"closed in the head", "HTTP/1.1 200 OK\r\nContent-Le", std::nullopt},
      {"oversized header", "HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\nContent-Length: 0\r\n\r\n",
       std::nullopt},
      {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(HTTP_BODY_MAX + 1) +
                                  "\r\n\r\nabc",
       std::nullopt},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n0\r\n\r\n",
       std::nullopt},
      {"other coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nabc", std::nullopt},
      {"no http", "SSH-2.0-OpenSSH\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(Answer(c.reply));
    ASSERT_TRUE(server.Ok());
    const int64_t start = NowMillis();
    auto s = OpenReader("http::" + server.Address() + "/doc");
    // Decided by what came, never by waiting out the bound.
    EXPECT_LT(NowMillis() - start, 2500);
    if (!c.body) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), *c.body);
  }
}

TEST_F(NetHttp, ServerThatNeverAnswersGivesNullAfterTheTimeout) {
  SetNetTimeout(300);
  LoopbackServer server([](int fd) {
    nettest::ReceiveUntil(fd, "\r\n\r\n");
    nettest::AwaitClose(fd);
  });
  ASSERT_TRUE(server.Ok());
  const int64_t start = NowMillis();
  EXPECT_EQ(OpenReader("http::" + server.Address() + "/"), nullptr);
  const int64_t took = NowMillis() - start;
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 5000);
}

TEST_F(NetHttp, TricklingServerIsCutOffAtTheDeadline) {
  SetNetTimeout(300);
  SetHttpDeadline(700);
  LoopbackServer server([](int fd) {
    nettest::ReceiveUntil(fd, "\r\n\r\n");
    nettest::SendAll(fd, "HTTP/1.1 200 OK\r\n");
    // A byte of header every 50 ms, each well within the timeout, until the
    // client leaves.
    for (int i = 0; i < 200 && nettest::SendAll(fd, "X"); ++i)
      if (nettest::Readable(fd, 50)) break;
  });
  ASSERT_TRUE(server.Ok());
  const int64_t start = NowMillis();
  EXPECT_EQ(OpenReader("http::" + server.Address() + "/"), nullptr);
  const int64_t took = NowMillis() - start;
  EXPECT_GE(took, 650);
  EXPECT_LT(took, 5000);
}

TEST_F(NetHttp, NoRequestGoesOutForWritingOrUnsafeAddresses) {
  nettest::Listener listener;
  ASSERT_GE(listener.fd, 0);
  const std::string a = listener.Address();
  EXPECT_EQ(OpenWriter("http::" + a + "/"), nullptr);
  EXPECT_EQ(OpenUrlStream("http::" + a + "/", true, true), nullptr);
  const std::string bad[] = {
      a + "/a b",
      a + "/a\r\nX-Injected: 1",
      a + "/\x7F",
      a + "/caf\xC3\xA9",
      a + "/\t",
      "127.0.0.1 :" + std::to_string(listener.port) + "/",
      "127.0.0.1:" + std::to_string(listener.port) + "x/",
      "127.0.0.1:/",
      "/path",
      "",
  };
  for (const std::string& address : bad) {
    SCOPED_TRACE(address);
    EXPECT_EQ(OpenReader("http::" + address), nullptr);
  }
  EXPECT_FALSE(listener.Reached());
}

// The wrappers take a network address like any other.
TEST_F(NetHttp, AnEncodingWrapsAFetchedBody) {
  LoopbackServer server(Answer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n"
                                           "\xc3\xa9t\xc3\xa9\r\n\xf0\x9f\x98\x80", 50)));
  ASSERT_TRUE(server.Ok());
  auto s = OpenReader("utf8::http::" + server.Address() + "/summer.txt");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReadLine(), u"\u00e9t\u00e9");
  EXPECT_EQ(s->ReadLine(), u"\U0001F600");
  EXPECT_TRUE(s->Eof());
  server.Join();
  EXPECT_EQ(OpenWriter("utf8::http::" + server.Address() + "/x"), nullptr);
}
