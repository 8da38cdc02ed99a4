// The read-only text engine: one text object shown in a frame placed over a window's
// content, independent of any control, as the system's multilingual text engine is.
// The frame lives in window coordinates; moving it outside the window is how it is put
// out of sight. Its text always wraps at the frame's right edge, its background is
// white, its margins are top 2, left 3, bottom 2, right 1 pixels, and a vertical scroll
// bar appears when the text is longer than the frame; the mouse wheel and the keys
// (arrows, Page Up/Down, Space, Home, End) scroll it once it has the keyboard focus.
// The user can never change the text: the read-only state only decides whether the
// program's own SetData calls are accepted. Free of Qt in its interface.
//
// The frame is a child of the window and goes away with it; from then on every
// operation does nothing and the queries answer empty values. Not copyable.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gui/GuiTypes.h"

class QWidget;

namespace platform::gui {

class TextPane {
 public:
  // A new, empty and writable text object framed at frame (window coordinates), above
  // every control made before it. Null when the window is not alive.
  static std::unique_ptr<TextPane> Create(WindowRef window, const Rect& frame);
  ~TextPane();
  TextPane(const TextPane&) = delete;
  TextPane& operator=(const TextPane&) = delete;

  // Replaces the whole text. False, with the text unchanged, when the object is
  // read-only or its window is gone.
  bool SetData(std::u16string_view text);
  std::u16string Data() const;

  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;

  // Puts the insertion point at the start and scrolls the first line into view.
  void ShowStart();

  // A frame wholly outside its window is also kept out of the keyboard focus and the Tab
  // order until it is put back inside.
  void SetFrameBounds(const Rect& frame);
  Rect FrameBounds() const;  // all 0 when the window is gone

  // Repaints the frame now.
  void Draw();
  // Gives the frame the keyboard focus of its window (or takes it away).
  void Focus(bool focused);

  // The vertical scroll position, 0 at the top, in the scroll bar's own steps, and its
  // largest value (0 when the whole text fits).
  int ScrollPosition() const;
  int ScrollMaximum() const;
  bool IsScrollBarShown() const;

  // The pixel size of the text's font, the window system's standard font; 0 when the
  // window is gone.
  int FontPixelSize() const;

  // The name a screen reader speaks for the pane (the page it belongs to).
  void SetAccessibleName(std::u16string_view name);

  // The widget that shows the text, for tests that send it input directly; null when
  // the window is gone.
  QWidget* Widget() const;

 private:
  struct Impl;
  explicit TextPane(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gui
