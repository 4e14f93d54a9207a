/*
 * Keeps every hook in one list, with filters ahead of plain hooks, each hook under an id from a
 * running counter, and hands events down that list. EmitEvent iterates over a copy, so hooks may
 * add or remove hooks while it runs.
 */
#include "engine/system/event.h"

#include <utility>
#include <vector>

namespace {

struct HookEntry {
  TEventHookId id;
  TEventHook hook;
  bool filter = false;
};

std::vector<HookEntry>& Hooks() {
  // Allocated once and never freed, so the list stays usable while other static objects are
  // destroyed.
  static auto* hooks = new std::vector<HookEntry>;
  return *hooks;
}

TEventHookId nextHookId = 1;

}  // namespace

const char* EventName(int id) {
  switch (id) {
    case EVENT_APPSUSPEND: return "AppSuspend";
    case EVENT_APPRESUME: return "AppResume";
    case EVENT_APPTERMINATE: return "AppTerminate";
    case EVENT_APPHIDDEN: return "AppHidden";
    case EVENT_APPSHOWN: return "AppShown";
    case EVENT_KEYDOWN: return "KeyDown";
    case EVENT_KEYUP: return "KeyUp";
    case EVENT_KEYCHAR: return "KeyChar";
    case EVENT_KEYREPEAT: return "KeyRepeat";
    case EVENT_MOUSEDOWN: return "MouseDown";
    case EVENT_MOUSEUP: return "MouseUp";
    case EVENT_MOUSEMOVE: return "MouseMove";
    case EVENT_MOUSEWHEEL: return "MouseWheel";
    default: return "Unknown";
  }
}

namespace {

TEventHookId AddEntry(TEventHook hook, bool filter) {
  // A null hook is refused and gets id 0.
  if (!hook) return 0;
  const TEventHookId id = nextHookId++;
  if (nextHookId <= 0) nextHookId = 1;
  auto& hooks = Hooks();
  // Filters stay ahead of every plain hook, in their own order.
  auto at = hooks.end();
  if (filter) {
    // A new filter goes after the existing ones: adding F2 to [F1, H1] gives [F1, F2, H1].
    at = hooks.begin();
    while (at != hooks.end() && at->filter) ++at;
  }
  hooks.insert(at, HookEntry{id, std::move(hook), filter});
  return id;
}

}  // namespace

TEventHookId AddEventHook(TEventHook hook) { return AddEntry(std::move(hook), false); }

TEventHookId AddEventFilter(TEventHook hook) { return AddEntry(std::move(hook), true); }

// An unknown id changes nothing.
void RemoveEventHook(TEventHookId id) {
  auto& hooks = Hooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->id == id) {
      hooks.erase(it);
      return;
    }
  }
}

void EmitEvent(const TEvent& event) {
  // A hook may add or remove hooks: run over a snapshot, skipping those removed
  // meanwhile; hooks added meanwhile see the next event.
  const std::vector<HookEntry> snapshot = Hooks();
  TEvent e = event;
  for (const HookEntry& h : snapshot) {
    bool live = false;
    for (const HookEntry& cur : Hooks()) {
      if (cur.id == h.id) {
        live = true;
        break;
      }
    }
    if (!live) continue;
    const int before = e.id;
    e = h.hook(e);
    // Only a change from a nonzero id to 0 swallows the event, so an event emitted with id 0
    // reaches every hook; each hook sees the event as the previous hook returned it.
    if (before != 0 && e.id == 0) return;  // swallowed
  }
}
