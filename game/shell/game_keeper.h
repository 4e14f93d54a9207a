// Keeping the game in progress between runs: what of the live game is kept,
// when it is written, and a kept game put back in play. The writing happens
// beside the frames, on a thread of its own, so a save never shows in one;
// a close waits for it.
#pragma once

#include <optional>

#include "game/shell/saved_game.h"

// The live game as it is kept.
TSavedGame CaptureGame();
// After BeginGame: the kept game's board, marks and counts in play, without
// any passing state (no selection, reveal, bonus or message).
void RestoreGame(const TSavedGame& saved);

// At the program's start: games are kept from now on (only the program keeps
// them, not whoever else runs the loops), and the saved game is looked for.
void StartGameKeeping();
// The saved game found at start (LoadSavedGame), until it ends.
const std::optional<TSavedGame>& WaitingGame();

// A game begins: from now on its changes are kept (the kept game being
// resumed, or a new one, which is written at its first change).
void StartKeeping();
// Once per game frame, after the rules: writes the game when a pair was
// found, a bonus used, a mark or a mistake made, or a pause begun since the
// last write; a lost game's file goes.
void KeepGameFrame();
// The game ends on purpose (Esc and Y) or is lost: its file goes, and the
// next Return begins a new game.
void ForgetGame();
// The program is asked to close during a game: the game as it stands is
// written, or, at the level's end or on the demo's ending screen, the next
// board's start with the whole time bonus counted; returns once it is on disk.
void KeepGameAtClose();

// Waits until every write handed over is done; the writer then ends (at the
// program's end).
void FinishSaving();
