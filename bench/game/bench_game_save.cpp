// The frame in which a pair is found and the game saved, beside ordinary
// frames. The real loop (GameFrame + Flip 0) on a hand-moved clock, the game
// kept in a per-user folder of the bench's own as the program keeps it: the
// pair's second click is read in the first measured frame, and the frame
// after it hands the game to the writer, whose write and sync to disk happen
// beside the frames. Those two frames are measured together against two
// ordinary frames, alternating; the verdict is the median of the per-round
// ratios, at most 1.10.
//
//   bench_game_save
#include <GL/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/game/game_bench.h"
#include "engine/graphics/display.h"
#include "engine/system/clock.h"
#include "game/rules/rules.h"
#include "game/shell/game_keeper.h"
#include "game/shell/game_loop.h"
#include "game/shell/game_state.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStart = 5000000;
constexpr int kFrameMs = 16;
constexpr int kRounds = 7;
constexpr int kPairsPerRound = 4;
constexpr double kLimit = 1.10;

using bench::Ms;
using bench::PairOf;

// One frame as the loop runs it; the bonuses stay away.
bool Frame(TManualClock& clock) {
  clock.Advance(kFrameMs);
  game.idleSince = clock.Now();
  if (!GameFrame()) return false;
  Flip(0);
  return true;
}

// Two frames, timed to the end of their drawing.
double TwoFrames(TManualClock& clock) {
  const auto start = Clock::now();
  const bool ok = Frame(clock) && Frame(clock);
  glFinish();
  return ok ? Ms(Clock::now() - start) : -1;
}

void Click(MySquare s) { bench::ClickAt(bench::SquareCentreX(s.x), bench::SquareCentreY(s.y)); }

// Frames until the writer is done and the no-longer-fresh selection faded:
// what is measured next starts from a quiet loop.
bool Settle(TManualClock& clock) {
  for (int i = 0; i < 20; ++i)
    if (!Frame(clock)) return false;
  return true;
}

}  // namespace

int main() {
  char folder[] = "/tmp/quillory-bench-save-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("bench_game_save: mkdtemp");
    return 1;
  }
  setenv("XDG_DATA_HOME", folder, 1);
  TManualClock clock(kStart);
  SeedRandom(424242);
  if (!bench::OpenGameWindow("bench_game_save") || !bench::LoadGame("bench_game_save")) return 1;
  StartGameKeeping();
  game.level = 1;
  EnterGame();
  game.bonusAllowed = 0;

  int number = 1;
  // The pair's frames: the first square selected beforehand, the second
  // clicked for the first measured frame.
  const auto pairFrames = [&]() -> double {
    const auto [a, b] = PairOf(number++);
    Click(a);
    if (!Frame(clock) || !Settle(clock)) return -1;
    Click(b);
    return TwoFrames(clock);
  };

  // Warm-up: every texture made, the writer's thread started.
  if (!Settle(clock) || pairFrames() < 0 || !Settle(clock) || TwoFrames(clock) < 0) {
    std::fprintf(stderr, "bench_game_save: the game ended during the warm-up\n");
    return 1;
  }

  std::vector<double> ratios;
  double savedMs = 0, ordinaryMs = 0;
  for (int r = 0; r < kRounds; ++r) {
    double s = 0, o = 0;
    for (int p = 0; p < kPairsPerRound; ++p) {
      const int before = game.score;
      const double pair = pairFrames();
      if (!Settle(clock)) break;
      const double plain = TwoFrames(clock);
      if (pair < 0 || plain < 0 || game.score != before + 2 || !Settle(clock)) {
        std::fprintf(stderr, "bench_game_save: a pair was not found as planned\n");
        return 1;
      }
      s += pair;
      o += plain;
    }
    savedMs += s;
    ordinaryMs += o;
    ratios.push_back(s / o);
  }
  std::sort(ratios.begin(), ratios.end());
  const double ratio = ratios[kRounds / 2];

  // The writes themselves, timed apart: what the frames no longer wait for.
  const auto start = Clock::now();
  constexpr int kWrites = 20;
  for (int i = 0; i < kWrites; ++i) {
    if (!WriteSavedGame(CaptureGame())) {
      std::perror("bench_game_save: writing the game");
      return 1;
    }
  }
  const double writeMs = Ms(Clock::now() - start) / kWrites;
  FinishSaving();

  const int pairs = kRounds * kPairsPerRound;
  std::printf("pair and save: %d pairs, %.3f ms for the pair's frame and the saving frame after it\n", pairs,
              savedMs / pairs);
  std::printf("ordinary:      %.3f ms for two frames\n", ordinaryMs / pairs);
  std::printf("the write itself: %.3f ms (a temporary file, synced, renamed, the folder synced), on the writer's thread\n",
              writeMs);
  std::printf("ratio: %.3f (median of %d rounds, %.3f to %.3f; limit %.2f) %s\n", ratio, kRounds, ratios.front(),
              ratios.back(), kLimit, ratio <= kLimit ? "PASS" : "MISS");
  EndDisplay();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
