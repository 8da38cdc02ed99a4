// The object behind an EventHandlerRef, for code inside platform/gui only: one handler
// procedure with its event types and user data, installed on one window. Like windows,
// handler objects are never freed during the run, so a stale reference is harmless.
#pragma once

#include <vector>

#include "platform/gui/GuiTypes.h"

namespace platform::gui {

class Window;

class EventHandler {
 public:
  EventHandler(Window* window, EventHandlerUPP proc, std::vector<EventTypeSpec> types,
               void* userData)
      : window_(window), proc_(proc), types_(std::move(types)), userData_(userData) {}
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;

  // The live handler behind a reference; null for removed or unknown ones.
  static EventHandler* FromHandle(EventHandlerRef handle);
  static void Register(EventHandler* handler);

  bool Alive() const { return alive_; }
  Window* Owner() const { return window_; }
  bool Wants(OSType eventClass, UInt32 eventKind) const;
  OSStatus Call(Event& event) { return proc_(&event, userData_); }
  // Marks the handler removed; its owner stops calling it.
  void Retire();

 private:
  bool alive_ = true;
  Window* window_;
  EventHandlerUPP proc_;
  std::vector<EventTypeSpec> types_;
  void* userData_;
};

}  // namespace platform::gui
