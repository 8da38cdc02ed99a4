/*
 * Finds out whether a handler reference is live by looking its address up in the registry, without
 * reading through it, and matches handlers to events by exact class and kind.
 */
#include "platform/gui/detail/EventHandler.h"

#include <algorithm>

#include "platform/gui/detail/HandleRegistry.h"

namespace platform::gui {

namespace {

using Registry = detail::HandleRegistry<EventHandler>;

}  // namespace

EventHandler* EventHandler::FromHandle(EventHandlerRef handle) {
  if (handle == nullptr) return nullptr;
  return Registry::Of().IsLive(handle) ? handle : nullptr;
}

void EventHandler::Register(EventHandler* handler) { Registry::Of().Add(handler); }

bool EventHandler::Wants(OSType eventClass, UInt32 eventKind) const {
  return std::any_of(types_.begin(), types_.end(), [&](const EventTypeSpec& type) {
    return type.eventClass == eventClass && type.eventKind == eventKind;
  });
}

void EventHandler::Retire() {
  // Window's RemoveHandler and Dispose both retire handlers; a repeated call stops here.
  if (!alive_) return;
  alive_ = false;
  Registry::Of().Retire(this);
}

}  // namespace platform::gui
