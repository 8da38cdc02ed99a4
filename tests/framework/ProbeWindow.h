// A window for tests that writes down every hook call, as "Name(arguments)", and answers
// each hook as told (declining unless told otherwise).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/AppWindow.h"
#include "platform/gui/GuiTypes.h"

// Each hook first appends its record to calls and then takes its result from answers or from a
// callback. Tests set the public fields beforehand and compare the records afterwards.
class ProbeWindow : public AppWindow {
 public:
  // Records stay in order of arrival and nothing here clears them, so a test interested only in
  // later calls must empty the vector itself.
  std::vector<std::string> calls;
  // Hooks (by name) that answer true.
  std::map<std::string, bool> answers;
  // Runs inside Command; its result replaces the answer for Command.
  std::function<bool(UInt32)> onCommand;
  std::function<bool()> onBuild;
  // When set, it replaces the whole of Close, and AppWindow::Close is not run.
  std::function<bool()> onClose;
  // Pairs of new and previous focus, kept apart because the text record of ControlFocusChanged
  // carries no arguments.
  std::vector<std::pair<ControlRef, ControlRef>> focusChanges;

  // Calls of one hook, in order.
  std::vector<std::string> CallsOf(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      // Searching backwards from position 0 tests only the start of the record, so "Moved" does
      // not pick up "MouseMoved(1,2,0)"; the parenthesis makes the whole name match.
      if (call.rfind(name + "(", 0) == 0) found.push_back(call);
    }
    return found;
  }
  // Calls other than the drawing ones, which the window system makes at its own pace.
  std::vector<std::string> InputCalls() const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      // PreHandleEvent records are left out too; they are matched by prefix because the event kind
      // in them varies.
      if (call != "Draw()" && call.rfind("PreHandleEvent", 0) != 0) found.push_back(call);
    }
    return found;
  }

  bool PreHandleEvent(EventRef& event) override {
    calls.push_back("PreHandleEvent(" + std::to_string(event->eventKind) + ")");
    return Answer("PreHandleEvent");
  }
  bool Build() override {
    calls.push_back("Build()");
    return onBuild ? onBuild() : Answer("Build");
  }
  bool Close() override {
    calls.push_back("Close()");
    if (onClose) return onClose();
    // Unlike the other hooks, Close defaults to true, so an unprepared window really closes. A
    // false answer refuses; a true one passes on the base class's result.
    return Answer("Close", true) ? AppWindow::Close() : false;
  }
  bool Draw() override {
    calls.push_back("Draw()");
    return Answer("Draw");
  }
  bool Command(UInt32 command, EventRef& /*event*/) override {
    calls.push_back("Command(" + Code(command) + ")");
    return onCommand ? onCommand(command) : Answer("Command");
  }
  bool Resized(int width, int height) override {
    calls.push_back("Resized(" + std::to_string(width) + "," + std::to_string(height) + ")");
    return Answer("Resized");
  }
  // The rectangle is recorded as left, top, right, bottom and is not changed, so a true answer
  // leaves the proposed bounds as they were. The pointer must not be null.
  bool BoundsChanging(Rect* bounds, int unused) override {
    calls.push_back("BoundsChanging(" + std::to_string(bounds->left) + "," +
                    std::to_string(bounds->top) + "," + std::to_string(bounds->right) + "," +
                    std::to_string(bounds->bottom) + "," + std::to_string(unused) + ")");
    return Answer("BoundsChanging");
  }
  bool Moved(int left, int top) override {
    calls.push_back("Moved(" + std::to_string(left) + "," + std::to_string(top) + ")");
    return Answer("Moved");
  }
  bool LeftMouseDown(int x, int y, UInt32 m) override { return Mouse("LeftMouseDown", x, y, m); }
  bool LeftMouseUp(int x, int y, UInt32 m) override { return Mouse("LeftMouseUp", x, y, m); }
  bool RightMouseDown(int x, int y, UInt32 m) override { return Mouse("RightMouseDown", x, y, m); }
  bool RightMouseUp(int x, int y, UInt32 m) override { return Mouse("RightMouseUp", x, y, m); }
  bool MouseMoved(int x, int y, UInt32 m) override { return Mouse("MouseMoved", x, y, m); }
  bool KeyDown(EventRef& event) override {
    // An event without a key code is recorded as 0, the same text as key code 0.
    calls.push_back("KeyDown(" + std::to_string(event->keyCode.value_or(0)) + ")");
    return Answer("KeyDown");
  }
  bool KeyUp(EventRef& event) override {
    calls.push_back("KeyUp(" + std::to_string(event->keyCode.value_or(0)) + ")");
    return Answer("KeyUp");
  }
  bool OtherEvent(UInt32 eventClass, UInt32 eventKind, EventRef& /*event*/) override {
    // The class is written as four characters and the kind as a number, so class 'wind' with kind
    // 5 gives "OtherEvent(wind,5)".
    calls.push_back("OtherEvent(" + Code(eventClass) + "," + std::to_string(eventKind) + ")");
    return Answer("OtherEvent");
  }
  bool ControlFocusChanged(ControlRef now, ControlRef before) override {
    calls.push_back("ControlFocusChanged()");
    focusChanges.emplace_back(now, before);
    return Answer("ControlFocusChanged");
  }

  // Takes the bytes from the highest down: 0x71756974 gives "quit". The result has four characters
  // even when some bytes are zero or unprintable.
  static std::string Code(UInt32 code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
    return text;
  }

 private:
  bool Answer(const std::string& name, bool otherwise = false) const {
    // Uses find because operator[] would insert a missing name and cannot be called in a const
    // method. A stored false differs from a missing entry only where the fallback is true, as in
    // Close.
    auto found = answers.find(name);
    return found == answers.end() ? otherwise : found->second;
  }
  // The mouse hooks share this, so their records have one form, with modifiers in decimal:
  // "LeftMouseDown(10,20,256)". The name is also the key looked up in answers.
  bool Mouse(const std::string& name, int x, int y, UInt32 modifiers) {
    calls.push_back(name + "(" + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(modifiers) + ")");
    return Answer(name);
  }
};
