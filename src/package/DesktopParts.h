// What a package puts into the desktop's own registries besides its items: menu
// entries, icons of the icon theme and commands. The description holds them as
// elements of the installer element after the items, which a reader that does not
// know them ignores:
//
//   <desktop_entry item="1" resource="desktop/entry1.desktop" name="org.example.App.desktop" />
//   <desktop_icon size="48" resource="desktop/48x48.png" name="org.example.App" />
//   <desktop_command item="1" name="hello" target="HelloApp/bin/hello" />
//
// item is the number of the install_item (from 1) whose installed folder the entry's
// relative paths and the command's target are taken from; resource a file of the
// bundle's Resources folder. An element whose values are not of these forms is ignored.
#pragma once

#include <string>
#include <vector>

#include "files/PathString.h"

class XmlNode;

struct DesktopEntryPart {
  int item = 0;
  std::string resource;
  std::string name;  // the file written: NAME.desktop
};

struct DesktopIconPart {
  int size = 0;  // pixels, square
  std::string resource;
  std::string name;  // the icon's name in the theme, without .png
};

struct DesktopCommandPart {
  int item = 0;
  PathString name;    // Mac OS Roman, a plain name
  PathString target;  // Mac OS Roman, relative to the item's folder
};

struct DesktopParts {
  std::vector<DesktopEntryPart> entries;
  std::vector<DesktopIconPart> icons;
  std::vector<DesktopCommandPart> commands;

  bool empty() const { return entries.empty() && icons.empty() && commands.empty(); }
};

// Whether name is a file name the parts may use: letters, digits, '.', '-' and '_',
// not starting with '.'; with folder set, "desktop/" may come before it.
bool IsPartFileName(const std::string& name, bool folder);
// Whether name can be a command's name: not empty, no '/', no control character, not
// "." or "..", not starting with '-' or '.'.
bool IsCommandName(const PathString& name);
// Whether target is a path inside an item's folder: relative, no empty, "." or ".."
// part, no control character.
bool IsInsidePath(const PathString& target);

// Reads element into parts when it is one of the three elements above; false for any
// other element.
bool ReadDesktopPart(const XmlNode& element, DesktopParts* parts);
