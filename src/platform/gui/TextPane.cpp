#include "platform/gui/TextPane.h"

#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

class TextFrame : public QPlainTextEdit {
 public:
  explicit TextFrame(QWidget* parent) : QPlainTextEdit(parent) {
    // Read-only for the user: selection by mouse only, so that the arrow and page keys
    // scroll the view instead of moving an insertion point.
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // The pointer keeps the shape it has over the window: nothing here can be edited.
    viewport()->setCursor(Qt::ArrowCursor);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    document()->setDocumentMargin(0);
    setViewportMargins(3, 2, 1, 2);  // left, top, right, bottom

    // The desktop's colours for text to read: its base under its text colour, so that
    // a dark desktop gives a dark pane. The margins round the viewport take the base
    // too, or they would show as a frame of the window colour.
    QPalette colours = palette();
    colours.setBrush(QPalette::Window, colours.brush(QPalette::Base));
    setPalette(colours);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
  }
};

QRect ToQRect(const Rect& r) {
  return QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

}  // namespace

struct TextPane::Impl {
  QPointer<TextFrame> frame;
  bool readOnly = false;
};

TextPane::TextPane(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TextPane::~TextPane() {
  if (impl_->frame) {
    impl_->frame->hide();
    impl_->frame->deleteLater();
  }
}

std::unique_ptr<TextPane> TextPane::Create(WindowRef window, const Rect& frame) {
  Window* owner = Window::FromHandle(window);
  if (owner == nullptr || owner->Widget() == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->frame = new TextFrame(owner->Widget());
  impl->frame->setGeometry(ToQRect(frame));
  impl->frame->raise();
  impl->frame->show();
  return std::unique_ptr<TextPane>(new TextPane(std::move(impl)));
}

bool TextPane::SetData(std::u16string_view text) {
  if (!impl_->frame || impl_->readOnly) return false;
  impl_->frame->setPlainText(
      QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
  return true;
}

std::u16string TextPane::Data() const {
  if (!impl_->frame) return std::u16string();
  QString text = impl_->frame->toPlainText();
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

void TextPane::SetReadOnly(bool readOnly) { impl_->readOnly = readOnly; }

bool TextPane::IsReadOnly() const { return impl_->readOnly; }

void TextPane::ShowStart() {
  if (!impl_->frame) return;
  QTextCursor cursor = impl_->frame->textCursor();
  cursor.movePosition(QTextCursor::Start);
  impl_->frame->setTextCursor(cursor);
  impl_->frame->ensureCursorVisible();
  impl_->frame->verticalScrollBar()->setValue(0);
}

void TextPane::SetFrameBounds(const Rect& frame) {
  if (!impl_->frame) return;
  QRect bounds = ToQRect(frame);
  impl_->frame->setGeometry(bounds);
  // A frame put out of sight takes no keys and no Tab stop either: it is hidden as well,
  // which gives its keyboard focus to the next control.
  QWidget* window = impl_->frame->parentWidget();
  impl_->frame->setVisible(window == nullptr || window->rect().intersects(bounds));
}

Rect TextPane::FrameBounds() const {
  Rect r;
  if (!impl_->frame) return r;
  QRect g = impl_->frame->geometry();
  r.left = static_cast<SInt16>(g.left());
  r.top = static_cast<SInt16>(g.top());
  r.right = static_cast<SInt16>(g.left() + g.width());
  r.bottom = static_cast<SInt16>(g.top() + g.height());
  return r;
}

void TextPane::Draw() {
  if (impl_->frame) impl_->frame->viewport()->update();
}

void TextPane::Focus(bool focused) {
  if (!impl_->frame) return;
  if (focused) {
    impl_->frame->setFocus(Qt::OtherFocusReason);
  } else {
    impl_->frame->clearFocus();
  }
}

int TextPane::ScrollPosition() const {
  return impl_->frame ? impl_->frame->verticalScrollBar()->value() : 0;
}

int TextPane::ScrollMaximum() const {
  return impl_->frame ? impl_->frame->verticalScrollBar()->maximum() : 0;
}

bool TextPane::IsScrollBarShown() const {
  return impl_->frame && impl_->frame->verticalScrollBar()->isVisibleTo(impl_->frame);
}

int TextPane::FontPixelSize() const {
  return impl_->frame ? QFontInfo(impl_->frame->font()).pixelSize() : 0;
}

void TextPane::SetAccessibleName(std::u16string_view name) {
  if (!impl_->frame) return;
  impl_->frame->setAccessibleName(
      QString(reinterpret_cast<const QChar*>(name.data()), static_cast<qsizetype>(name.size())));
}

QWidget* TextPane::Widget() const { return impl_->frame; }

}  // namespace platform::gui
