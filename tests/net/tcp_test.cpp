/*
 * Exercises the tcp:: stream against loopback servers whose scripts run on each accepted socket.
 * It covers lines both ways, end of stream at the peer's close, wrappers over a connection, name
 * lookup, refused, malformed and silent peers, writes to a closed peer and a full backlog.
 * SplitHostPort is checked on its own, and NetTcp lowers the network timeout for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system/net_stream.h"
#include "engine/system/stream.h"
#include "tests/net/loopback_server.h"

using nettest::LoopbackServer;
using nettest::NowMillis;

namespace {

// Every test starts from a short bound, so a fault fails fast instead of
// waiting out the default.
class NetTcp : public ::testing::Test {
 protected:
  // Three seconds; tests that need a tighter bound lower it again in their body.
  void SetUp() override { SetNetTimeout(3000); }
  void TearDown() override { SetNetTimeout(10000); }
};

std::vector<std::u16string> AllLines(TStream& s) {
  std::vector<std::u16string> lines;
  // Reads lines until Eof; the guard of 1000 ends the loop if Eof never turns true, so a faulty
  // stream fails the comparison instead of hanging.
  for (int guard = 0; !s.Eof() && guard < 1000; ++guard) lines.push_back(s.ReadLine());
  return lines;
}

// Serves bytes to whoever connects, then closes.
LoopbackServer::Script Serve(std::string bytes) {
  // bytes is captured by copy because the script runs on the server's connection after Serve has
  // returned.
  return [bytes](int fd) { nettest::SendAll(fd, bytes); };
}

}  // namespace

TEST_F(NetTcp, LineRoundTripBothWaysWhateverTheFlags) {
  std::string heard;
  LoopbackServer server([&heard](int fd) {
    heard = nettest::ReceiveUntil(fd, "\n");
    const std::string line = heard.substr(0, heard.find('\r'));
    nettest::SendAll(fd, "echo: " + line + "\r\nbye\r\n");
  });
  ASSERT_TRUE(server.Ok());

  // Opened for reading only, yet a connection talks both ways.
  auto s = OpenReader("tcp::" + server.Address());
  ASSERT_NE(s, nullptr);
  // WriteLine reports 1 and the server hears "hello\r\n", so a written line ends in CR LF.
  EXPECT_EQ(s->WriteLine(u"hello"), 1);
  EXPECT_EQ(s->ReadLine(), u"echo: hello");
  EXPECT_EQ(AllLines(*s), std::vector<std::u16string>{u"bye"});
  EXPECT_TRUE(s->Eof());
  // Pos counts bytes received, not sent: "echo: hello\r\n" is 13 bytes and "bye\r\n" 5, 18 in all,
  // while the 7 bytes written add nothing.
  EXPECT_EQ(s->Pos(), 18);
  // A connection cannot seek, so Seek gives -1; at the end Read gives 0 while ReadByte throws.
  EXPECT_EQ(s->Seek(0), -1);
  char c;
  EXPECT_EQ(s->Read(&c, 1), 0);
  EXPECT_THROW(s->ReadByte(), TStreamReadException);
  server.Join();
  EXPECT_EQ(heard, "hello\r\n");
}

TEST_F(NetTcp, EofAtThePeersCloseKeepsTheLastLine) {
  const std::string big(20000, 'x');  // more than one receive's worth
  const struct {
    std::string sent;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {u"a", u"b"}},
      {"a\nlast", {u"a", u"last"}},
      {"\n", {u""}},
      {"", {}},
      {big + "\nend", {std::u16string(big.begin(), big.end()), u"end"}},
  };
  // Each case gets a fresh server that sends its bytes and closes: a bare LF ends a line, an
  // unterminated tail is still a line, a lone LF is one empty line, and nothing gives no lines.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.substr(0, 20));
    LoopbackServer server(Serve(c.sent));
    ASSERT_TRUE(server.Ok());
    auto s = OpenReader("tcp::" + server.Address());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(AllLines(*s), c.lines);
    // After the last line Pos equals all the peer sent, e.g. 6 for "a\r\nb\r\n".
    EXPECT_EQ(s->Pos(), static_cast<int64_t>(c.sent.size()));
  }
}

TEST_F(NetTcp, WrappersStackOnAConnectionAndNamesResolve) {
  LoopbackServer server(Serve("h\xC3\xA9\n"), 2);
  ASSERT_TRUE(server.Ok());
  auto text = OpenReader("utf8::tcp::" + server.Address());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->ReadLine(), u"h\u00E9");
  text = nullptr;
  // "localhost" may come first as ::1, where nothing listens: the next
  // address is tried.
  auto named = OpenReader("tcp::localhost:" + std::to_string(server.Port()));
  ASSERT_NE(named, nullptr);
  // Without the utf8:: wrapper each of the two bytes comes back as a character of its own.
  EXPECT_EQ(named->ReadLine(), u"h\xC3\xA9");
}

TEST_F(NetTcp, RefusedPortGivesNullAtOnce) {
  int port = 0;
  const int bound = nettest::BoundSocket(port);  // held, never listening
  ASSERT_GE(bound, 0);
  const int64_t start = NowMillis();
  EXPECT_EQ(OpenReader("tcp::127.0.0.1:" + std::to_string(port)), nullptr);
  // The timeout is 3000 ms, so a null within 2000 ms shows the refusal was reported rather than
  // waited out.
  EXPECT_LT(NowMillis() - start, 2000);
  close(bound);
}

TEST_F(NetTcp, MalformedAddressesGiveNullWithoutConnecting) {
  nettest::Listener listener;
  ASSERT_GE(listener.fd, 0);
  const std::string p = std::to_string(listener.port);
  // Empty or out-of-range ports, signs, spaces and trailing text, unbracketed or malformed IPv6,
  // IPv4 in brackets, odd names and control bytes; the NUL case passes its length so the NUL
  // stays.
  const std::string bad[] = {
      "",
      "127.0.0.1",
      "127.0.0.1:",
      ":" + p,
      "127.0.0.1:0",
      "127.0.0.1:65536",
      "127.0.0.1:999999",
      "127.0.0.1:-1",
      "127.0.0.1:+" + p,
      "127.0.0.1: " + p,
      "127.0.0.1:" + p + "x",
      "127.0.0.1:" + p + "/",
      "127.0.0.1:" + p + ":1",
      "::1:" + p,
      "[::1:" + p,
      "[]:" + p,
      "[::1]",
      "[::1]x:" + p,
      "[127.0.0.1]:" + p,
      "[::g]:" + p,
      "local host:" + p,
      "a/b:" + p,
      std::string("127.0.0.1\0:", 11) + p,
      "127.0.0.1\r\n:" + p,
  };
  for (const std::string& address : bad) {
    SCOPED_TRACE(address);
    EXPECT_EQ(OpenReader("tcp::" + address), nullptr);
  }
  // Every address carries the real listener's port, so any connection made would show here.
  EXPECT_FALSE(listener.Reached());
}

TEST(NetAddress, HostAndPortSplit) {
  const struct {
    std::string text;
    int defaultPort;
    bool ok;
    std::string host;
    int port;
  } cases[] = {
      {"example.org:8080", 0, true, "example.org", 8080},
      {"10.0.0.1:1", 0, true, "10.0.0.1", 1},
      {"[::1]:7000", 0, true, "[::1]", 7000},
      {"[fe80::1%eth0]:65535", 0, true, "[fe80::1%eth0]", 65535},
      {"[::ffff:1.2.3.4]:80", 0, true, "[::ffff:1.2.3.4]", 80},
      {"my_host-2", 80, true, "my_host-2", 80},
      {"[::1]", 80, true, "[::1]", 80},
      {"host:", 80, false, "", 0},
      {"host", 0, false, "", 0},
      {"[::1]:", 80, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string host;
    int port = 0;
    // The host keeps its brackets and any %zone; defaultPort applies only without a colon, and a
    // colon with nothing after it fails even with a default.
    ASSERT_EQ(SplitHostPort(c.text, c.defaultPort, host, port), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
}

TEST_F(NetTcp, SilentPeerTimesOutThenLaterDataStillReads) {
  SetNetTimeout(300);
  LoopbackServer server([](int fd) {
    // Nothing until asked.
    if (nettest::ReceiveUntil(fd, "\n").empty()) return;
    nettest::SendAll(fd, "late\n");
  });
  ASSERT_TRUE(server.Ok());
  auto s = OpenReader("tcp::" + server.Address());
  ASSERT_NE(s, nullptr);
  char c;
  int64_t start = NowMillis();
  EXPECT_EQ(s->Read(&c, 1), 0);
  int64_t took = NowMillis() - start;
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 5000);
  start = NowMillis();
  // Eof also waits out the 300 ms bound and answers true, yet the connection stays usable for the
  // write and read below.
  EXPECT_TRUE(s->Eof());
  took = NowMillis() - start;
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 5000);
  ASSERT_EQ(s->WriteLine(u"go"), 1);
  EXPECT_EQ(s->ReadLine(), u"late");
  EXPECT_TRUE(s->Eof());
}

TEST_F(NetTcp, WritingToAClosedPeerGivesZeroNotASignal) {
  LoopbackServer server([](int) {});  // closes at once
  ASSERT_TRUE(server.Ok());
  auto s = OpenWriter("tcp::" + server.Address());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Eof());  // the peer's close has come
  const std::string block(4096, 'x');
  int64_t last = 1;
  const int64_t start = NowMillis();
  while (last > 0 && NowMillis() - start < 3000) last = s->Write(block.data(), 4096);
  EXPECT_EQ(last, 0);
  s->Close();
  EXPECT_EQ(s->Write(block.data(), 1), 0);
}

// A listener whose queue is full drops new connection requests, which then
// wait out the connect bound. Where the system answers them anyway the test
// has nothing to show and is skipped.
TEST_F(NetTcp, ConnectToAFullBacklogTimesOut) {
  nettest::Listener full(0);
  ASSERT_GE(full.fd, 0);
  SetNetTimeout(300);
  std::vector<std::shared_ptr<TStream>> queued;
  int64_t took = -1;
  // Up to 8 tries; each stream that opens is kept in queued so it goes on filling the queue, and
  // the first failure is timed.
  for (int i = 0; i < 8 && took < 0; ++i) {
    const int64_t start = NowMillis();
    auto s = OpenReader("tcp::" + full.Address());
    if (s) queued.push_back(s);
    else took = NowMillis() - start;
  }
  if (took < 0) GTEST_SKIP() << "the full listener still took connections";
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 5000);
}
