// The saved game's reader over arbitrary file bytes. A game that decodes must
// be one that can be played on, and must be written back as the very bytes it
// came from; a refusal says why in a short line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "game/shell/saved_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<TSavedGame> saved = DecodeSavedGame(bytes, &problem);
  if (!saved) {
    FUZZ_CHECK(!problem.empty() && problem.size() <= 80);
    for (unsigned char c : problem) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
    return 0;
  }
  FUZZ_CHECK(problem.empty());
  FUZZ_CHECK(CheckSavedGame(*saved).empty());
  const std::string again = EncodeSavedGame(*saved);
  FUZZ_CHECK(again == bytes);
  FUZZ_CHECK(DecodeSavedGame(again, &problem) == saved);
  return 0;
}
