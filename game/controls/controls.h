// What players expect of a desktop game beside its rules: playing with the
// keyboard alone, a pause when the window is away, a switch between full
// screen and a window, the music and the sound effects switched off and on,
// and those choices kept between runs. The loops call in at three points;
// the keys themselves are caught as events, whatever screen is up.
#pragma once

#include "game/controls/settings.h"

// Reads the settings file (before the display opens: it decides full screen).
const TSettings& ReadPlayerSettings();
// The settings in force.
const TSettings& PlayerSettings();

// With the display open and the sounds loaded: catches F11 / Alt+Return, F2
// and F3, applies the sound settings, and starts the music unless it is off.
void StartControls();
// Lets go of the keys, puts the sounds back and forgets the frame state (the
// display is closing).
void StopControls();

// Once per game frame, before the rules read the pointer. Keyboard play: the
// arrow keys move the pointer from square centre to square centre, Return
// (or the keypad's Enter) clicks the left button where it is and M the right
// one, while the board is in play; once the time has run out Return is left
// to the loop. True when the game should pause as P pauses it: the window lost
// the keyboard or is out of sight during level play, and the game is not
// paused already.
bool ControlsPlayFrame();

// The confirmation texts of the sound switches.
extern const char16_t* const MUSIC_ON_TEXT;
extern const char16_t* const MUSIC_OFF_TEXT;
extern const char16_t* const EFFECTS_ON_TEXT;
extern const char16_t* const EFFECTS_OFF_TEXT;

// What the layer keeps, for inspection.
struct TControlsState {
  bool started = false;
  bool audioSuspended = false;
  // The brief line shown where the message line cannot carry a confirmation
  // (the title screen, a paused game): its text and when it went up.
  std::u16string noticeText;
  int noticeTime = 0;
  bool noticeShown = false;
};
const TControlsState& ControlsState();
