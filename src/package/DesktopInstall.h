// Puts a package's desktop parts (DesktopParts.h) in place once its items are
// installed: each desktop entry, with its paths made absolute for where its item went,
// into the desktop entries folder of the item's domain; the icons into the hicolor
// theme beside it; each command as a link in the commands folder. Every object is
// written whole under a temporary name and renamed into place, never through a link,
// and is one node of the installation: told to the context as installed, or as failed
// with the reason. An object that is there already and that the package did not put
// there (an entry without its mark, a link that does not lead into the item's folder,
// a different icon where the package has no entry yet) is kept and fails its node.
// The desktop's own tools then refresh their caches, when they are installed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/PathString.h"
#include "package/DesktopParts.h"

class InstallContext;
class InstallItem;

struct DesktopOutcome {
  // Every entry, icon and command written, in order, with what kind it is: what a
  // receipt lists and an uninstallation removes.
  enum class Kind { kEntry, kIcon, kCommand };
  struct Object {
    Kind kind;
    HostPath path;
  };
  std::vector<Object> written;
  // The commands folder, when a command went into one that is not on PATH.
  HostPath commandsOffPath;
};

// items are the package's top-level items and installed[i] whether items[i] was
// installed (its folder found); parts that belong to another item fail their nodes.
void InstallDesktopParts(InstallContext& context, const DesktopParts& parts,
                         const std::vector<const InstallItem*>& items,
                         const std::vector<bool>& installed, DesktopOutcome* outcome);

// The Name of the first desktop entry written; empty when none was.
std::string InstalledApplicationName(const DesktopOutcome& outcome);

// Starts the application of the first desktop entry written, as the desktop would: its
// Exec line without field codes, in its Path, detached and as the user, never as root
// (platform/system/Programs.h). False when there is none, or it could not be started.
bool StartInstalledApplication(const DesktopOutcome& outcome);

// The desktop entries folder, the icon themes folder and the commands folder of an
// item's domain (current or all users); empty paths for any other.
struct DesktopFolders {
  HostPath entries;
  HostPath icons;
  HostPath commands;
};
DesktopFolders DesktopFoldersOf(int domain);

// The desktop's own tools read again what was written into or removed from a desktop
// entries folder, or an icon theme (such as ICONS/hicolor), when they are installed,
// with fixed arguments; as the invoking user when user is set, so that what they write
// into the user's folders is the user's. An icon cache is kept current only where there
// is one (or the theme has its index): without it the desktop reads the folders itself.
// It is written anew each time: the tool's own test of whether it is up to date goes by
// modification times in whole seconds, and misses what changed in the same second.
void RefreshDesktopEntries(const HostPath& folder, bool user);
void RefreshIconTheme(const HostPath& theme, bool user);
