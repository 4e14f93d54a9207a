// A game in progress kept between runs in "saved-game.dat", beside the scores
// file in the per-user game folder.
//
// The file is one object record (TStream::WriteObject) of the type
// "QuilloryDemoGame": the version, level, score, mistakes, marksLeft,
// timeLeft, numbersShownUsed and pairBonusCount as 4-byte little-endian ints,
// the 64 board entries a byte each, the number of marks as an int, then each
// mark's column and row a byte each. Nothing may follow the record.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/shell/game_state.h"

// A game in progress as it is kept between runs: no passing state (a
// selection, a reveal, a bonus on the board, a message).
struct TSavedGame {
  int level = 1;
  int score = 0;
  int mistakes = 0;
  int marksLeft = 20;
  int timeLeft = 1200;       // seconds
  int numbersShownUsed = 0;  // 0 or 1
  int pairBonusCount = 0;    // Pair bonuses come up at most 7 times a run
  std::array<int, BOARD_SQUARES> board{};  // index column + 8 * row; 0 a found pair, 1-32 hidden
  std::vector<std::pair<int, int>> marks;  // marked squares (column, row), in the order made
  bool operator==(const TSavedGame&) const = default;
};

constexpr int SAVED_GAME_VERSION = 1;

// "<per-user game folder>saved-game.dat"; empty without a per-user folder.
std::string SavedGameFilePath();

// The file's bytes (see the top of this header).
std::string EncodeSavedGame(const TSavedGame& saved);

// "" when the game could be played on, else what is wrong (short, for a line
// on stderr).
std::string CheckSavedGame(const TSavedGame& saved);

// The bytes read back and checked; nullopt with *problem set ("empty", "cut
// short", "not a saved game", "of a future version (N)", "bytes after the
// game", or CheckSavedGame's text).
std::optional<TSavedGame> DecodeSavedGame(std::string_view bytes, std::string* problem);

// The saved game, if there is one that can be played on. No file: nullopt,
// silently. A file that cannot be read or resumed is set aside in its folder
// as "saved-game.dat.bad" (or ".1.bad", ".2.bad", ... the first free name;
// nothing is overwritten or deleted) with one line on stderr. Anything but a
// regular file at the path is only reported. Never throws.
std::optional<TSavedGame> LoadSavedGame();

// Writes the file whole or not at all (ReplaceFileContents), making the
// per-user game folder when it is missing; false with errno set when it
// cannot.
bool WriteSavedGame(const TSavedGame& saved);

// Removes the file once its game has ended; true when nothing is there
// afterwards.
bool RemoveSavedGame();
