/*
 * Works in two passes over one request: the first reads and validates the desktop entries and icon
 * pictures and keeps their bytes in memory, the second turns those bytes into package parts and
 * named resource files. Stage must follow a successful Check of the same request, because it takes
 * entry texts by position and does not read the files again. Command targets are checked in the
 * second pass, since that needs the built item trees. Both passes stop at the first problem and
 * leave partial results behind, so their output counts only after true.
 */
#include "builder/DesktopStaging.h"

#include <algorithm>

#include "builder/BuildFiles.h"
#include "builder/HostText.h"
#include "files/WholeFile.h"
#include "package/DesktopEntry.h"

namespace {

constexpr size_t kMaxEntryBytes = 1024 * 1024;
constexpr size_t kMaxIconBytes = 16 * 1024 * 1024;

// The width and height of a PNG picture from its header, which it must hold whole (up
// to its check sum) and which must be of an icon's size; false when bytes are not one.
bool PngSize(const std::string& bytes, int* width, int* height) {
  constexpr size_t kHeaderEnd = 33;
  uint32_t w = 0, h = 0;
  if (bytes.size() < kHeaderEnd || !PngHeaderSize(bytes, &w, &h)) return false;
  // The upper bound also keeps the casts to int below from overflowing.
  if (w == 0 || h == 0 || w > 4096 || h > 4096) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Looks at direct children only, by exact name; the pointer returned still belongs to node.
const InstallItem* FindChild(const InstallItem& node, std::string_view name) {
  for (const auto& child : node.Children()) {
    if (child->NodeName() == name) return child.get();
  }
  return nullptr;
}

}  // namespace

bool DesktopStaging::Check(const BuildRequest& request,
                           const std::function<std::string(const HostPath&)>& shown,
                           std::string* error) {
  entries_.clear();
  icons_.clear();
  for (const ItemRequest& item : request.items) {
    for (const HostPath& path : item.desktopEntries) {
      std::string text, why;
      if (!ReadWholeFile(path, &text, kMaxEntryBytes)) {
        *error = "--desktop-entry " + shown(path) + ": not a file that can be read (or over 1 MiB)";
        return false;
      }
      if (!CheckDesktopEntry(text, &why)) {
        *error = OneLine("--desktop-entry " + shown(path) + ": " + why);
        return false;
      }
      entries_.push_back(std::move(text));
    }
  }
  for (const HostPath& path : request.iconPngs) {
    std::string bytes;
    int width = 0, height = 0;
    if (!ReadWholeFile(path, &bytes, kMaxIconBytes)) {
      *error = "--icon-png " + shown(path) + ": not a file that can be read (or over 16 MiB)";
      return false;
    }
    if (!PngSize(bytes, &width, &height)) {
      *error = "--icon-png " + shown(path) + ": not a PNG picture";
      return false;
    }
    if (width != height) {
      *error = "--icon-png " + shown(path) + ": the picture is " + std::to_string(width) + "x" +
               std::to_string(height) + "; an icon must be square";
      return false;
    }
    // Pictures are square by now, so the width alone identifies a size. Stage names each resource
    // after it, and two of one size would get the same path.
    for (const auto& icon : icons_) {
      if (icon.first == width) {
        *error = "--icon-png " + shown(path) + ": an icon of " + std::to_string(width) + "x" +
                 std::to_string(width) + " is given twice";
        return false;
      }
    }
    icons_.emplace_back(width, std::move(bytes));
  }
  return true;
}

bool DesktopStaging::Stage(const BuildRequest& request,
                           const std::vector<std::unique_ptr<InstallItem>>& items,
                           const std::string& identifier, DesktopParts* parts, std::string* error) {
  *parts = DesktopParts();
  files_.clear();
  // Runs on across items, matching the flat order in which Check filled entries_; restarting it
  // per item would pair entries with the wrong texts.
  size_t entry = 0;
  for (size_t index = 0; index < request.items.size() && index < items.size(); ++index) {
    const ItemRequest& item = request.items[index];
    const int number = static_cast<int>(index) + 1;
    for (const CommandRequest& command : item.commands) {
      const InstallItem* node = items[index].get();
      // Walks the tree one path component at a time: "bin/tool" looks up "bin" in the item, then
      // "tool" in that. A missing component makes node null and ends the walk.
      std::string_view rest = command.target;
      while (node != nullptr && !rest.empty()) {
        size_t slash = rest.find('/');
        node = FindChild(*node, rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      }
      if (node == nullptr ||
          (node->kind != InstallItem::kFile && node->kind != InstallItem::kLink)) {
        *error = OneLine("--command " + command.shown + ": the item installs no file " +
                         ToUtf8(command.target));
        return false;
      }
      // Any one execute bit is enough: 0755 passes, 0644 is refused. A link is accepted without
      // looking at what it leads to.
      if (node->kind == InstallItem::kFile && node->mode && (*node->mode & 0111) == 0) {
        *error = OneLine("--command " + command.shown + ": " + ToUtf8(command.target) +
                         " is not executable");
        return false;
      }
      parts->commands.push_back(DesktopCommandPart{number, command.name, command.target});
    }
    // With identifier "demo", the first entry is installed as "demo.desktop" and the second as
    // "demo-2.desktop", even when they belong to different items; their resources are entry1 and
    // entry2.
    for (size_t k = 0; k < item.desktopEntries.size(); ++k, ++entry) {
      std::string resource = "desktop/entry" + std::to_string(entry + 1) + ".desktop";
      std::string name =
          identifier + (entry == 0 ? std::string() : "-" + std::to_string(entry + 1)) + ".desktop";
      parts->entries.push_back(DesktopEntryPart{number, resource, name});
      files_.push_back(File{resource, entries_[entry]});
    }
  }
  // Icons belong to no item and all share the identifier as their name, so only the size tells
  // them apart.
  for (const auto& [size, bytes] : icons_) {
    std::string resource = "desktop/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
    parts->icons.push_back(DesktopIconPart{size, resource, identifier});
    files_.push_back(File{resource, bytes});
  }
  return true;
}
