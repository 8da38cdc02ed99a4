// What a window learns of a drag that reaches it: where it was dropped, the modifier
// keys, and its items with their flavours. Nothing in the program turns drag receiving
// on; the type exists so that the window's drop hooks can be reached and tried.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

// The flavour of an item that names a file.
constexpr OSType kDragFlavorTypeHFS = FourCC("hfs ");

struct DragItem {
  OSType flavor = 0;
  // For kDragFlavorTypeHFS: the file's path (a path string in the default encoding).
  std::string path;
};

struct Drag {
  Point dropPoint;
  UInt32 modifiers = 0;
  std::vector<DragItem> items;
};

using DragRef = const Drag*;
