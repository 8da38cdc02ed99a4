// Offscreen buffers as the windows hold them: a GWorldPtr names one 32-bit pixel
// surface that its holder owns from NewOffscreen until DisposeOffscreen.
#pragma once

#include "platform/gui/Offscreen.h"

using GWorldPtr = platform::gui::Offscreen*;

// Makes a buffer of width x height pixels with the given depth in bits. Only 32 bits
// deep buffers exist; any other depth, or a side outside 1..32767, fails with *out left
// untouched. The new buffer's pixels are all 0 until it is erased or written.
bool NewOffscreen(GWorldPtr* out, int width, int height, int depth);

// Frees the buffer *ref names and sets *ref to null; does nothing for a null buffer.
// Always true.
bool DisposeOffscreen(GWorldPtr* ref);

// Paints every pixel of the buffer in its background colour, opaque white. Does
// nothing for a null buffer.
void EraseOffscreen(GWorldPtr offscreen);
