// Event hooks and the system driver's pump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system/event.h"
#include "engine/system/system_driver.h"
#include "platform/events.h"
#include "tests/system/quiet_system_driver.h"

namespace {

// EventName gives each event kind its name, and an id that is none of the kinds, such as 0x999,
// gives "Unknown".
TEST(EventTest, NamesOfTheKinds) {
  const struct {
    int id;
    const char* name;
  } cases[] = {
      {EVENT_APPSUSPEND, "AppSuspend"}, {EVENT_APPRESUME, "AppResume"}, {EVENT_APPTERMINATE, "AppTerminate"},
      {EVENT_KEYDOWN, "KeyDown"},       {EVENT_KEYUP, "KeyUp"},         {EVENT_KEYCHAR, "KeyChar"},
      {EVENT_KEYREPEAT, "KeyRepeat"},   {EVENT_MOUSEDOWN, "MouseDown"}, {EVENT_MOUSEUP, "MouseUp"},
      {EVENT_MOUSEMOVE, "MouseMove"},   {EVENT_MOUSEWHEEL, "MouseWheel"}, {EVENT_APPHIDDEN, "AppHidden"},
      {EVENT_APPSHOWN, "AppShown"},     {0x999, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_STREQ(EventName(c.id), c.name) << c.id;
}

TEST(EventTest, HooksRunInOrderAndSeeTheReturnedEvent) {
  std::vector<std::string> seen;
  // Hook a returns a copy with data one higher, and hook b, added later, receives that returned
  // event, so the first emission records "a5" then "b6".
  const TEventHookId a = AddEventHook([&](const TEvent& e) {
    seen.push_back("a" + std::to_string(e.data));
    TEvent out = e;
    out.data += 1;
    return out;
  });
  const TEventHookId b = AddEventHook([&](const TEvent& e) {
    seen.push_back("b" + std::to_string(e.data));
    return e;
  });
  TEvent e;
  e.id = EVENT_KEYDOWN;
  e.data = 5;
  EmitEvent(e);
  // With a removed, b sees the caller's unchanged data again, giving "b5"; after b goes too, the
  // third emission records nothing.
  RemoveEventHook(a);
  EmitEvent(e);
  RemoveEventHook(b);
  EmitEvent(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"a5", "b6", "b5"}));
}

TEST(EventTest, FiltersRunFirstAndMaySwallowAnEvent) {
  std::vector<std::string> seen;
  // note builds a recording hook; who is captured by value because the returned lambda outlives
  // this call, while seen is shared by reference.
  const auto note = [&](const char* who) {
    return [&seen, who](const TEvent& e) {
      seen.push_back(who + std::to_string(e.data));
      TEvent out = e;
      if (std::string(who) == "f2" && e.data == 7) out.id = 0;  // swallowed
      return out;
    };
  };
  // The hook is added before both filters, yet the expected order has f1 and f2 before h on every
  // emission.
  const TEventHookId hook = AddEventHook(note("h"));
  const TEventHookId f1 = AddEventFilter(note("f1"));
  const TEventHookId f2 = AddEventFilter(note("f2"));
  TEvent e;
  e.id = EVENT_KEYDOWN;
  e.data = 5;
  EmitEvent(e);
  // f2 sets the id of this event to 0, so h never records the second emission's 7; the "h7" in the
  // expected list comes from the third emission.
  e.data = 7;
  EmitEvent(e);
  // Filters are removed through the same RemoveEventHook call as ordinary hooks.
  RemoveEventHook(f1);
  RemoveEventHook(f2);
  EmitEvent(e);
  RemoveEventHook(hook);
  EXPECT_EQ(seen, (std::vector<std::string>{"f15", "f25", "h5", "f17", "f27", "h7"}));
}

TEST(EventTest, HookRemovedDuringEmissionIsNotCalled) {
  int calls = 0;
  TEventHookId second = 0;
  // second is captured by reference, so this lambda sees the id assigned below rather than the 0
  // it starts with.
  const TEventHookId first = AddEventHook([&](const TEvent& e) {
    RemoveEventHook(second);
    return e;
  });
  second = AddEventHook([&](const TEvent& e) {
    ++calls;
    return e;
  });
  EmitEvent(TEvent{});
  RemoveEventHook(first);
  // calls stays 0: removing a hook during an emission takes effect for the rest of that same
  // emission.
  EXPECT_EQ(calls, 0);
}

TEST(EventTest, PumpDeliversInjectedEventsTranslated) {
  std::vector<TEvent> got;
  const TEventHookId h = AddEventHook([&](const TEvent& e) {
    got.push_back(e);
    return e;
  });
  platform::Event pe;
  pe.kind = platform::kMouseDown;
  pe.data = 2;
  // The platform's shift and alt bits are expected to arrive as MODIFIER_SHIFT and
  // MODIFIER_OPTION.
  pe.mods = platform::kModShift | platform::kModAlt;
  pe.x = 17;
  pe.y = 23;
  platform::InjectEvent(pe);
  PumpEvents();
  RemoveEventHook(h);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, EVENT_MOUSEDOWN);
  EXPECT_EQ(got[0].data, 2);
  EXPECT_EQ(got[0].mods, MODIFIER_SHIFT | MODIFIER_OPTION);
  EXPECT_EQ(got[0].x, 17);
  EXPECT_EQ(got[0].y, 23);
  // Events that come from the platform carry a null source; StartInputPolling's source filter
  // relies on this.
  EXPECT_EQ(got[0].source, nullptr);
}

TEST(EventTest, PumpInsideAHookDoesNothing) {
  // A hook that pumps again must not recurse: events keep their order and
  // each is handed over once.
  std::vector<int> order;
  int depth = 0, maxDepth = 0;
  // depth counts how deeply this hook is nested; a nested pump that delivered the next event would
  // push maxDepth to 2.
  const TEventHookId h = AddEventHook([&](const TEvent& e) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    order.push_back(e.data);
    PumpEvents();
    // WaitEvents is also expected to return at once inside a hook instead of blocking.
    WaitEvents();
    --depth;
    return e;
  });
  for (int i = 1; i <= 3; ++i) {
    platform::Event pe;
    pe.kind = platform::kKeyChar;
    pe.data = i;
    platform::InjectEvent(pe);
  }
  PumpEvents();
  RemoveEventHook(h);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(maxDepth, 1);
}

// A replacement driver sees the calls; restoring gives the platform's back.
class CountingDriver : public QuietSystemDriver {
 public:
  // Each counter records one call, so the test can see that PumpEvents reaches Poll and WaitEvents
  // reaches Wait.
  int polls = 0, waits = 0;
  void Poll() override { ++polls; }
  void Wait() override { ++waits; }
};

TEST(EventTest, ReplaceableSystemDriver) {
  auto d = std::make_shared<CountingDriver>();
  SetSystemDriver(d);
  EXPECT_EQ(&SystemDriver(), d.get());
  PumpEvents();
  WaitEvents();
  // Passing nullptr brings back the platform driver, so later tests do not keep using this one.
  SetSystemDriver(nullptr);
  EXPECT_NE(&SystemDriver(), d.get());
  EXPECT_EQ(d->polls, 1);
  EXPECT_EQ(d->waits, 1);
}

TEST(EventTest, ApplicationTitle) {
  SetApplicationTitle(u"Quillory demo");
  EXPECT_EQ(ApplicationTitle(), u"Quillory demo");
}

}  // namespace
