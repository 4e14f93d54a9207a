// The http response reader over arbitrary bytes: it never runs past a cap,
// hands out a body only when it says Ok, and decides the same whatever pieces
// the bytes arrive in (the first input byte chooses the piece size).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/system/http_response.h"
#include "fuzz/fuzz_common.h"

namespace {

class TPieces : public THttpSource {
 public:
  TPieces(const uint8_t* data, size_t size, size_t piece) : _data(data), _size(size), _piece(piece) {}
  int64_t Fetch(void* buffer, int64_t count) override {
    FUZZ_CHECK(count > 0);
    if (_pos == _size) return 0;
    const size_t n = std::min({_piece, static_cast<size_t>(count), _size - _pos});
    std::memcpy(buffer, _data + _pos, n);
    _pos += n;
    return static_cast<int64_t>(n);
  }

 private:
  const uint8_t* _data;
  size_t _size;
  size_t _piece;
  size_t _pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  ++data;
  --size;

  TPieces whole(data, size, size + 1);
  std::string wholeBody = "stale";
  const THttpResult wholeResult = ReadHttpResponse(whole, wholeBody);

  TPieces pieces(data, size, piece);
  std::string piecesBody = "stale";
  const THttpResult piecesResult = ReadHttpResponse(pieces, piecesBody);

  FUZZ_CHECK(wholeResult == piecesResult);
  FUZZ_CHECK(wholeBody == piecesBody);
  if (wholeResult != THttpResult::Ok) FUZZ_CHECK(wholeBody.empty());
  FUZZ_CHECK(static_cast<int64_t>(wholeBody.size()) <= HTTP_BODY_MAX);
  FUZZ_CHECK(wholeBody.size() <= size);
  return 0;
}
