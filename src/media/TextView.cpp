/*
 * Shows text through two objects kept in step: a pane control in the window and a text object with
 * a frame of its own. Create makes the pane and OnAttached takes a found one; both then rely on
 * SetUpTextObject for the text object. Hiding the view moves the text frame away, and savedBounds_
 * remembers where Show must put it back.
 */
#include "media/TextView.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"
#include "strings/SystemStrings.h"

namespace gui = platform::gui;

namespace {

// Outside every window: where the text frame waits while the view is hidden.
constexpr Rect kFrameAway{-1000, -1000, 0, 0};

}  // namespace

TextView::~TextView() {
  // A pane found by AttachByID outlives the view: it must not keep naming it, or the
  // window's disposal would reach a destroyed object through the reference.
  ControlRef pane = GetControlRef();
  // The reference is cleared only while it still names this view, so that one set later for
  // another object is left alone.
  if (pane != nullptr && !OwnsControl() && gui::GetControlReference(pane) == this) {
    gui::SetControlReference(pane, nullptr);
  }
}

bool TextView::Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* text) {
  if (!AppControl::Create(window, command, bounds, text) || window == nullptr) return false;
  ControlRef pane = nullptr;
  OSStatus status =
      gui::CreateUserPaneControl(window->GetWindowRef(), bounds, kPaneFeatures, &pane);
  if (status != noErr) {
    SetLastStatus(status);
    return false;
  }
  // The order matters: SetUpTextObject finds the pane through GetControlRef, and SetText fails
  // until there is a text object.
  SetNewControl(pane);
  SetUpTextObject();
  SetText(text, true);
  if (textObject_) {
    textObject_->Draw();
    textObject_->SetReadOnly(true);
  }
  gui::Draw1Control(pane);
  readOnly_ = true;
  return Attach(window, command);
}

bool TextView::OnAttached() {
  gui::SetControlReference(GetControlRef(), this);
  return SetUpTextObject();
}

bool TextView::SetUpTextObject() {
  // A repeated call keeps the existing text object, and with it the text already set.
  if (textObject_) return true;
  ControlRef pane = GetControlRef();
  gui::GetControlBounds(pane, &savedBounds_);
  textObject_ = gui::TextPane::Create(gui::GetControlOwner(pane), savedBounds_);
  if (textObject_) textObject_->Focus(true);
  return true;
}

bool TextView::SetText(const char* text, bool redraw) {
  if (!textObject_) return false;
  CFStringRef string = CreateCFString(text != nullptr ? text : "");
  // If no string could be made, the view is emptied rather than left with its old text.
  return SetText(string ? std::u16string_view(string->Units()) : std::u16string_view(), redraw);
}

bool TextView::SetText(std::u16string_view text, bool redraw) {
  if (!textObject_) return false;
  // Lifted only around the change and restored below, so that readOnly_ itself stays as it was.
  if (readOnly_) textObject_->SetReadOnly(false);
  textObject_->SetData(text);
  textObject_->ShowStart();
  if (readOnly_) textObject_->SetReadOnly(true);
  if (redraw) {
    // The pane is drawn first, so that the text ends up on top of it.
    if (ControlRef pane = GetControlRef()) gui::Draw1Control(pane);
    textObject_->Draw();
  }
  return true;
}

void TextView::MoveFrameAway() {
  if (textObject_) textObject_->SetFrameBounds(kFrameAway);
}

bool TextView::SetViewBounds(const Rect& bounds) {
  ControlRef pane = GetControlRef();
  if (pane == nullptr || gui::SetControlBounds(pane, &bounds) != noErr) return false;
  savedBounds_ = bounds;
  // While the view is hidden the new bounds are only remembered: moving the frame now would bring
  // the text back into the window without its pane. Show applies them later.
  if (textObject_ && gui::IsControlVisible(pane)) textObject_->SetFrameBounds(bounds);
  return true;
}

bool TextView::Show(bool visible) {
  if (visible) {
    if (textObject_) textObject_->SetFrameBounds(savedBounds_);
  } else {
    MoveFrameAway();
  }
  AppControl::Show(visible);
  return true;
}

bool TextView::Hide() {
  MoveFrameAway();
  AppControl::Hide();
  return true;
}
