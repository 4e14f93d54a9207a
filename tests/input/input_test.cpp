// Polled input fed through the platform's event queue: the same path window
// events take (platform poll -> system driver -> hooks -> polled state).
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <vector>

#include "engine/input/input.h"
#include "engine/system/event.h"
#include "engine/system/system_driver.h"
#include "platform/events.h"
#include "tests/system/quiet_system_driver.h"

namespace {

// Builds a platform event from a kind, its data and a position; the modifier and the other fields
// keep their defaults.
platform::Event MakeEvent(int kind, int data = 0, int x = 0, int y = 0) {
  platform::Event e;
  e.kind = kind;
  e.data = data;
  e.x = x;
  e.y = y;
  return e;
}

// Only queues the event; it reaches the polled state when a query or PumpEvents pumps the queue.
void Inject(int kind, int data = 0, int x = 0, int y = 0) { platform::InjectEvent(MakeEvent(kind, data, x, y)); }

// A down followed by an up, which counts as one press and leaves the key released.
void Tap(int key) {
  Inject(platform::kKeyDown, key);
  Inject(platform::kKeyUp, key);
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stopping, then pumping, delivers leftovers from earlier tests while nothing listens, so they
    // are dropped.
    StopInputPolling();
    PumpEvents();  // nothing left over from an earlier test
    // A null source lets the platform's events through, since they carry no source.
    StartInputPolling(nullptr);
  }
  void TearDown() override {
    StopInputPolling();
    PumpEvents();
  }
};

TEST_F(InputTest, KeyHitsCountTransitionsBetweenFrames) {
  for (int i = 0; i < 3; ++i) Tap(KEY_SPACE);
  // Three downs queued before any read count as 3; that read resets the count, so the next read
  // gives 0.
  EXPECT_EQ(KeyPresses(KEY_SPACE), 3);
  EXPECT_EQ(KeyPresses(KEY_SPACE), 0);
  EXPECT_EQ(KeyDown(KEY_SPACE), 0);
}

TEST_F(InputTest, HeldKeyWithRepeatsIsOneHit) {
  Inject(platform::kKeyDown, KEY_P);
  // Repeats and a second down while the key is held add nothing: the count stays 1.
  for (int i = 0; i < 25; ++i) Inject(platform::kKeyRepeat, KEY_P);
  // A second KeyDown without a KeyUp between is not a new press either.
  Inject(platform::kKeyDown, KEY_P);
  EXPECT_EQ(KeyDown(KEY_P), 1);
  EXPECT_EQ(KeyPresses(KEY_P), 1);
  Inject(platform::kKeyUp, KEY_P);
  EXPECT_EQ(KeyDown(KEY_P), 0);
  // After the release the count is 0 because the read above already took the single press.
  EXPECT_EQ(KeyPresses(KEY_P), 0);
}

TEST_F(InputTest, OutOfRangeCodesAreIgnored) {
  // Each of these key codes and mouse buttons is expected to leave no press, click or held state
  // behind.
  for (int code : {0, -1, 256, 1000}) {
    Inject(platform::kKeyDown, code);
    Inject(platform::kMouseDown, code);
  }
  Inject(platform::kMouseDown, 0);
  Inject(platform::kMouseDown, 4);
  EXPECT_EQ(KeyPresses(0), 0);
  EXPECT_EQ(KeyPresses(256), 0);
  EXPECT_EQ(KeyDown(-1), 0);
  EXPECT_EQ(MouseClicks(0), 0);
  EXPECT_EQ(MouseClicks(4), 0);
  EXPECT_EQ(MouseDown(4), 0);
}

TEST_F(InputTest, CharacterRingKeepsAtMost256) {
  EXPECT_EQ(NextChar(), 0);  // empty: no wait
  // The ring holds 256 characters, so the 257th, 'a' + 256 % 26, finds it full once all 257 are
  // pumped by the first read.
  for (int i = 0; i < 257; ++i) Inject(platform::kKeyChar, 'a' + i % 26);
  EXPECT_EQ(NextChar(), 'a');  // the 257th was dropped before this read
  // The first read freed one slot, and '!' fills it.
  Inject(platform::kKeyChar, '!');
  std::vector<int> got;
  for (int c; (c = NextChar()) != 0;) got.push_back(c);
  ASSERT_EQ(got.size(), 256u);
  EXPECT_EQ(got[0], 'b');
  // got[254] is the character from i = 255, that is 'a' + 21.
  EXPECT_EQ(got[254], 'a' + 255 % 26);
  EXPECT_EQ(got[255], '!');
}

TEST_F(InputTest, RingWrapsAroundManyTimes) {
  for (int round = 0; round < 5; ++round) {
    // Five rounds of 200 push 1000 characters through a ring of 256, so its read and write
    // positions wrap around several times; values above 255 pass through unchanged.
    for (int i = 0; i < 200; ++i) Inject(platform::kKeyChar, 1000 + i);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(NextChar(), 1000 + i);
  }
  EXPECT_EQ(NextChar(), 0);
}

TEST_F(InputTest, ClearKeyStateEmptiesEverythingPending) {
  Inject(platform::kKeyDown, KEY_Y);
  Inject(platform::kKeyChar, 'y');
  ClearKeyState();  // pumps first, so the pending events are cleared too
  EXPECT_EQ(KeyDown(KEY_Y), 0);
  EXPECT_EQ(KeyPresses(KEY_Y), 0);
  EXPECT_EQ(NextChar(), 0);
}

TEST_F(InputTest, MouseButtonsPointerAndWheel) {
  Inject(platform::kMouseMove, 0, 300, 200);
  Inject(platform::kMouseDown, MOUSE_LEFT);
  Inject(platform::kMouseUp, MOUSE_LEFT);
  Inject(platform::kMouseDown, MOUSE_LEFT);
  Inject(platform::kMouseDown, MOUSE_RIGHT);
  Inject(platform::kMouseWheel, 2);
  Inject(platform::kMouseWheel, -3);
  EXPECT_EQ(PointerX(), 300);
  EXPECT_EQ(PointerY(), 200);
  // Left goes down, up, down: two clicks, still held. The wheel is a running sum, 2 + (-3) = -1.
  EXPECT_EQ(MouseClicks(MOUSE_LEFT), 2);
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 1);
  EXPECT_EQ(MouseClicks(MOUSE_RIGHT), 1);
  EXPECT_EQ(MouseClicks(MOUSE_MIDDLE), 0);
  EXPECT_EQ(WheelPosition(), -1);

  // Clears buttons and the wheel but keeps the pointer position.
  ClearMouseState();
  EXPECT_EQ(PointerX(), 300);  // the pointer stays
  EXPECT_EQ(PointerY(), 200);
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
  EXPECT_EQ(MouseDown(MOUSE_RIGHT), 0);
  EXPECT_EQ(WheelPosition(), 0);
}

TEST_F(InputTest, SpeedsAreChangesSinceTheLastCall) {
  Inject(platform::kMouseMove, 0, 110, 50);
  Inject(platform::kMouseWheel, 4);
  // These calls take the baseline (110, 50) and wheel 4.
  PointerXSpeed();  // baselines
  PointerYSpeed();
  WheelSpeed();
  Inject(platform::kMouseMove, 0, 100, 70);
  Inject(platform::kMouseMove, 0, 95, 75);
  Inject(platform::kMouseWheel, 1);
  // 95 - 110 = -15 and 75 - 50 = 25; the wheel goes from 4 to 5, a change of 1. Each call moves
  // the baseline, so calling again gives 0.
  EXPECT_EQ(PointerXSpeed(), -15);
  EXPECT_EQ(PointerYSpeed(), 25);
  EXPECT_EQ(WheelSpeed(), 1);
  EXPECT_EQ(PointerXSpeed(), 0);
  EXPECT_EQ(WheelSpeed(), 0);
}

TEST_F(InputTest, ExtremeWheelAndPointerValuesWrapWithoutOverflow) {
  // Whatever a driver reports, the sums and differences stay 32-bit wrap-around.
  WheelSpeed();  // baseline
  // INT_MAX + INT_MAX wraps to -2 in 32 bits; the baseline was 0, so the wheel speed is also -2.
  Inject(platform::kMouseWheel, INT_MAX);
  Inject(platform::kMouseWheel, INT_MAX);
  EXPECT_EQ(WheelPosition(), -2);
  EXPECT_EQ(WheelSpeed(), -2);
  Inject(platform::kMouseMove, 0, INT_MIN, INT_MAX);
  PointerXSpeed();
  PointerYSpeed();
  // INT_MAX - INT_MIN is 2^32 - 1, which wraps to -1; INT_MIN - INT_MAX wraps to 1.
  Inject(platform::kMouseMove, 0, INT_MAX, INT_MIN);
  EXPECT_EQ(PointerXSpeed(), -1);
  EXPECT_EQ(PointerYSpeed(), 1);
}

TEST_F(InputTest, SuspendAndResumeFlushEverything) {
  Inject(platform::kKeyDown, KEY_N);
  Inject(platform::kKeyChar, 'n');
  Inject(platform::kMouseMove, 0, 40, 50);
  Inject(platform::kMouseDown, MOUSE_LEFT);
  // Suspending drops held keys and buttons, and nothing pressed before or during the suspension is
  // counted after the resume.
  Inject(platform::kAppSuspend);
  EXPECT_EQ(IsSuspended(), 1);
  EXPECT_EQ(KeyDown(KEY_N), 0);
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
  // Pressed while away, then back: nothing of it is pending.
  Inject(platform::kKeyDown, KEY_M);
  Inject(platform::kMouseDown, MOUSE_RIGHT);
  Inject(platform::kAppResume);
  EXPECT_EQ(IsSuspended(), 0);
  EXPECT_EQ(KeyPresses(KEY_N), 0);
  EXPECT_EQ(KeyPresses(KEY_M), 0);
  EXPECT_EQ(KeyDown(KEY_M), 0);
  EXPECT_EQ(MouseClicks(MOUSE_LEFT), 0);
  EXPECT_EQ(MouseClicks(MOUSE_RIGHT), 0);
  EXPECT_EQ(NextChar(), 0);
  // The pointer position survives both the suspension and the resume.
  EXPECT_EQ(PointerX(), 40);
}

TEST_F(InputTest, HiddenLastsFromAppHiddenToAppShown) {
  EXPECT_EQ(IsHidden(), 0);
  // Hidden is its own state, separate from suspension, and only AppShown ends it.
  Inject(platform::kAppHidden);
  EXPECT_EQ(IsHidden(), 1);
  Inject(platform::kAppShown);
  EXPECT_EQ(IsHidden(), 0);
}

TEST_F(InputTest, MoveMouseIsReadAtOnceAndSeenByEveryHook) {
  std::vector<std::pair<int, int>> moves;
  const TEventHookId hook = AddEventHook([&](const TEvent& e) {
    if (e.id == EVENT_MOUSEMOVE) moves.emplace_back(e.x, e.y);
    return e;
  });
  // The pointer is updated at once, and exactly one mouse-move event is emitted for the hooks.
  MoveMouse(232, 224);  // no window: only the pointer state moves
  EXPECT_EQ(PointerX(), 232);
  EXPECT_EQ(PointerY(), 224);
  RemoveEventHook(hook);
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{232, 224}}));
}

TEST_F(InputTest, TerminateRequestIsClearedByReading) {
  EXPECT_EQ(AppTerminate(), 0);
  Inject(platform::kAppTerminate);
  // Reading the request clears it, so the second read gives 0.
  EXPECT_EQ(AppTerminate(), 1);
  EXPECT_EQ(AppTerminate(), 0);
}

// Polls through the real driver; a Wait first lets `arrivals` happen, as if
// typed while the program waits.
class ArrivingDriver : public QuietSystemDriver {
 public:
  // Keeps a reference to the driver that was current before the replacement; that driver must
  // outlive this one.
  explicit ArrivingDriver(TSystemDriver& real) : real_(real) {}
  std::vector<platform::Event> arrivals;
  void Poll() override { real_.Poll(); }
  // Queues the arrivals and polls through the real driver, so they are delivered during the wait.
  void Wait() override {
    // A waiter that misses what arrived fails instead of waiting forever.
    if (arrivals.empty()) throw std::runtime_error("nothing more arrives");
    for (const platform::Event& e : arrivals) platform::InjectEvent(e);
    arrivals.clear();
    Poll();
  }

 private:
  TSystemDriver& real_;
};

TEST_F(InputTest, WaitersReturnWhatArrivesDuringTheWait) {
  // SystemDriver() is read before the replacement, so it is still the real driver.
  auto driver = std::make_shared<ArrivingDriver>(SystemDriver());
  SetSystemDriver(driver);
  driver->arrivals = {MakeEvent(platform::kKeyDown, KEY_RETURN), MakeEvent(platform::kKeyDown, KEY_P)};
  EXPECT_EQ(WaitForKey(), KEY_RETURN);  // the lowest code of those hit

  // Input from before the call, polled or still queued, never ends a wait.
  Tap(KEY_N);
  // N has already been polled and M is still queued when the wait starts; neither may end it.
  PumpEvents();
  Tap(KEY_M);
  driver->arrivals = {MakeEvent(platform::kKeyDown, KEY_Y)};
  EXPECT_EQ(WaitForKey(), KEY_Y);

  Inject(platform::kKeyChar, 'a');
  driver->arrivals = {MakeEvent(platform::kKeyChar, 'b')};
  EXPECT_EQ(WaitForChar(), 'b');

  Inject(platform::kMouseDown, MOUSE_LEFT);
  Inject(platform::kMouseUp, MOUSE_LEFT);
  driver->arrivals = {MakeEvent(platform::kMouseDown, MOUSE_RIGHT)};
  EXPECT_EQ(WaitForClick(), MOUSE_RIGHT);
  // Brings the real driver back for later tests.
  SetSystemDriver(nullptr);
}

TEST_F(InputTest, SourceFilterAndStopping) {
  StopInputPolling();
  int mine = 0;
  // With a source given, only events whose source is &mine get through.
  StartInputPolling(&mine);
  // Platform events have no source: filtered out.
  Tap(KEY_A);
  EXPECT_EQ(KeyPresses(KEY_A), 0);
  TEvent e;
  e.id = EVENT_KEYDOWN;
  e.data = KEY_A;
  e.source = &mine;
  EmitEvent(e);
  EXPECT_EQ(KeyPresses(KEY_A), 1);
  // Starting again while enabled changes nothing.
  StartInputPolling(nullptr);
  Tap(KEY_A);
  EXPECT_EQ(KeyPresses(KEY_A), 0);

  StopInputPolling();
  e.data = KEY_M;
  EmitEvent(e);
  Tap(KEY_M);
  // Events emitted or pumped while polling is stopped are lost, so the restart sees no press of M.
  PumpEvents();  // delivered while nobody listens
  StartInputPolling(nullptr);
  EXPECT_EQ(KeyPresses(KEY_M), 0);
}

TEST_F(InputTest, WithoutAutoPollQueriesSeeOnlyPumpedEvents) {
  // Without auto-poll a query does not pump the queue, so only an explicit PumpEvents delivers the
  // tap.
  SetAutoPoll(false);
  Tap(KEY_SPACE);
  EXPECT_EQ(KeyPresses(KEY_SPACE), 0);
  PumpEvents();
  EXPECT_EQ(KeyPresses(KEY_SPACE), 1);
  // Auto-poll is turned back on so later tests see queued events again.
  SetAutoPoll(true);
}

}  // namespace
