// What the sample harnesses check on every sample a loader returns, and the
// one harness body both sample loaders share.
#pragma once

#include <cstring>
#include <string>

#include "engine/audio/audio_sample.h"
#include "fuzz/fuzz_common.h"

namespace fuzz {

inline void CheckSample(const TAudioSample& s) {
  const int bpf = BytesPerFrame(s.format);
  FUZZ_CHECK(bpf > 0);
  FUZZ_CHECK(s.length >= 1 && s.hertz >= 1 && s.hertz <= 1000000);
  FUZZ_CHECK(int64_t{s.capacity} == int64_t{s.length} * bpf);
  FUZZ_CHECK(s.capacity <= AUDIO_SAMPLE_MAX_BYTES);
  unsigned sum = 0;
  for (int i = 0; i < s.capacity; ++i) sum += s.samples[i];
  volatile unsigned sink = sum;
  (void)sink;
}

// A stream error is how a loader reports data it cannot read; anything else
// escaping it, or a sample that does not hold its own frames, is a fault. The
// same bytes behind other data, the stream standing at their start, give the
// same sample.
inline std::shared_ptr<TAudioSample> LoadSampleAt(TAudioSampleLoader& loader, const std::string& lead,
                                                  const uint8_t* data, size_t size) {
  TMemoryStream stream(lead + std::string(reinterpret_cast<const char*>(data), size));
  stream.Seek(static_cast<int64_t>(lead.size()));
  try {
    return loader.LoadAudioSample(stream);
  } catch (const TStreamException&) {
    return nullptr;
  }
}

inline void CheckSampleLoader(TAudioSampleLoader& loader, const uint8_t* data, size_t size) {
  const auto sample = LoadSampleAt(loader, "", data, size);
  const auto behind = LoadSampleAt(loader, "RIFFOggS", data, size);
  FUZZ_CHECK(!sample == !behind);
  if (!sample) return;
  CheckSample(*sample);
  FUZZ_CHECK(behind->length == sample->length && behind->hertz == sample->hertz &&
             behind->format == sample->format);
  FUZZ_CHECK(std::memcmp(behind->samples, sample->samples, static_cast<size_t>(sample->capacity)) == 0);
}

}  // namespace fuzz
