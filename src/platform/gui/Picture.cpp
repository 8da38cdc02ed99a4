/*
 * Records an Offscreen as a QImage that the Picture owns. Both ways of recording begin with
 * ColoursOf, which copies the pixels, so later drawing into the source does not change the
 * picture. RecordFitted works in physical pixels and stores the screen's ratio in the image;
 * Width, Height and ColorAt use that ratio to speak in logical units.
 */
#include "platform/gui/Picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <cmath>

namespace platform::gui {

Picture::Picture(std::unique_ptr<QImage> image) : image_(std::move(image)) {}

Picture::~Picture() = default;

namespace {

// The colours of the whole surface; a null image when memory runs out.
QImage ColoursOf(const Offscreen& source) {
  QImage copy(source.Width(), source.Height(), QImage::Format_RGB32);
  if (copy.isNull()) return copy;
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* in = source.BaseAddress() + static_cast<size_t>(y) * source.RowBytes();
    auto* out = reinterpret_cast<QRgb*>(copy.scanLine(y));
    // The alpha byte in[0] is skipped, and qRgb makes each pixel opaque.
    for (int x = 0; x < source.Width(); ++x, in += 4) out[x] = qRgb(in[1], in[2], in[3]);
  }
  return copy;
}

}  // namespace

double Picture::ScreenPixelRatio() {
  // Screens exist only under a QGuiApplication; without one the ratio is 1.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 1;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? std::max(1.0, screen->devicePixelRatio()) : 1;
}

PictureRef Picture::RecordFitted(const Offscreen& source, int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  const QImage colours = ColoursOf(source);
  if (colours.isNull()) return nullptr;
  const double ratio = ScreenPixelRatio();
  // Rounded up so that a fractional ratio loses no part of a pixel: 101 at ratio 1.5 gives 151.5,
  // hence 152.
  QImage fitted(static_cast<int>(std::ceil(width * ratio)),
                static_cast<int>(std::ceil(height * ratio)), QImage::Format_RGB32);
  if (fitted.isNull()) return nullptr;
  fitted.fill(QGuiApplication::palette().color(QPalette::Base));
  const QSize shown = colours.size().scaled(fitted.size(), Qt::KeepAspectRatio);
  // Centres the scaled image and leaves bars in the base colour: a 200 x 100 source fitted into
  // 100 x 100 pixels is shown as 100 x 50 at (0, 25).
  const QRect target((fitted.width() - shown.width()) / 2, (fitted.height() - shown.height()) / 2,
                     shown.width(), shown.height());
  {
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, colours);
  }
  // Set only after painting, since the painter would otherwise take target in logical units; the
  // painter's block has ended by now, so the image can be moved.
  fitted.setDevicePixelRatio(ratio);
  return PictureRef(new Picture(std::make_unique<QImage>(std::move(fitted))));
}

PictureRef Picture::Record(const Offscreen& source, int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  QImage copy = ColoursOf(source);
  if (copy.isNull()) return nullptr;
  if (copy.width() != width || copy.height() != height) {
    // The fast transformation picks existing pixels and blends no new colours.
    copy = copy.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (copy.isNull()) return nullptr;
  }
  return PictureRef(new Picture(std::make_unique<QImage>(std::move(copy))));
}

int Picture::Width() const {
  // Rounding undoes the ceiling made in RecordFitted: 152 / 1.5 is 101.33, which gives 101 again.
  return static_cast<int>(std::lround(image_->width() / image_->devicePixelRatio()));
}

int Picture::Height() const {
  return static_cast<int>(std::lround(image_->height() / image_->devicePixelRatio()));
}

uint32_t Picture::ColorAt(int x, int y) const {
  const double ratio = image_->devicePixelRatio();
  // Logical to physical: x = 10 at ratio 1.5 reads column 15.
  const int px = static_cast<int>(x * ratio), py = static_cast<int>(y * ratio);
  if (x < 0 || y < 0 || !image_->valid(px, py)) return 0;
  // The mask drops the alpha byte, so black also yields 0, the same as a point outside.
  return image_->pixel(px, py) & 0xFFFFFF;
}

}  // namespace platform::gui
