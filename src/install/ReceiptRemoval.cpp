/*
 * Takes recorded objects off the disk, deepest path first, and sorts the outcome into a count,
 * lines for people and objects still to be listed. Each object is observed again at its turn and
 * compared with its record; one that matches is checked for locks and then deleted. Paths in the
 * lines pass through DisplayPath.
 */
#include "install/ReceiptRemoval.h"

#include <algorithm>
#include <cstdio>

#include "files/FolderListing.h"
#include "files/TargetChecks.h"

namespace {

size_t Depth(const HostPath& path) {
  return static_cast<size_t>(std::count(path.Bytes().begin(), path.Bytes().end(), '/'));
}

std::string Line(const HostPath& path, const char* why) { return DisplayPath(path) + ": " + why; }

}  // namespace

std::string DisplayPath(const HostPath& path) {
  std::string out;
  // Read as unsigned, so that bytes from 0x80 up (UTF-8 names) are not negative, which would put
  // them below 0x20 and escape them.
  for (unsigned char c : path.Bytes()) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      // Backslash, x, two digits and the terminating null fill the five bytes; a newline becomes
      // \x0A.
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

ObjectRemoval RemoveObjects(const std::vector<ReceiptObject>& objects,
                            const std::function<bool(const HostPath& path)>& own) {
  // Deepest first, so that a folder comes after what it holds.
  std::vector<const ReceiptObject*> order;
  for (const ReceiptObject& object : objects) order.push_back(&object);
  std::stable_sort(order.begin(), order.end(), [](const ReceiptObject* a, const ReceiptObject* b) {
    size_t da = Depth(a->path);
    size_t db = Depth(b->path);
    // Equal depths fall back to descending bytes, for a fixed order: /a/b/c (3) goes before /a/c,
    // and that before /a/b (both 2).
    return da != db ? da > db : a->path.Bytes() > b->path.Bytes();
  });
  ObjectRemoval outcome;
  for (const ReceiptObject* object : order) {
    const HostPath& path = object->path;
    ReceiptObject seen;
    if (!ReceiptObject::Observe(path, &seen)) continue;  // gone already
    if (!seen.SameAs(*object)) {
      outcome.kept.push_back(Line(path, "changed since it was installed, kept"));
      continue;
    }
    // Removing a name changes its parent folder, so the parent's lock counts for each kind; a link
    // is judged by that alone.
    if (IsLockedPath(path.Parent()) ||
        (object->kind != ReceiptObject::Kind::kLink && IsLockedPath(path))) {
      outcome.kept.push_back(Line(path, "locked, not removed"));
      outcome.left.push_back(*object);
      continue;
    }
    if (object->kind == ReceiptObject::Kind::kFolder) {
      // The non-recursive delete doubles as the test for emptiness: listed contents are deeper and
      // had their turn already.
      if (DeleteFolder(path, /*recursive=*/false)) {
        ++outcome.removed;
        continue;
      }
      // Something that is not the package's is in it: the folder stays, and so does
      // what is in it.
      std::vector<FolderEntry> entries;
      ListFolder(path, &entries);
      bool foreign = false;
      for (const FolderEntry& entry : entries) {
        if (!own(entry.path)) {
          outcome.kept.push_back(Line(entry.path, "not installed by the package, kept"));
          foreign = true;
        }
      }
      if (foreign)
        outcome.kept.push_back(Line(path, "holds what the package did not install, kept"));
      continue;
    }
    if (!DeleteFile(path, /*unlinkIfBusy=*/false)) {
      outcome.kept.push_back(Line(path, "could not be removed"));
      outcome.left.push_back(*object);
      continue;
    }
    ++outcome.removed;
  }
  return outcome;
}
