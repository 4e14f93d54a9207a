// The settings text over arbitrary bytes: the same problem whatever settings
// reading starts from, a problem that fits on one line of stderr, settings
// that are written back and read again unchanged, and lines after the game's
// own text read as they would on their own.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "game/controls/settings.h"

namespace {

// The problem of text read after n more lines: its line number moved on by n.
std::string Shifted(const std::string& problem, size_t n) {
  if (problem.empty()) return problem;
  const size_t colon = problem.find(':');
  return "line " + std::to_string(std::stoul(problem.substr(5, colon - 5)) + n) + problem.substr(colon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TSettings fromOn;
  TSettings fromOff{false, false, false};
  const std::string problem = ParseSettings(text, fromOn);
  FUZZ_CHECK(ParseSettings(text, fromOff) == problem);
  if (!problem.empty()) {
    FUZZ_CHECK(problem.rfind("line ", 0) == 0 && problem.find(": ") != std::string::npos);
    FUZZ_CHECK(problem.size() <= 120);
    // Tabs may stand inside a quoted line; nothing else that moves the cursor.
    for (unsigned char c : problem) FUZZ_CHECK((c >= 0x20 && c != 0x7F) || c == '\t');
  }

  for (const TSettings& s : {fromOn, fromOff}) {
    TSettings back{!s.music, !s.effects, !s.fullScreen};
    FUZZ_CHECK(ParseSettings(FormatSettings(s), back).empty());
    FUZZ_CHECK(back == s);
  }

  // A byte order mark counts only at the very start of the file.
  if (std::string_view(text).substr(0, 3) != "\xEF\xBB\xBF") {
    const TSettings start{true, false, true};
    const std::string head = FormatSettings(start);
    TSettings joined;
    TSettings alone = start;
    const std::string joinedProblem = ParseSettings(head + text, joined);
    FUZZ_CHECK(joinedProblem == Shifted(ParseSettings(text, alone), 4));
    FUZZ_CHECK(joined == alone);
  }
  return 0;
}
