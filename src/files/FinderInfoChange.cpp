/*
 * Translates between change records and raw Finder information bytes, in both directions. Applying
 * writes only the fields whose mask bits are set; reading fills every field and sets the full
 * mask, so a record read from one object can be applied whole to another.
 */
#include "files/FinderInfoChange.h"

#include "platform/fs/FinderInfo.h"

namespace fs = platform::fs;

// A mask of 0x05 writes the type and the flags, leaving creator, location and reserved field
// untouched.
void ApplyFileChange(const FileInfoChange& change, UInt8* info) {
  if (change.mask & kFileTypeField) fs::SetFileType(info, change.fileType);
  if (change.mask & kFileCreatorField) fs::SetFileCreator(info, change.fileCreator);
  if (change.mask & kFileFlagsField) fs::SetFinderFlags(info, change.finderFlags);
  if (change.mask & kFileLocationField) fs::SetFinderLocation(info, change.location);
  if (change.mask & kFileReservedField) fs::SetFileReservedField(info, change.reservedField);
}

// Folder masks have their own numbering: 0x01 is the window bounds here but the file type in
// ApplyFileChange, so the two must not be mixed.
void ApplyFolderChange(const FolderInfoChange& change, UInt8* info) {
  if (change.mask & kFolderBoundsField) fs::SetFolderWindowBounds(info, change.windowBounds);
  if (change.mask & kFolderFlagsField) fs::SetFinderFlags(info, change.finderFlags);
  if (change.mask & kFolderLocationField) fs::SetFinderLocation(info, change.location);
}

FileInfoChange FileInfoOf(const UInt8* info) {
  FileInfoChange change;
  change.mask = kAllFileFields;
  change.fileType = fs::FileType(info);
  change.fileCreator = fs::FileCreator(info);
  change.finderFlags = fs::FinderFlags(info);
  change.location = fs::FinderLocation(info);
  change.reservedField = fs::FileReservedField(info);
  return change;
}

FolderInfoChange FolderInfoOf(const UInt8* info) {
  FolderInfoChange change;
  change.mask = kAllFolderFields;
  change.windowBounds = fs::FolderWindowBounds(info);
  change.finderFlags = fs::FinderFlags(info);
  change.location = fs::FinderLocation(info);
  return change;
}
