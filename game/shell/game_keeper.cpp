#include "game/shell/game_keeper.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/system/clock.h"
#include "game/rules/rules.h"

namespace {

// Writes and removals of the saved game, one at a time, on a thread of its
// own: a sync to disk takes from a millisecond to far longer, and the frame
// must not wait for it. Only the newest request waiting counts.
class TSaveWriter {
 public:
  // nullopt removes the file.
  void Post(std::optional<TSavedGame> saved) {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = std::move(saved);
    waiting_ = true;
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }
  // Returns once nothing is waiting or being written; the thread then ends.
  void Finish() {
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return !waiting_ && !busy_; });
      stop_ = true;
      wake_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return waiting_ || stop_; });
      if (!waiting_) return;
      std::optional<TSavedGame> job = std::move(job_);
      waiting_ = false;
      busy_ = true;
      hold.unlock();
      Carry(job);
      hold.lock();
      busy_ = false;
      wake_.notify_all();
    }
  }
  static void Carry(const std::optional<TSavedGame>& job) {
    const bool done = job ? WriteSavedGame(*job) : RemoveSavedGame();
    if (!done) {
      const int err = errno;
      std::fprintf(stderr, "quillory: the game in progress could not be %s %s: %s\n",
                   job ? "kept in" : "removed from", SavedGameFilePath().c_str(), std::strerror(err));
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<TSavedGame> job_;
  bool waiting_ = false, busy_ = false, stop_ = false;
  std::thread worker_;
};

// Never destroyed: nothing may be left to write when the program ends
// (FinishSaving), and a writer outliving the streams it writes through
// would be worse than one never torn down.
TSaveWriter& Writer() {
  static auto* writer = new TSaveWriter;
  return *writer;
}

struct Keeper {
  bool enabled = false;
  std::optional<TSavedGame> waiting;  // found at start, not yet ended
  std::optional<TSavedGame> written;  // the last game handed to the writer
  bool wasPaused = false;
  bool ended = false;  // lost or left: nothing more is kept of this game
};

Keeper keeper;

// Whether two kept games differ in more than the clock: the time left alone
// changes every second and is not worth a write.
bool SameButTime(TSavedGame a, const TSavedGame& b) {
  a.timeLeft = b.timeLeft;
  return a == b;
}

void Write(const TSavedGame& saved) {
  keeper.written = saved;
  Writer().Post(saved);
}

}  // namespace

// The counts a kept game holds, each beside its field of the live game.
constexpr std::pair<int TSavedGame::*, int GameState::*> kCounts[] = {
    {&TSavedGame::level, &GameState::level},
    {&TSavedGame::score, &GameState::score},
    {&TSavedGame::mistakes, &GameState::mistakes},
    {&TSavedGame::marksLeft, &GameState::marksLeft},
    {&TSavedGame::timeLeft, &GameState::timeLeft},
    {&TSavedGame::numbersShownUsed, &GameState::numbersShownUsed},
    {&TSavedGame::pairBonusCount, &GameState::pairBonusCount},
};

TSavedGame CaptureGame() {
  TSavedGame saved;
  for (const auto& [kept, live] : kCounts) saved.*kept = game.*live;
  saved.board = game.board;
  for (const auto& m : game.marksList) saved.marks.emplace_back(m->x, m->y);
  return saved;
}

void RestoreGame(const TSavedGame& saved) {
  for (const auto& [kept, live] : kCounts) game.*live = saved.*kept;
  game.board = saved.board;
  // The hidden squares as play leaves them: every square in board order,
  // less the found pairs and the marked squares.
  MyMarks::DestroyEach();
  MyCoordPair::DestroyEach();
  RebuildHiddenSquares();
  for (int i = 0; i < BOARD_SQUARES; ++i) {
    if (game.board[i] == 0) UnhideSquare(i % BOARD_SIZE, i / BOARD_SIZE);
  }
  for (const auto& [x, y] : saved.marks) {
    auto mark = MyMarks::New();
    mark->x = x;
    mark->y = y;
    UnhideSquare(x, y);
  }
  // No bonus the moment play goes on: the first one comes after the usual wait.
  game.idleSince = ClockMillis();
}

const std::optional<TSavedGame>& WaitingGame() { return keeper.waiting; }

void StartGameKeeping() {
  keeper = Keeper{};
  keeper.enabled = true;
  keeper.waiting = LoadSavedGame();
}

void StartKeeping() {
  keeper.written = keeper.waiting;  // a resumed game is on disk as it starts
  keeper.wasPaused = game.paused == 1;
  keeper.ended = false;
  if (!keeper.written) {
    // A new game is written at its first change, not before.
    keeper.written = CaptureGame();
  }
}

void KeepGameFrame() {
  if (!keeper.enabled || keeper.ended) return;
  if (game.gameOver == 1 || game.timeOut == 1) {
    ForgetGame();
    return;
  }
  const bool pauseBegan = game.paused == 1 && !keeper.wasPaused;
  keeper.wasPaused = game.paused == 1;
  // Once the time bonus counts, the write of the cleared board stands:
  // resumed, that board ends the level again and counts the same bonus.
  if (game.countdownRunning == 1 || game.showDemoEnd == 1) return;
  TSavedGame now = CaptureGame();
  if (pauseBegan || !keeper.written || !SameButTime(now, *keeper.written)) Write(now);
}

void ForgetGame() {
  if (!keeper.enabled) return;
  keeper.ended = true;
  keeper.waiting.reset();
  keeper.written.reset();
  Writer().Post(std::nullopt);
}

void KeepGameAtClose() {
  if (!keeper.enabled) return;
  if (keeper.ended || game.gameOver == 1 || game.timeOut == 1) {
    if (!keeper.ended) ForgetGame();
    FinishSaving();
    return;
  }
  if (game.levelCleared == 1 || game.showDemoEnd == 1) {
    // What the time bonus still had to count, all at once, and the board the
    // demo's ending screen leads to.
    game.score += std::max(game.timeLeft, 0);
    ResetPlay();
  }
  Write(CaptureGame());
  keeper.ended = true;
  FinishSaving();
}

void FinishSaving() { Writer().Finish(); }
