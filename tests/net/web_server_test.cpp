// http:: and https:: against a real web server on the loopback: nginx with
// certificates of the test's own making, trusted through SSL_CERT_FILE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/system/net_stream.h"
#include "engine/system/stream.h"
#include "tests/net/web_server.h"

using nettest::ReadAll;

namespace {

// The files served, the certificates and the running server, shared by the suite.
struct TSite {
  // Declared before nginx, so it is destroyed after it: the server stops before its folder is
  // removed.
  nettest::TempFolder folder;
  // Empty when the server is up; otherwise each test fails in SetUp with this text.
  std::string failure;  // why the server is not up
  int http = -1, https = -1, misnamed = -1;
  std::unique_ptr<nettest::Nginx> nginx;
  // The bytes written as big.bin, kept to compare with what is read.
  std::string big;
  std::string Path(const std::string& name) const { return folder.path + "/" + name; }
};
TSite* site = nullptr;

// Written into every server: the files, a failing page and a chain of redirects.
std::string SiteConfig(const TSite& s) {
  // Each server serves files from the site folder and shares these locations; /broken answers 500.
  std::string c = "root " + s.Path("site") + ";\nlocation = /broken { return 500; }\n";
  c += "location = /hop1 { return 302 /one.bin; }\n";
  // hopN redirects to hopN-1 and hop1 to /one.bin, so hopN takes N redirects to reach the file:
  // hop5 five, hop6 six.
  for (int i = 2; i <= 6; ++i)
    c += "location = /hop" + std::to_string(i) + " { return 302 /hop" + std::to_string(i - 1) + "; }\n";
  return c;
}

std::string ServerConfig(const TSite& s) {
  const std::string http = std::to_string(s.http), https = std::to_string(s.https),
                    misnamed = std::to_string(s.misnamed);
  const std::string include = "include " + s.Path("site.conf") + ";\n";
  const auto certificate = [&s](const std::string& name) {
    return "ssl_certificate " + s.Path(name + ".crt") + ";\n" +
           "ssl_certificate_key " + s.Path(name + ".key") + ";\n";
  };
  return nettest::NginxConfig(s.folder.path) +
         "server {\nlisten 127.0.0.1:" + http + ";\n" + include +
         "location = /to-https { return 301 https://127.0.0.1:" + https + "/one.bin; }\n}\n"
         "server {\nlisten 127.0.0.1:" + https + " ssl;\n" + certificate("good") + include +
         "location = /to-http { return 301 http://127.0.0.1:" + http + "/one.bin; }\n}\n"
         "server {\nlisten 127.0.0.1:" + misnamed + " ssl;\nlisten 127.0.0.2:" + misnamed + " ssl;\n" +
         certificate("misnamed") + include + "}\n}\n";
}

// Makes the certificates, files and configuration, then starts nginx; gives an empty string when
// it is up, else the reason.
std::string StartSite(TSite& s) {
  if (s.folder.path.empty()) return "no temporary folder could be made";
  if (!nettest::MakeCertificate(s.folder.path, "good", "127.0.0.1") ||
      !nettest::MakeCertificate(s.folder.path, "misnamed", "127.0.0.2"))
    return "openssl made no certificate (scripts/setup.sh installs openssl): " +
           nettest::ReadFile(s.Path("openssl.log"));
  // Not round, and no byte pattern a shifted copy would repeat.
  s.big.resize((size_t{4} << 20) + 3);
  uint32_t x = 12345;
  // A fixed seed gives the same 4 MiB + 3 bytes on every run; each byte is the top of the 32-bit
  // state, which wraps on overflow.
  for (char& c : s.big) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  std::filesystem::create_directory(s.Path("site"));
  // Both self-signed certificates in one bundle, so with SSL_CERT_FILE naming it either server can
  // be verified.
  const std::string trust = nettest::ReadFile(s.Path("good.crt")) + nettest::ReadFile(s.Path("misnamed.crt"));
  if (!nettest::WriteFile(s.Path("trust.pem"), trust) || !nettest::WriteFile(s.Path("site/empty.bin"), "") ||
      !nettest::WriteFile(s.Path("site/one.bin"), "Q") || !nettest::WriteFile(s.Path("site/big.bin"), s.big) ||
      !nettest::WriteFile(s.Path("site.conf"), SiteConfig(s)))
    return "the site's files could not be written";
  // A port found free may be taken before nginx binds it: then again with others.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Stops the previous attempt's nginx before new ports are chosen.
    s.nginx.reset();
    s.http = nettest::FreePort();
    s.https = nettest::FreePort();
    s.misnamed = nettest::FreePort();
    if (!nettest::WriteFile(s.Path("nginx.conf"), ServerConfig(s))) return "nginx.conf could not be written";
    // Waits until all three ports take connections; Ok is false if nginx exits first.
    s.nginx = std::make_unique<nettest::Nginx>(s.folder.path, std::vector<int>{s.http, s.https, s.misnamed});
    if (s.nginx->Ok()) return "";
  }
  // After three attempts the last one's output goes into the message.
  return "nginx did not start (scripts/setup.sh installs nginx-light): " + s.nginx->Log();
}

class NetWebServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site = new TSite;
    // The reason is kept rather than asserted here, so each test reports it from SetUp.
    site->failure = StartSite(*site);
  }
  static void TearDownTestSuite() {
    delete site;
    site = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(site->failure.empty()) << site->failure;
    // optional tells an unset variable from a set one, so TearDown can restore either.
    if (const char* was = getenv("SSL_CERT_FILE")) _bundle = was;
    // A proxy named in the environment must not take loopback requests.
    setenv("no_proxy", "*", 1);
    // Trust only the test's two certificates; the certificate test changes this per case.
    setenv("SSL_CERT_FILE", site->Path("trust.pem").c_str(), 1);
    SetNetTimeout(3000);
    SetHttpDeadline(20000);
  }
  void TearDown() override {
    if (_bundle) setenv("SSL_CERT_FILE", _bundle->c_str(), 1);
    else unsetenv("SSL_CERT_FILE");
    SetNetTimeout(10000);
    SetHttpDeadline(60000);
    // Only the body-cap test changes this, but it is put back after every test.
    SetHttpBodyMax(HTTP_BODY_MAX);
  }

  // "scheme::127.0.0.1:port/path" on the server of that scheme.
  static std::string At(const std::string& scheme, const std::string& path) {
    // Only "https" picks the HTTPS port; any other scheme gets the plain HTTP one.
    return scheme + "::127.0.0.1:" + std::to_string(scheme == "https" ? site->https : site->http) + path;
  }

 private:
  std::optional<std::string> _bundle;
};

}  // namespace

TEST_F(NetWebServer, BodiesArriveByteForByte) {
  const std::string https = "127.0.0.1:" + std::to_string(site->https);
  const struct {
    std::string address;
    std::string body;
  } cases[] = {
      {At("http", "/empty.bin"), ""},
      {At("http", "/one.bin"), "Q"},
      {At("http", "/big.bin"), site->big},
      {At("https", "/empty.bin"), ""},
      {At("https", "/one.bin"), "Q"},
      {At("https", "/big.bin"), site->big},
      {"https::https://" + https + "/one.bin", "Q"},
      {"http::localhost:" + std::to_string(site->http) + "/one.bin", "Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto s = OpenReader(c.address);
    ASSERT_NE(s, nullptr);
    // Size is known before any read and matches the body, 0 included.
    EXPECT_EQ(s->Size(), static_cast<int64_t>(c.body.size()));
    EXPECT_TRUE(ReadAll(*s) == c.body);  // not printed: megabytes
  }
}

TEST_F(NetWebServer, FailedStatusesGiveNoStream) {
  for (const char* scheme : {"http", "https"}) {
    for (const char* path : {"/missing.bin", "/broken"}) {
      SCOPED_TRACE(std::string(scheme) + path);
      // A 404 for the missing file and the 500 from /broken both give null.
      EXPECT_EQ(OpenReader(At(scheme, path)), nullptr);
    }
  }
}

TEST_F(NetWebServer, RedirectsUpToFiveNeverDownToHttp) {
  const struct {
    std::string address;
    bool ok;
  } cases[] = {
      {At("http", "/hop1"), true},
      {At("http", "/to-https"), true},
      {At("https", "/to-http"), false},
      {At("https", "/hop5"), true},
      {At("https", "/hop6"), false},
      {At("http", "/hop6"), false},
  };
  // HTTP to HTTPS is followed, HTTPS to HTTP is not; five hops are followed and six refused on
  // either scheme.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto s = OpenReader(c.address);
    EXPECT_EQ(s != nullptr, c.ok);
    if (s) {
      EXPECT_EQ(ReadAll(*s), "Q");
    }
  }
}

TEST_F(NetWebServer, CertificatesThatFailGiveNoStream) {
  const std::string misnamed = std::to_string(site->misnamed), good = std::to_string(site->https);
  const struct {
    const char* what;
    std::optional<std::string> bundle;  // nullopt: SSL_CERT_FILE unset
    std::string address;
    bool ok;
  } cases[] = {
      {"trusted, for its own address", site->Path("trust.pem"), "127.0.0.2:" + misnamed, true},
      {"trusted, for another address", site->Path("trust.pem"), "127.0.0.1:" + misnamed, false},
      {"the system's store", std::nullopt, "127.0.0.1:" + good, false},
      {"another bundle", site->Path("misnamed.crt"), "127.0.0.1:" + good, false},
      {"a bundle of its own", site->Path("good.crt"), "127.0.0.1:" + good, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Overrides the bundle SetUp chose; TearDown restores the one from before the test.
    if (c.bundle) setenv("SSL_CERT_FILE", c.bundle->c_str(), 1);
    else unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(OpenReader("https::" + c.address + "/one.bin") != nullptr, c.ok);
  }
}

TEST_F(NetWebServer, BodyOverTheCapGivesNoStream) {
  const int64_t size = static_cast<int64_t>(site->big.size());
  for (const char* scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    SetHttpBodyMax(size);
    EXPECT_NE(OpenReader(At(scheme, "/big.bin")), nullptr);
    // The cap is inclusive: a cap of big.bin's 4194307 bytes passes, one byte less gives null.
    SetHttpBodyMax(size - 1);
    EXPECT_EQ(OpenReader(At(scheme, "/big.bin")), nullptr);
  }
}
