/*
 * Keeps the registry that tells live event handlers from retired ones. Register enters a handler
 * in both lists, Retire takes it out of the live list only, and FromHandle accepts a handle only
 * while it is in that list.
 */
#include "platform/gui/EventHandler.h"

#include <algorithm>

namespace platform::gui {

namespace {

// Every handler ever installed (never freed, so references stay unique) and the live
// ones.
std::vector<EventHandler*>& Everything() {
  static auto* all = new std::vector<EventHandler*>;
  return *all;
}
std::vector<EventHandler*>& LiveHandlers() {
  static auto* live = new std::vector<EventHandler*>;
  return *live;
}

}  // namespace

EventHandler* EventHandler::FromHandle(EventHandlerRef handle) {
  if (handle == nullptr) return nullptr;
  auto& live = LiveHandlers();
  // Only addresses are compared, so a stale handle is never dereferenced.
  return std::find(live.begin(), live.end(), handle) != live.end() ? handle : nullptr;
}

void EventHandler::Register(EventHandler* handler) {
  Everything().push_back(handler);
  LiveHandlers().push_back(handler);
}

bool EventHandler::Wants(OSType eventClass, UInt32 eventKind) const {
  // Kinds are numbered per class, so both must match: kind 1 is kEventControlHit under 'cntl' but
  // kEventRawKeyDown under 'keyb'.
  return std::any_of(types_.begin(), types_.end(), [&](const EventTypeSpec& type) {
    return type.eventClass == eventClass && type.eventKind == eventKind;
  });
}

void EventHandler::Retire() {
  if (!alive_) return;
  alive_ = false;
  auto& live = LiveHandlers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

}  // namespace platform::gui
