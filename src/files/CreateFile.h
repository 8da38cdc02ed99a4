// Making an empty file with its type, creator and Finder flags, and marking a file
// invisible or locked.
#pragma once

#include "files/PathString.h"
#include "platform/fs/FinderInfo.h"

struct NewFileInfo {
  OSType creator = FourCC("????");
  OSType type = FourCC("????");
  bool invisible = false;
  bool locked = false;
};

// Finder flags the program names.
constexpr UInt16 kIsInvisible = 0x4000;
constexpr UInt16 kHasBeenInited = 0x0100;

// Makes an empty file at path. Without replaceExisting, false when anything has the
// name; with it, an existing file or link is deleted first (never a folder).
bool CreateFile(const PathString& path, const NewFileInfo* info, bool replaceExisting);
bool CreateFile(const HostPath& path, const NewFileInfo* info, bool replaceExisting);
bool SetFileInvisible(const FSRef& file, bool invisible);
bool SetFileLocked(const FSRef& file, bool locked);

// The Finder information a new file made with info (or with the defaults) starts with.
platform::fs::FinderInfo InitialFinderInfo(const NewFileInfo* info);
// Sets or clears one Finder flag of info.
void SetFinderFlag(platform::fs::FinderInfo* info, UInt16 flag, bool on);
