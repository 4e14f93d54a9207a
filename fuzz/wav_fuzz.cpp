// The RIFF WAVE sample loader over arbitrary bytes in memory.
#include "fuzz/sample_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TAudioSampleLoaderWAV loader;
  fuzz::CheckSampleLoader(loader, data, size);
  return 0;
}
