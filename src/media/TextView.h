// A block of plain text shown read-only inside a window: the read-me and license pages.
// The control itself is an empty user pane; the text lives in a text object of the
// text engine whose frame is laid over the pane at the bounds the pane had when the
// view was set up. Hiding the view moves that frame out of the window; showing it puts
// the frame back on those saved bounds, wherever the pane has gone since.
//
// Texts are NUL-terminated byte strings in the default text encoding, or Unicode for a
// text read from a file as what it is (strings/DocumentText.h). The text wraps at
// the view's right edge, on white, with margins top 2, left 3, bottom 2, right 1; when
// it is longer than the view a vertical scroll bar appears, and the mouse wheel and the
// keys scroll it, so that a long license can be read to its end. The user can never
// change the text.
#pragma once

#include <memory>
#include <string_view>

#include "framework/AppControl.h"
#include "platform/gui/TextPane.h"

class TextView : public AppControl {
 public:
  // The features of the view's user pane: embedding, focus, idle, activate, special
  // background, focus on click, live feedback.
  static constexpr UInt32 kPaneFeatures = 1438;

  TextView() = default;
  ~TextView() override;

  // Makes the pane at bounds, its text object with the text (null: empty), and makes
  // the text read-only. False when the object already has a control, or the window
  // system refused the pane (its status is kept); no text object is made then.
  bool Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* text) override;
  // For a pane found by AttachByID: makes this view its reference (until the view is
  // destroyed) and sets up the text object over it.
  bool OnAttached() override;

  // Replaces the whole text and shows it from its first line; the view stays as
  // read-only as it was. False only for a view without a text object.
  bool SetText(const char* text, bool redraw);
  bool SetText(std::u16string_view text, bool redraw);

  // Moves and sizes the view: the pane, and the text frame when the view is shown (a
  // hidden view's frame comes back there when it is shown). False for an empty view.
  bool SetViewBounds(const Rect& bounds);

  bool Show(bool visible) override;
  bool Hide() override;

  // Where the text frame goes when the view is shown.
  const Rect& GetSavedBounds() const { return savedBounds_; }
  // The text object; null before the view is set up.
  platform::gui::TextPane* GetTextObject() const { return textObject_.get(); }

 private:
  // Makes the text object over the pane, once; true.
  bool SetUpTextObject();
  void MoveFrameAway();

  Rect savedBounds_;
  std::unique_ptr<platform::gui::TextPane> textObject_;
  bool readOnly_ = false;
};
