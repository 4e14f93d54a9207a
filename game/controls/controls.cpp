#include "game/controls/controls.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/audio/sound.h"
#include "engine/graphics/display.h"
#include "engine/graphics/draw2d.h"
#include "engine/graphics/image_font.h"
#include "engine/input/input.h"
#include "engine/system/clock.h"
#include "engine/system/event.h"
#include "engine/system/system_driver.h"
#include "game/rules/rules.h"
#include "game/shell/game_state.h"

const char16_t* const MUSIC_ON_TEXT = u"Music on";
const char16_t* const MUSIC_OFF_TEXT = u"Music off";
const char16_t* const EFFECTS_ON_TEXT = u"Sound effects on";
const char16_t* const EFFECTS_OFF_TEXT = u"Sound effects off";

namespace {

constexpr int NOTICE_MS = 2000;
constexpr int NOTICE_TOP = 6;
// The pointer still counts as where the keyboard put it this close to it:
// the window system may hand the warped position back a pixel off.
constexpr int KEYBOARD_SLACK = 2;

struct Controls {
  TSettings settings;
  bool settingsRead = false;
  TControlsState view;
  TEventHookId filter = 0;
  int flipHook = 0;
  // Asked by keys since the last frame.
  int switchDisplay = 0, switchMusic = 0, switchEffects = 0;
  // Whether the frame being finished ran the game's rules, and the one before.
  bool playFrame = false, lastFramePlayed = false;
  // The square the keyboard last put the pointer on; none at first.
  bool keyboardPlaced = false;
  MySquare keyboardSquare;
  // The effect sounds while effects are off: the rules find none to play.
  std::shared_ptr<TSound> keptPairSound, keptLevelClearedSound;
};

Controls controls;

int CentreX(int column) { return BOARD_LEFT + SQUARE_SIZE * column + SQUARE_SIZE / 2; }
int CentreY(int row) { return BOARD_TOP + SQUARE_SIZE * row + SQUARE_SIZE / 2; }

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The square whose centre is nearest to a point anywhere on the screen.
MySquare NearestSquare(int x, int y) {
  return MySquare{std::clamp(FloorDiv(x - BOARD_LEFT, SQUARE_SIZE), 0, BOARD_SIZE - 1),
                  std::clamp(FloorDiv(y - BOARD_TOP, SQUARE_SIZE), 0, BOARD_SIZE - 1)};
}

TEvent Filter(const TEvent& e) {
  const bool alt = (e.mods & MODIFIER_OPTION) != 0;
  if (e.id == EVENT_KEYDOWN) {
    if (e.data == KEY_F11 || (e.data == KEY_RETURN && alt)) ++controls.switchDisplay;
    if (e.data == KEY_F2) ++controls.switchMusic;
    if (e.data == KEY_F3) ++controls.switchEffects;
  }
  // Alt+Return is the switch and nothing else: no game starts, no square is
  // clicked, no name gets a character.
  if (alt && e.data == KEY_RETURN &&
      (e.id == EVENT_KEYDOWN || e.id == EVENT_KEYREPEAT || e.id == EVENT_KEYCHAR)) {
    return TEvent{};
  }
  return e;
}

bool MessageLineFree() {
  return game.paused == 0 && game.quitConfirm == 0 && game.gameOver == 0 && game.showDemoEnd == 0;
}

void Confirm(const std::u16string& text) {
  if (controls.lastFramePlayed && MessageLineFree()) {
    ShowStatus(text);
    return;
  }
  controls.view.noticeText = text;
  controls.view.noticeTime = ClockMillis();
  controls.view.noticeShown = true;
}

void ApplyMusic() {
  if (controls.settings.music) {
    UnpauseChannel(game.musicChannel);
  } else {
    HoldChannel(game.musicChannel);
  }
}

void ApplyEffects() {
  if (controls.settings.effects) {
    if (controls.keptPairSound) game.pairSound = std::move(controls.keptPairSound);
    if (controls.keptLevelClearedSound) game.levelClearedSound = std::move(controls.keptLevelClearedSound);
    controls.keptPairSound = nullptr;
    controls.keptLevelClearedSound = nullptr;
  } else {
    if (game.pairSound) controls.keptPairSound = std::move(game.pairSound);
    if (game.levelClearedSound) controls.keptLevelClearedSound = std::move(game.levelClearedSound);
    game.pairSound = nullptr;
    game.levelClearedSound = nullptr;
  }
}

// On top of whatever the frame drew, with the drawing state put back after.
void DrawNotice() {
  TControlsState& v = controls.view;
  if (!v.noticeShown) return;
  if (ClockDiff(ClockMillis(), v.noticeTime) >= NOTICE_MS) {
    v.noticeShown = false;
    return;
  }
  int r = 0, g = 0, b = 0;
  GetDrawColor(r, g, b);
  const float alpha = GetDrawAlpha();
  const int blend = GetDrawBlend();
  const float rotation = GetDrawRotation();
  float sx = 1.0f, sy = 1.0f, ox = 0.0f, oy = 0.0f, hx = 0.0f, hy = 0.0f;
  GetDrawScale(sx, sy);
  GetDrawOrigin(ox, oy);
  GetDrawHandle(hx, hy);
  const auto font = GetTextFont();

  SetTransform(0.0f, 1.0f, 1.0f);
  SetDrawOrigin(0.0f, 0.0f);
  SetDrawHandle(0.0f, 0.0f);
  SetBlend(BLEND_ALPHA);
  SetAlpha(1.0f);
  SetTextFont(game.messageFont);
  const float x = static_cast<float>((1024 - StringWidth(v.noticeText)) / 2);
  SetColor(0, 0, 0);
  DrawString(v.noticeText, x + 2, NOTICE_TOP + 2);
  SetColor(255, 255, 255);
  DrawString(v.noticeText, x, NOTICE_TOP);

  SetTextFont(font);
  SetColor(r, g, b);
  SetAlpha(alpha);
  SetBlend(blend);
  SetTransform(rotation, sx, sy);
  SetDrawOrigin(ox, oy);
  SetDrawHandle(hx, hy);
}

void Save() { SaveSettings(controls.settings); }

// One press of a sound switch: applied, kept and said.
void Switch(bool& on, void (*apply)(), const char16_t* onText, const char16_t* offText) {
  on = !on;
  apply();
  Save();
  Confirm(on ? onText : offText);
}

// At the end of every frame, whatever loop drew it.
void EndOfFrame() {
  controls.lastFramePlayed = controls.playFrame;
  controls.playFrame = false;
  DrawNotice();

  // Out of sight, out of hearing; the music and effects go on where they were.
  // As of the frame's last look at the events: no extra one for this.
  SetAutoPoll(false);
  const bool hidden = IsHidden() != 0;
  SetAutoPoll(true);
  if (hidden != controls.view.audioSuspended) {
    SuspendAudio(hidden ? 1 : 0);
    controls.view.audioSuspended = hidden;
  }

  // Each press switches: an even number of presses in one frame changes nothing.
  if (std::exchange(controls.switchDisplay, 0) % 2 == 1) {
    const bool full = !IsFullScreen();
    if (SetFullScreen(full)) {
      controls.settings.fullScreen = full;
      Save();
    }
  }
  if (std::exchange(controls.switchMusic, 0) % 2 == 1) {
    Switch(controls.settings.music, ApplyMusic, MUSIC_ON_TEXT, MUSIC_OFF_TEXT);
  }
  if (std::exchange(controls.switchEffects, 0) % 2 == 1) {
    Switch(controls.settings.effects, ApplyEffects, EFFECTS_ON_TEXT, EFFECTS_OFF_TEXT);
  }
}

void Click(int button) {
  TEvent e;
  e.id = EVENT_MOUSEDOWN;
  e.data = button;
  e.x = PointerX();
  e.y = PointerY();
  EmitEvent(e);
  e.id = EVENT_MOUSEUP;
  EmitEvent(e);
}

void MovePointer(int dx, int dy, int presses) {
  const int px = PointerX(), py = PointerY();
  const MySquare& k = controls.keyboardSquare;
  const bool onKeyboardSquare = controls.keyboardPlaced && std::abs(px - CentreX(k.x)) <= KEYBOARD_SLACK &&
                                std::abs(py - CentreY(k.y)) <= KEYBOARD_SLACK;
  MySquare to = onKeyboardSquare ? k : NearestSquare(px, py);
  // The first press only brings the pointer onto the board's grid.
  const int steps = onKeyboardSquare ? presses : presses - 1;
  to.x = std::clamp(to.x + dx * steps, 0, BOARD_SIZE - 1);
  to.y = std::clamp(to.y + dy * steps, 0, BOARD_SIZE - 1);
  controls.keyboardSquare = to;
  controls.keyboardPlaced = true;
  MoveMouse(CentreX(to.x), CentreY(to.y));
}

void KeyboardPlay() {
  const int left = KeyPresses(KEY_LEFT), right = KeyPresses(KEY_RIGHT);
  const int up = KeyPresses(KEY_UP), down = KeyPresses(KEY_DOWN);
  // At the time out Return leaves the game; the loop reads it.
  const int enter = game.timeOut == 1 ? 0 : KeyPresses(KEY_RETURN);
  const int mark = KeyPresses(KEY_M);
  // Presses made while the board is not in play are dropped, not saved up.
  if (game.paused != 0 || game.quitConfirm != 0 || game.gameOver != 0) return;
  if (left) MovePointer(-1, 0, left);
  if (right) MovePointer(1, 0, right);
  if (up) MovePointer(0, -1, up);
  if (down) MovePointer(0, 1, down);
  if (enter) Click(MOUSE_LEFT);
  if (mark) Click(MOUSE_RIGHT);
}

}  // namespace

const TSettings& ReadPlayerSettings() {
  controls.settings = LoadSettings();
  controls.settingsRead = true;
  return controls.settings;
}

const TSettings& PlayerSettings() { return controls.settings; }

void StartControls() {
  if (controls.view.started) return;
  if (!controls.settingsRead) ReadPlayerSettings();
  controls.filter = AddEventFilter(Filter);
  controls.flipHook = AddFrameFlipHook(EndOfFrame);
  controls.view.started = true;
  ApplyEffects();
  ApplyMusic();
}

void StopControls() {
  if (controls.view.started) {
    RemoveEventHook(controls.filter);
    RemoveFrameFlipHook(controls.flipHook);
    if (controls.view.audioSuspended) SuspendAudio(0);
    // The game's own sounds go back where they were.
    controls.settings.effects = true;
    ApplyEffects();
  }
  controls = Controls{};
}

bool ControlsPlayFrame() {
  controls.playFrame = true;
  // One look at the window's events serves every question of this frame:
  // each query would otherwise ask the window system again.
  PumpEvents();
  SetAutoPoll(false);
  KeyboardPlay();
  const bool away = IsSuspended() != 0 || IsHidden() != 0;
  SetAutoPoll(true);
  const bool levelPlay = game.quitConfirm == 0 && game.gameOver == 0 && game.timeOut == 0 &&
                         game.levelCleared == 0 && game.showDemoEnd == 0;
  return away && levelPlay && game.paused == 0;
}

const TControlsState& ControlsState() { return controls.view; }
