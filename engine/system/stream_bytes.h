// Byte-level helpers shared by the plain streams and their wrappers.
#pragma once

#include <cstdint>

#include "engine/system/stream.h"

namespace stream_bytes {

// A number as N bytes, most significant first when big, else least
// significant first, whatever the host's order; raises like ReadBytes.
template <int N>
uint64_t ReadOrdered(TStream& s, bool big) {
  unsigned char b[N];
  s.ReadBytes(b, N);
  uint64_t v = 0;
  for (int i = 0; i < N; ++i) v = (v << 8) | b[big ? i : N - 1 - i];
  return v;
}

template <int N>
void WriteOrdered(TStream& s, uint64_t v, bool big) {
  unsigned char b[N];
  for (int i = 0; i < N; ++i) {
    b[big ? N - 1 - i : i] = static_cast<unsigned char>(v & 0xFF);
    v >>= 8;
  }
  s.WriteBytes(b, N);
}

// Writes as much as the stream takes; true when all of it went. Never
// raises by itself (the stream's Write may).
inline bool WriteAll(TStream& s, const void* bytes, int64_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const int64_t n = s.Write(p, count);
    if (n <= 0 || n > count) return false;
    p += n;
    count -= n;
  }
  return true;
}

}  // namespace stream_bytes
