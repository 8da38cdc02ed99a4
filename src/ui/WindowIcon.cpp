/*
 * Turns the icon family named in the bundle's Info.plist into offscreen images and hands them to
 * the window system. The file is read whole, split into PNG entries, and each entry is decoded,
 * filtered and copied in turn. A missing name, an unreadable file or a family that cannot be split
 * ends early with an empty list, the same call that a family with no usable image comes to.
 */
#include "ui/WindowIcon.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/BundleResources.h"
#include "files/IconFamily.h"
#include "files/PathString.h"
#include "files/WholeFile.h"
#include "media/OffscreenBuffer.h"
#include "media/PngImage.h"
#include "platform/bundle/MainBundle.h"
#include "platform/gui/WindowManager.h"

namespace {

// Sizes above this are never drawn for a window; leaving them out keeps a family's
// largest images from taking memory for nothing.
constexpr UInt32 kLargestSide = 1024;

struct OffscreenDeleter {
  void operator()(platform::gui::Offscreen* offscreen) const { DisposeOffscreen(&offscreen); }
};

}  // namespace

bool SetBundleWindowIcon() {
  std::string name;
  if (!platform::bundle::GetInfoString("CFBundleIconFile", &name) || name.empty()) {
    return platform::gui::SetApplicationIcon({});
  }
  // The key may leave out the extension of the family's file.
  if (name.find('.') == std::string::npos) name += ".icns";
  HostPath path;
  std::string family;
  std::vector<std::string_view> pngs;
  if (!GetBundleResourcePath(path, name.c_str()) ||
      !ReadWholeFile(path, &family, icon_family::kMaxFamilyBytes) ||
      !icon_family::ReadPngEntries(family, &pngs)) {
    return platform::gui::SetApplicationIcon({});
  }
  std::vector<std::unique_ptr<platform::gui::Offscreen, OffscreenDeleter>> images;
  // Widths already taken; of several images with one width, the first that passes the tests is
  // kept.
  std::set<UInt32> sides;
  for (std::string_view png : pngs) {
    PngImage image;
    // The order matters: the width is recorded last, so an image that is damaged or too large does
    // not keep a later one of the same width out.
    if (!image.Decode(reinterpret_cast<const UInt8*>(png.data()), png.size()) ||
        image.Width() > kLargestSide || image.Height() > kLargestSide ||
        !sides.insert(image.Width()).second) {
      continue;
    }
    GWorldPtr offscreen = nullptr;
    if (!NewOffscreen(&offscreen, static_cast<int>(image.Width()), static_cast<int>(image.Height()),
                      32)) {
      continue;
    }
    image.CopyToOffscreen(offscreen, 0, 0);
    images.emplace_back(offscreen);
  }
  // Borrowed pointers only: images still owns the offscreens and disposes of them when this
  // function returns.
  std::vector<const platform::gui::Offscreen*> shown;
  for (const auto& image : images) shown.push_back(image.get());
  return platform::gui::SetApplicationIcon(shown);
}
