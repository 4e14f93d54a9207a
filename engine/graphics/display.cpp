/*
 * Tracks the graphics driver and graphics in use, keeps copies of the current display settings for
 * quick reads, and paces Flip. Graphics opens a window or screen through the driver and makes it
 * current. It also remembers it as the auto graphics that EndDisplay, SetFullScreen and the exit
 * handler act on. Switching to another driver drops the current graphics and the cached mode list.
 * Flip runs the registered hooks, then either passes a sync value straight to the driver or, for
 * -1, waits on a millisecond timer or the vertical blank.
 */
#include <cstdlib>
#include <string>

#include "engine/graphics/display.h"
#include "engine/input/input.h"
#include "engine/system/clock.h"
#include "engine/system/system_driver.h"

namespace {

std::shared_ptr<TGraphicsDriver> currentGraphicsDriver;
int defaultGraphicsFlags = 0;
std::shared_ptr<TGraphics> currentGraphics;
int displayWidth = 0, displayHeight = 0, displayDepth = 0, displayHertz = 0, displayFlags = 0;
std::shared_ptr<TGraphics> autoGraphics;
int graphicsSeq = 0;
bool softSync = false, hardSync = false;
int syncRate = 0, syncPeriod = 0, syncFrac = 0, syncAccum = 0, syncExp = 0;
std::vector<TGraphicsMode> cachedModes;
bool modesCached = false;
bool exitHandlerRegistered = false;

struct FlipHook {
  int id;
  std::function<void()> fn;
};
std::vector<FlipHook> flipHooks;
int nextFlipHookId = 1;

void BumpSeq() {
  // Skips 0, which image frames read as "made under no context".
  graphicsSeq = static_cast<int>(static_cast<unsigned>(graphicsSeq) + 1u);
  if (graphicsSeq == 0) graphicsSeq = 1;
}

void ClearSettings() { displayWidth = displayHeight = displayDepth = displayHertz = displayFlags = 0; }

void EmptyModes() {
  cachedModes.clear();
  modesCached = false;
}

// Until a renderer registers, the OpenGL driver is the one there is.
TGraphicsDriver* Driver() {
  if (!currentGraphicsDriver) SelectGraphicsDriver(GLGraphicsDriver(), GFX_BACKBUFFER);
  return currentGraphicsDriver.get();
}

void ReleaseCurrent() {
  // The driver is asked to drop its graphics only when some are current.
  if (currentGraphicsDriver && currentGraphics) currentGraphicsDriver->SetGraphics(nullptr);
}

void EndDisplayAtExit() { EndDisplay(); }

}  // namespace

std::u16string TGraphicsMode::ToString() const {
  const std::string s =
      std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(depth) + " " +
      std::to_string(hertz) + "Hz";
  // Example: width 800, height 600, depth 32 and 60 Hz give "800,600,32 60Hz"; each char is
  // widened unchanged, which holds for digits and these separators.
  return std::u16string(s.begin(), s.end());
}

void SelectGraphicsDriver(const std::shared_ptr<TGraphicsDriver>& driver, int defaultFlags) {
  BumpSeq();
  // A new driver releases the old one's current graphics and empties the mode cache, which belongs
  // to the driver; reselecting the same driver keeps its cached modes. Either way the current
  // graphics and display settings are forgotten.
  if (driver != currentGraphicsDriver) {
    ReleaseCurrent();
    EmptyModes();
    currentGraphicsDriver = driver;
  }
  defaultGraphicsFlags = defaultFlags;
  currentGraphics = nullptr;
  ClearSettings();
}

std::shared_ptr<TGraphicsDriver> ActiveGraphicsDriver() { return currentGraphicsDriver; }

int GetDefaultGraphicsFlags() { return defaultGraphicsFlags; }

std::vector<TGraphicsMode> GraphicsModes() {
  if (!modesCached) {
    cachedModes = Driver()->GraphicsModes();
    modesCached = true;
  }
  return cachedModes;
}

int GraphicsModeCount() {
  GraphicsModes();
  return static_cast<int>(cachedModes.size());
}

void GraphicsModeAt(int index, int& width, int& height, int& depth, int& hertz) {
  GraphicsModes();
  // An index out of range yields all zeros instead of failing.
  if (index < 0 || index >= static_cast<int>(cachedModes.size())) {
    width = height = depth = hertz = 0;
    return;
  }
  const TGraphicsMode& m = cachedModes[static_cast<size_t>(index)];
  width = m.width;
  height = m.height;
  depth = m.depth;
  hertz = m.hertz;
}

bool HasGraphicsMode(int width, int height, int depth, int hertz) {
  for (const TGraphicsMode& m : GraphicsModes()) {
    // A zero argument matches any value: HasGraphicsMode(800, 600, 0, 0) is true for any 800x600
    // mode, whatever its depth and rate.
    if (width && m.width != width) continue;
    if (height && m.height != height) continue;
    if (depth && m.depth != depth) continue;
    if (hertz && m.hertz != hertz) continue;
    return true;
  }
  return false;
}

std::shared_ptr<TGraphics> CreateGraphics(int width, int height, int depth, int hertz, int flags) {
  TGraphicsDriver* d = Driver();
  try {
    return d->CreateGraphics(width, height, depth, hertz, flags | defaultGraphicsFlags);
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<TGraphics> AttachGraphics(void* window, int flags) {
  TGraphicsDriver* d = Driver();
  try {
    return d->AttachGraphics(window, flags | defaultGraphicsFlags);
  } catch (...) {
    return nullptr;
  }
}

void CloseGraphics(const std::shared_ptr<TGraphics>& g) {
  if (!g) return;
  const std::shared_ptr<TGraphics> keep = g;  // g may be autoGraphics itself
  if (keep == autoGraphics) autoGraphics = nullptr;
  // Made not current before Close, so the driver is not left holding closed graphics.
  if (keep == currentGraphics) SetGraphics(nullptr);
  keep->Close();
}

void SetGraphics(const std::shared_ptr<TGraphics>& g) {
  if (!g) {
    ReleaseCurrent();
    currentGraphics = nullptr;
    ClearSettings();
    return;
  }
  const std::shared_ptr<TGraphics> keep = g;
  std::shared_ptr<TGraphicsDriver> d = keep->Driver();
  // Graphics from another driver switch the module to that driver, emptying the mode cache as
  // SelectGraphicsDriver does.
  if (d != currentGraphicsDriver) {
    ReleaseCurrent();
    EmptyModes();
    currentGraphicsDriver = d;
  }
  // The Display* readers return these copies until the next SetGraphics, SelectGraphicsDriver or
  // SetFullScreen.
  keep->GetSettings(displayWidth, displayHeight, displayDepth, displayHertz, displayFlags);
  if (d) d->SetGraphics(keep);
  currentGraphics = keep;
}

std::shared_ptr<TGraphics> CurrentGraphics() { return currentGraphics; }

int DisplayWidth() { return displayWidth; }
int DisplayHeight() { return displayHeight; }
int DisplayDepth() { return displayDepth; }
int DisplayHertz() { return displayHertz; }
int DisplayFlags() { return displayFlags; }

namespace {

// Flip -1: the timer in a window, the vertical blank in full screen.
void SetPacing(bool full, int hertz) {
  // A rate in full screen uses the vertical blank and a rate in a window uses the timer; a rate of
  // 0 turns both off, so Flip(-1) does not wait.
  if (full) {
    softSync = false;
    hardSync = hertz != 0;
  } else {
    hardSync = false;
    softSync = hertz != 0;
  }
  if (softSync) {
    syncRate = hertz;
    // Splits a second into whole milliseconds plus a remainder. At 60 Hz syncPeriod is 16 and
    // syncFrac is 1000 - 960 = 40. Flip adds one extra millisecond each time 60 has built up, so
    // 60 flips take 1000 ms.
    syncPeriod = hertz ? 1000 / hertz : 0;
    syncFrac = 1000 - syncPeriod * hertz;
    syncAccum = 0;
    syncExp = ClockMillis();
  }
}

}  // namespace

std::shared_ptr<TGraphics> Graphics(int width, int height, int depth, int hertz, int flags) {
  // Any previous auto graphics is closed first, so at most one exists at a time.
  EndDisplay();
  std::shared_ptr<TGraphics> g = CreateGraphics(width, height, depth, hertz, flags | defaultGraphicsFlags);
  if (!g) return nullptr;
  BumpSeq();
  SetGraphics(g);
  SetPacing(depth != 0, hertz);
  // A depth of 0 means a window; the pointer is centred only in full screen.
  if (depth != 0) SystemDriver().MoveMouse(width / 2, height / 2);
  StartInputPolling(nullptr);
  autoGraphics = g;
  if (!exitHandlerRegistered) {
    exitHandlerRegistered = true;
    std::atexit(EndDisplayAtExit);
  }
  return g;
}

void EndDisplay() {
  if (!autoGraphics) return;
  BumpSeq();
  StopInputPolling();
  CloseGraphics(autoGraphics);
}

bool SetFullScreen(bool full) {
  if (!autoGraphics || currentGraphics != autoGraphics) return false;
  if (IsFullScreen() == full) return true;
  if (!autoGraphics->SetFullScreen(full)) return false;
  autoGraphics->GetSettings(displayWidth, displayHeight, displayDepth, displayHertz, displayFlags);
  SetPacing(full, displayHertz);
  return true;
}

bool IsFullScreen() { return autoGraphics && currentGraphics == autoGraphics && displayDepth != 0; }

void Flip(int sync) {
  // A hook may remove itself: run over a copy.
  const std::vector<FlipHook> hooks = flipHooks;
  for (const FlipHook& h : hooks) h.fn();
  // The hooks have already run, even when no driver is selected.
  if (!currentGraphicsDriver) return;
  TGraphicsDriver* d = currentGraphicsDriver.get();
  if (sync != -1) {
    d->Flip(sync);
    return;
  }
  // Graphics not opened by Graphics have no pacing of their own, so -1 waits for the vertical
  // blank.
  if (currentGraphics != autoGraphics) {
    d->Flip(1);
    return;
  }
  if (softSync) {
    // The deadline moves on one period from the previous deadline, not from now, so small delays
    // between flips do not add up.
    syncExp = ClockDiff(syncExp, -syncPeriod);
    // Wrap-around steps: a rate no display has (negative, huge) must not overflow.
    syncAccum = ClockDiff(syncAccum, -syncFrac);
    if (syncAccum >= syncRate) {
      syncAccum = ClockDiff(syncAccum, syncRate);
      syncExp = ClockDiff(syncExp, -1);
    }
    const int wait = ClockDiff(syncExp, ClockMillis());
    if (wait > 0) {
      SleepMillis(wait);
    } else {
      syncExp = ClockDiff(syncExp, wait);  // late: restart the schedule from now
    }
    d->Flip(0);
  } else if (hardSync) {
    d->Flip(1);
  } else {
    d->Flip(0);
  }
}

void HidePointer() { SystemDriver().SetMouseVisible(false); }

void Notify(const std::u16string& text, bool serious) { SystemDriver().Notify(text, serious); }

int GraphicsSeq() { return graphicsSeq; }

int AddFrameFlipHook(std::function<void()> hook) {
  // An empty function is refused with 0; ids start at 1, so 0 never names a hook and removing it
  // does nothing.
  if (!hook) return 0;
  const int id = nextFlipHookId++;
  flipHooks.push_back(FlipHook{id, std::move(hook)});
  return id;
}

void RemoveFrameFlipHook(int id) {
  // A hook removed during Flip still runs in that Flip, which works over a copy, and stops from
  // the next one.
  for (auto it = flipHooks.begin(); it != flipHooks.end(); ++it) {
    if (it->id == id) {
      flipHooks.erase(it);
      return;
    }
  }
}

TSyncState SyncState() { return TSyncState{softSync, hardSync, syncRate, syncPeriod, syncFrac, syncAccum, syncExp}; }
