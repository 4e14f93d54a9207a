// The http and https addresses over arbitrary text (the first input byte
// picks the scheme): a URL HttpUrl makes carries its scheme, no blank,
// control, byte past ASCII or fragment, and libcurl's own reading of it, when
// it takes it, finds no user and the same host, zone and port, so the server
// reached is the one the address was checked for.
#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/system/net_stream.h"
#include "fuzz/fuzz_common.h"

namespace {

std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return "";
  std::string kept = text;
  curl_free(text);
  return kept;
}

// Whether two spellings name the same host: the same text, the same IPv4
// address in another numeric form, or the same IPv6 address (brackets kept).
bool SameHost(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (a.size() >= 2 && a.front() == '[' && b.size() >= 2 && b.front() == '[') {
    in6_addr x, y;
    return inet_pton(AF_INET6, a.substr(1, a.size() - 2).c_str(), &x) == 1 &&
           inet_pton(AF_INET6, b.substr(1, b.size() - 2).c_str(), &y) == 1 &&
           std::memcmp(&x, &y, sizeof x) == 0;
  }
  in_addr x, y;
  return inet_aton(a.c_str(), &x) != 0 && inet_aton(b.c_str(), &y) != 0 && x.s_addr == y.s_addr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string scheme = data[0] & 1 ? "https" : "http";
  const std::string url = HttpUrl(scheme, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  if (url.empty()) return 0;

  FUZZ_CHECK(url.compare(0, scheme.size() + 3, scheme + "://") == 0);
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u > 0x20 && u < 0x7F && c != '#');
  }
  // The host and port written, the port always last, and the zone without its "%25".
  const size_t start = scheme.size() + 3;
  const std::string authority = url.substr(start, url.find('/', start) - start);
  const size_t colon = authority.rfind(':');
  FUZZ_CHECK(colon != std::string::npos);
  std::string host = authority.substr(0, colon), zone;
  const std::string port = authority.substr(colon + 1);
  const size_t percent = host.find('%');
  if (percent != std::string::npos) {
    FUZZ_CHECK(host.compare(percent, 3, "%25") == 0 && host.back() == ']');
    zone = host.substr(percent + 3, host.size() - percent - 4);
    host = host.substr(0, percent) + "]";
  }

  CURLU* parsed = curl_url();
  FUZZ_CHECK(parsed);
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* user = nullptr;
    FUZZ_CHECK(curl_url_get(parsed, CURLUPART_USER, &user, 0) == CURLUE_NO_USER);
    FUZZ_CHECK(Part(parsed, CURLUPART_SCHEME) == scheme);
    FUZZ_CHECK(Part(parsed, CURLUPART_PORT) == port);
    FUZZ_CHECK(Part(parsed, CURLUPART_ZONEID) == zone);
    FUZZ_CHECK(SameHost(host, Part(parsed, CURLUPART_HOST)));
  }
  curl_url_cleanup(parsed);
  return 0;
}
