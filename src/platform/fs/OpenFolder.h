// Folders reached through open descriptors rather than by name, so that nobody who can
// rename a folder, or one above it, while a run works moves where its objects land.
//
// A FolderAnchor holds a folder open for as long as it lives. Every OpenFolder of a
// folder at or below an anchor's path starts from the latest such anchor (the deepest,
// as anchors nest the way the folders they hold do) and goes down
// one component at a time, relative to the descriptor it has, never following a link:
// what is made, renamed or removed in it is in the anchored folder's tree, whatever was
// renamed in the meantime, and a link that stands in the place of a folder below an
// anchor is not entered. A folder no anchor holds is opened by its path (links
// followed: the destination folder itself may be one).
//
// Host paths. Safe to use from several threads: the anchors are the whole process's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/MacTypes.h"

namespace platform::fs {

// An open folder: the descriptor of an anchor, shared while it is in use, or one of
// its own. Copyable; the descriptor closes with the last copy.
class OpenFolder {
 public:
  OpenFolder() = default;
  // noErr with the folder open; dirNFErr when a component is not a folder (a link
  // below an anchor among them), otherwise the host's status.
  OSErr Open(const std::string& folder);
  // Opens the folder that holds path, and gives path's last component.
  OSErr OpenParentOf(const std::string& path, std::string* name);
  // The same only when an anchor holds that folder itself, which is then shared: true
  // with the folder open, false (and nothing opened) otherwise. Looks at nothing on the
  // disk: whoever only looks at an object reaches it this way from its anchored folder
  // without walking a deep path again, and by its path otherwise.
  bool OpenAnchoredParentOf(const std::string& path, std::string* name);
  bool IsOpen() const { return descriptor_ != nullptr; }
  int Fd() const;
  void Close() { descriptor_.reset(); }

  struct Descriptor;

 private:
  std::shared_ptr<const Descriptor> descriptor_;
};

class FolderAnchor {
 public:
  FolderAnchor() = default;
  ~FolderAnchor() { Release(); }
  FolderAnchor(const FolderAnchor&) = delete;
  FolderAnchor& operator=(const FolderAnchor&) = delete;

  // Opens the folder at path and anchors it. With followLink, a link at path itself is
  // followed (a destination the user's layout names); without, path's last component
  // must be a folder itself. Either way the folders above path are reached as
  // OpenFolder reaches them. dirNFErr when it is not a folder; the host's status
  // otherwise. A run holds a few hundred anchors at once, and as many as a path can
  // nest folders once a tree goes deeper (the process's soft limit on descriptors is
  // then raised toward its hard limit for them); beyond what the limit allows, the
  // folder is opened and checked, and what is below it is reached from the anchor
  // above.
  OSErr Anchor(const std::string& path, bool followLink);
  void Release();

 private:
  uint64_t id_ = 0;  // 0 while it is not one of the anchors
};

}  // namespace platform::fs
