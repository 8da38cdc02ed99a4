/*
 * Makes, frees and whitens surfaces held by raw pointer. NewOffscreen keeps the surface in a
 * unique_ptr until creation has succeeded, then releases it to the caller, who must dispose of it.
 */
#include "media/OffscreenBuffer.h"

bool NewOffscreen(GWorldPtr* out, int width, int height, int depth) {
  if (out == nullptr || depth != 32) return false;
  std::unique_ptr<platform::gui::Offscreen> surface =
      platform::gui::Offscreen::Create(width, height);
  if (!surface) return false;
  *out = surface.release();
  return true;
}

bool DisposeOffscreen(GWorldPtr* ref) {
  if (ref != nullptr && *ref != nullptr) {
    delete *ref;
    *ref = nullptr;
  }
  return true;
}

void EraseOffscreen(GWorldPtr offscreen) {
  if (offscreen != nullptr) offscreen->Fill(0xFF, 0xFF, 0xFF, 0xFF);
}
