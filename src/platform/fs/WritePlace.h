// What a place offers an installation before it writes there: whether this process may
// write in a folder, what is already at a path, and the room on the file system that
// holds it. Only questions: nothing here changes the disk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/MacTypes.h"

namespace platform::fs {

// The file system that holds an existing path.
struct VolumeRoom {
  uint64_t volumeID = 0;   // the device, as GetCatalogInfo gives it
  uint64_t blockSize = 0;  // the unit the file system allocates in (at least 1)
  // The bytes an unprivileged user may still use (statvfs's f_bavail): root may use a
  // reserve beyond them, which an installation leaves to the system.
  uint64_t available = 0;
  // Whether the file system limits its objects (f_files is not 0), and then the inodes an
  // unprivileged user may still take (f_favail).
  bool countsObjects = false;
  uint64_t objectsAvailable = 0;
  uint64_t nameMax = 0;    // the longest name, in bytes
  std::string mountPoint;  // where it is mounted: the highest folder above path on it
};

// The room of the file system that holds path (which must exist); fnfErr when it does
// not, the failing status otherwise.
OSErr GetVolumeRoom(const std::string& path, VolumeRoom* room);

enum class WriteAccess {
  kAllowed,
  kDenied,    // the permission bits refuse this user: another user (root) may
  kLocked,    // no write permission bit: the file layer writes there for nobody
  kReadOnly,  // a read-only file system: nobody may
  kMissing,   // not a folder, or not there
};

// Whether this process (as its effective user, root included) may make and remove
// entries in folder.
WriteAccess GetWriteAccess(const std::string& folder);

// The nearest folder at or above path that exists (through links); "/" at worst. path
// must be absolute.
std::string NearestExistingFolder(const std::string& path);

// What is at a path, itself (a link as a link).
struct PlacedObject {
  bool exists = false;
  bool isFolder = false;
  bool locked = false;     // no write permission bit; a link is never locked
  uint64_t allocated = 0;  // bytes the file system gives its data
};
void GetPlacedObject(const std::string& path, PlacedObject* object);

}  // namespace platform::fs
