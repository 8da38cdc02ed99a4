// Changes to the Finder information of a file or folder, field by field, as the
// installer's nodes describe them, and their meeting with the 32 bytes the catalog
// keeps (platform/fs/FinderInfo.h).
#pragma once

#include "platform/MacTypes.h"

// The fields of a FileInfoChange that its mask applies.
constexpr UInt32 kFileTypeField = 0x01;
constexpr UInt32 kFileCreatorField = 0x02;
constexpr UInt32 kFileFlagsField = 0x04;
constexpr UInt32 kFileLocationField = 0x08;
constexpr UInt32 kFileReservedField = 0x10;
constexpr UInt32 kAllFileFields = 0x1F;

struct FileInfoChange {
  UInt32 mask = 0;  // which fields to apply
  OSType fileType = 0;
  OSType fileCreator = 0;
  UInt16 finderFlags = 0;
  Point location;
  UInt16 reservedField = 0;
};

// The fields of a FolderInfoChange that its mask applies.
constexpr UInt32 kFolderBoundsField = 0x01;
constexpr UInt32 kFolderFlagsField = 0x02;
constexpr UInt32 kFolderLocationField = 0x04;
constexpr UInt32 kAllFolderFields = 0x07;

struct FolderInfoChange {
  UInt32 mask = 0;  // which fields to apply
  UInt16 finderFlags = 0;
  Rect windowBounds;
  Point location;
};

// Applies the fields change's mask names to the Finder information bytes info.
void ApplyFileChange(const FileInfoChange& change, UInt8* info);
void ApplyFolderChange(const FolderInfoChange& change, UInt8* info);
// Every field of the Finder information bytes info (the mask set to all).
FileInfoChange FileInfoOf(const UInt8* info);
FolderInfoChange FolderInfoOf(const UInt8* info);
