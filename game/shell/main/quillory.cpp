// The quillory executable: reads the command line, makes its own folder (the
// program folder with the pictures, sounds and fonts) current, and starts.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/system/files.h"
#include "engine/system/system_driver.h"
#include "game/shell/startup.h"

namespace {

// Printed to stdout for --help, and to stderr after the error line for a bad option.
const char* const USAGE =
    "Usage: quillory [--window] [--seed N]\n"
    "Quillory demo, a memory puzzle game.\n"
    "\n"
    "  --window   play in a 1024 x 768 window this time, whatever F11 chose\n"
    "  --seed N   deal every board from the number N instead of the clock\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Keys during play: the mouse, or the arrow keys to move from square to square,\n"
    "Return to uncover (left button) and M to mark (right button); Space shows every\n"
    "number once per level, P pauses (so does leaving the window), Esc asks to quit.\n"
    "At any time: F11 or Alt+Return switches between full screen and a window,\n"
    "F2 turns the music off and on, F3 the sound effects. These three choices are\n"
    "kept in $XDG_CONFIG_HOME/Velmarch/Quillory demo/settings.ini.\n"
    "A game in progress is kept when the program ends; Return on the title screen\n"
    "resumes it at the next start.\n";

// Fails on null or empty text; "42" gives 42 and "-7" gives -7, while "42x" fails because end
// stops at 'x'.
bool ParseSeed(const char* text, int& seed) {
  if (!text || !*text) return false;
  // strtol signals overflow only through errno, so it is cleared first.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Where long is wider than int, 3000000000 passes strtol yet exceeds INT_MAX, so both bounds are
  // checked.
  if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  seed = static_cast<int>(value);
  return true;
}

// Status 2 marks misuse of the command line; 1 is kept for a program folder that cannot be
// entered.
int Usage(const std::string& error) {
  std::fprintf(stderr, "quillory: %s\n%s", error.c_str(), USAGE);
  return 2;
}

}  // namespace

// --help and --version exit at once wherever they appear; the first bad option exits with 2 before
// the folder is entered.
int main(int argc, char** argv) {
  TStartOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("Quillory demo %s\n", QUILLORY_VERSION);
      return 0;
    }
    if (arg == "--window") {
      options.window = true;
    } else if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
      // "--seed N" takes the next argument and skips past it, or null when none is left;
      // "--seed=N" takes what follows the 7 characters of "--seed=".
      const char* value = arg == "--seed" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 7;
      int seed = 0;
      if (!ParseSeed(value, seed)) return Usage("--seed needs a whole number");
      options.seed = seed;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  // The pictures, sounds and fonts lie beside the executable, wherever it
  // was started from.
  if (EnterFolder(ProgramFolder()) != 1) {
    std::fprintf(stderr, "quillory: cannot enter the program folder %s\n", ProgramFolder().c_str());
    return 1;
  }
  // Logging out or Ctrl+C end the program as Esc on the title screen does.
  CatchCloseSignals();
  // StartUp's result becomes the exit status.
  return StartUp(options);
}
