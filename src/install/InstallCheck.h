// The check before the first write: one pass over a package's items that works out, for
// every top-level item, where it goes (made or not), whether this process may write
// there (locks and read-only file systems stop root too), whether its names fit, and,
// for every file system, the bytes the installation adds there against the room it
// has. An installation starts only when the check passes; the check itself writes
// nothing, and it reads the disk only where something is already in place.
//
// Bytes: each file's data fork, and its sidecar (Finder information and resource fork)
// when it has one, rounded up to the file system's block; a block for each new folder;
// less what a replaced file held. A folder replaced as a whole is built beside the old
// one, which therefore counts until the new one is in place. Room: what an unprivileged
// user may use, less a margin (kMarginBlocks blocks and 1 % of the bytes needed). The
// receipt of each domain written (a line per object, and its spool beside it until it
// is written) and the uninstall program beside it count on the receipts folder's file
// system, when the bundle has an identifier to keep a receipt by.
//
// Objects, on a file system that limits them (inodes): each new file, its sidecar, each
// folder made (and its sidecar when it has Finder flags), each link, less the objects
// replaced in place; against the free inodes an unprivileged user may use, less a
// margin of kMarginObjects and 1 %.
//
// What the installation tells node by node keeps being told so and is no cause here: a
// folder that is missing and never made (a custom path's), an item without a folder (the
// classic domain), a name the installer refuses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/PathString.h"
#include "files/TargetChecks.h"

class InstallItem;

class InstallCheck {
 public:
  static constexpr uint64_t kMarginBlocks = 16;
  static constexpr uint64_t kMarginObjects = 16;

  enum class Cause {
    kNeedsRights,  // the permission bits refuse this user
    kLocked,       // a folder written into, or an object replaced, is locked
    kReadOnly,     // on a read-only file system
    kLongName,     // a name longer than the file system takes (with its sidecar's "._")
    kNoRoom,       // more bytes than the file system has room for
    kNoObjects,    // more files and folders than the file system has inodes for
  };
  struct Problem {
    Cause cause = Cause::kNeedsRights;
    HostPath place;                      // the folder, the object, or the file system's mount point
    std::string name;                    // kLongName: the first name too long, UTF-8
    int more = 0;                        // kLocked, kLongName: how many more of the same
    uint64_t needed = 0, available = 0;  // kNoRoom (bytes), kNoObjects (inodes)
  };
  // One file system the installation writes on.
  struct Volume {
    uint64_t id = 0;
    uint64_t blockSize = 1;
    uint64_t nameMax = 255;
    HostPath mountPoint;
    uint64_t needed = 0;     // with the margin
    uint64_t available = 0;  // what an unprivileged user may use
    int64_t added = 0;       // bytes the installation adds (negative: frees)
    // Inodes, where the file system limits them (countsObjects).
    bool countsObjects = false;
    uint64_t objectsNeeded = 0;     // with the margin
    uint64_t objectsAvailable = 0;  // what an unprivileged user may use
    int64_t objectsAdded = 0;
  };

  // Checks items as they would be installed now. True when nothing stands in the way.
  bool Run(const std::vector<std::unique_ptr<InstallItem>>& items);

  bool Passed() const { return problems_.empty(); }
  // Whether each problem is one that an administrator's rights would lift.
  bool OnlyRightsMissing() const;
  // In the order found: rights first, then the rest, the room last.
  const std::vector<Problem>& Problems() const { return problems_; }
  const std::vector<Volume>& Volumes() const { return volumes_; }

  // A problem as one line, UTF-8, without a line feed: "needs administrator rights to
  // write /opt: run it with sudo", "needs 120 MB on /home, 38 MB free", "needs 1200
  // inodes (files and folders) on /home, 300 free".
  static std::string Describe(const Problem& problem);
  // Bytes as a person reads them: "980 bytes", "4.2 KB", "120 MB" (powers of 1000).
  // Needed bytes are rounded up, free ones down, so a shortfall never reads as none.
  static std::string FormatBytes(uint64_t bytes, bool roundUp);

 private:
  struct Walk;
  Volume* VolumeOf(const HostPath& existing);
  // The receipt of the user's domain or the system's, with text bytes of object lines,
  // and the uninstall program beside it, on the receipts folder's file system.
  void AddReceipt(bool user, uint64_t text);
  void Note(Cause cause, const HostPath& place, const std::string& name = std::string());
  void NoteAccess(WriteAccess access, const HostPath& place);
  void NoteShortfall(Cause cause, const Volume& volume, uint64_t needed, uint64_t available);

  std::vector<Problem> problems_;
  std::vector<Volume> volumes_;
};
