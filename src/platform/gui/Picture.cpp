#include "platform/gui/Picture.h"

#include <QImage>

namespace platform::gui {

Picture::Picture(std::unique_ptr<QImage> image) : image_(std::move(image)) {}

Picture::~Picture() = default;

PictureRef Picture::Record(const Offscreen& source, int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  QImage copy(source.Width(), source.Height(), QImage::Format_RGB32);
  if (copy.isNull()) return nullptr;
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* in = source.BaseAddress() + static_cast<size_t>(y) * source.RowBytes();
    auto* out = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < source.Width(); ++x, in += 4) out[x] = qRgb(in[1], in[2], in[3]);
  }
  if (copy.width() != width || copy.height() != height) {
    copy = copy.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (copy.isNull()) return nullptr;
  }
  return PictureRef(new Picture(std::make_unique<QImage>(std::move(copy))));
}

int Picture::Width() const { return image_->width(); }

int Picture::Height() const { return image_->height(); }

uint32_t Picture::ColorAt(int x, int y) const {
  if (!image_->valid(x, y)) return 0;
  return image_->pixel(x, y) & 0xFFFFFF;
}

}  // namespace platform::gui
