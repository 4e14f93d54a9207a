/*
 * Keeps a polled picture of keyboard, mouse and application state that an event hook fills and
 * query functions read. StartInputPolling installs Hook, which updates the one shared state record
 * for events from the chosen source, or from any source when that is null. Each query first calls
 * PumpEvents unless auto-poll is off, so the hook has seen pending events before the value is
 * read. Hit and click counts are presses since the last read and reading resets them; speed
 * queries report the change since the previous call of that same query.
 */
#include "engine/input/input.h"

#include "engine/system/event.h"
#include "engine/system/system_driver.h"

namespace {

// Key codes and button numbers index the arrays directly; buttons run 1 to 3, so slot 0 of the
// button arrays stays unused.
struct PolledState {
  int keyDown[256] = {};
  int keyHits[256] = {};
  int charQueue[256] = {};
  // charGet and charPut are free-running counters whose low eight bits pick the slot; for example
  // put 300 and get 44 differ by 256, so the ring is full and further characters are dropped.
  int charGet = 0;
  int charPut = 0;
  int buttonDown[4] = {};
  int buttonHits[4] = {};
  int pointerX = 0, pointerY = 0, wheel = 0;
  int lastX = 0, lastY = 0, lastWheel = 0;  // read by the speed queries
  int suspended = 0;
  int hidden = 0;
  int terminate = 0;
  const void* source = nullptr;
  bool enabled = false;
  bool autoPoll = true;
  TEventHookId hook = 0;
};

PolledState state;

void FlushKeys() {
  state.charGet = state.charPut = 0;
  for (int i = 0; i < 256; ++i) state.keyDown[i] = state.keyHits[i] = 0;
}

void FlushMouse() {
  for (int i = 0; i < 4; ++i) state.buttonDown[i] = state.buttonHits[i] = 0;
  state.wheel = 0;
}

void AutoPoll() {
  if (state.autoPoll) PumpEvents();
}

bool ValidKey(int key) { return key >= 0 && key < 256; }
bool ValidButton(int button) { return button >= 1 && button <= 3; }

// Sums and differences of driver-reported values wrap instead of overflowing.
int WrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
int WrapSub(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }

TEvent Hook(const TEvent& e) {
  // Every event is returned unchanged; events from another source are only passed on, not
  // recorded.
  if (state.source && e.source != state.source) return e;
  switch (e.id) {
    case EVENT_APPSUSPEND:
      FlushKeys();
      FlushMouse();
      state.suspended = 1;
      break;
    case EVENT_APPRESUME:
      FlushKeys();
      FlushMouse();
      state.suspended = 0;
      break;
    case EVENT_APPTERMINATE:
      state.terminate = 1;
      break;
    case EVENT_APPHIDDEN:
      state.hidden = 1;
      break;
    case EVENT_APPSHOWN:
      state.hidden = 0;
      break;
    case EVENT_KEYDOWN:
      // Key code 0 is never marked down, and a repeated down while the key is held adds no further
      // hit.
      if (e.data >= 1 && e.data <= 255 && !state.keyDown[e.data]) {
        state.keyDown[e.data] = 1;
        ++state.keyHits[e.data];
      }
      break;
    case EVENT_KEYUP:
      if (ValidKey(e.data)) state.keyDown[e.data] = 0;
      break;
    case EVENT_KEYCHAR:
      // Counters are compared by difference; unsigned so wrap-around stays defined.
      if (static_cast<unsigned>(state.charPut) - static_cast<unsigned>(state.charGet) < 256u) {
        state.charQueue[state.charPut & 255] = e.data;
        state.charPut = static_cast<int>(static_cast<unsigned>(state.charPut) + 1u);
      }
      break;
    case EVENT_MOUSEDOWN:
      if (ValidButton(e.data) && !state.buttonDown[e.data]) {
        state.buttonDown[e.data] = 1;
        ++state.buttonHits[e.data];
      }
      break;
    case EVENT_MOUSEUP:
      if (ValidButton(e.data)) state.buttonDown[e.data] = 0;
      break;
    case EVENT_MOUSEMOVE:
      state.pointerX = e.x;
      state.pointerY = e.y;
      break;
    case EVENT_MOUSEWHEEL:
      // Wheel moves accumulate as a running position; WheelSpeed turns it back into a delta.
      state.wheel = WrapAdd(state.wheel, e.data);
      break;
    default:
      break;
  }
  return e;
}

}  // namespace

int KeyPresses(int key) {
  AutoPoll();
  if (!ValidKey(key)) return 0;
  const int n = state.keyHits[key];
  state.keyHits[key] = 0;
  return n;
}

int KeyDown(int key) {
  AutoPoll();
  return ValidKey(key) ? state.keyDown[key] : 0;
}

int NextChar() {
  AutoPoll();
  if (state.charGet == state.charPut) return 0;
  const int c = state.charQueue[state.charGet & 255];
  state.charGet = static_cast<int>(static_cast<unsigned>(state.charGet) + 1u);
  return c;
}

void ClearKeyState() {
  PumpEvents();
  FlushKeys();
}

int PointerX() {
  AutoPoll();
  return state.pointerX;
}

int PointerY() {
  AutoPoll();
  return state.pointerY;
}

int WheelPosition() {
  AutoPoll();
  return state.wheel;
}

int MouseClicks(int button) {
  AutoPoll();
  if (!ValidButton(button)) return 0;
  const int n = state.buttonHits[button];
  state.buttonHits[button] = 0;
  return n;
}

int MouseDown(int button) {
  AutoPoll();
  return ValidButton(button) ? state.buttonDown[button] : 0;
}

void ClearMouseState() {
  PumpEvents();
  FlushMouse();
}

// First call returns the position minus 0; after that, for example pointerX 120 with lastX 100
// gives 20, and lastX becomes 120.
int PointerXSpeed() {
  AutoPoll();
  const int d = WrapSub(state.pointerX, state.lastX);
  state.lastX = state.pointerX;
  return d;
}

int PointerYSpeed() {
  AutoPoll();
  const int d = WrapSub(state.pointerY, state.lastY);
  state.lastY = state.pointerY;
  return d;
}

int WheelSpeed() {
  AutoPoll();
  const int d = WrapSub(state.wheel, state.lastWheel);
  state.lastWheel = state.wheel;
  return d;
}

int IsSuspended() {
  AutoPoll();
  return state.suspended;
}

int IsHidden() {
  AutoPoll();
  return state.hidden;
}

void MoveMouse(int x, int y) {
  SystemDriver().MoveMouse(x, y);
  // The window system reports the move a little later; the pointer reads
  // the new place at once, as if the mouse had been moved there.
  if (!state.enabled) return;
  // Tagged with the polling source so that Hook accepts it when a source filter is set.
  TEvent e;
  e.id = EVENT_MOUSEMOVE;
  e.source = state.source;
  e.x = x;
  e.y = y;
  EmitEvent(e);
}

int AppTerminate() {
  AutoPoll();
  const int t = state.terminate;
  state.terminate = 0;
  return t;
}

// The waiters start from a clean slate that includes what is still queued:
// a press made before the call must not end the wait.
int WaitForKey() {
  // ClearKeyState pumps before flushing, and the loop reads state directly, bypassing AutoPoll;
  // with several keys hit in one wait, the lowest code wins and the other hits remain.
  ClearKeyState();
  for (;;) {
    WaitEvents();
    for (int k = 1; k <= 255; ++k) {
      if (state.keyHits[k]) {
        state.keyHits[k] = 0;
        return k;
      }
    }
  }
}

int WaitForChar() {
  ClearKeyState();
  for (;;) {
    WaitEvents();
    if (state.charGet != state.charPut) {
      const int c = state.charQueue[state.charGet & 255];
      state.charGet = static_cast<int>(static_cast<unsigned>(state.charGet) + 1u);
      return c;
    }
  }
}

int WaitForClick() {
  ClearMouseState();
  for (;;) {
    WaitEvents();
    for (int b = 1; b <= 3; ++b) {
      if (state.buttonHits[b]) {
        state.buttonHits[b] = 0;
        return b;
      }
    }
  }
}

void StartInputPolling(const void* source) {
  // A second start is ignored and keeps the first source.
  if (state.enabled) return;
  state.source = source;
  FlushKeys();
  FlushMouse();
  state.hook = AddEventHook(Hook);
  state.enabled = true;
}

void StopInputPolling() {
  if (state.enabled) RemoveEventHook(state.hook);
  state.hook = 0;
  state.enabled = false;
  FlushKeys();
  FlushMouse();
  state.source = nullptr;
  // Only hidden is reset here; suspended and terminate keep their last values.
  state.hidden = 0;
}

void SetAutoPoll(bool on) { state.autoPoll = on; }
