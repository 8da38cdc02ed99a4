// Writes a package description, installer.dat, in the form InstallerPackage::Load
// reads: the settings as the root element's attributes, every item with the tree below
// it, then the desktop parts. Only a building program writes descriptions, so the
// Installer carries none of this.
#pragma once

#include "files/PathString.h"

class InstallItem;
class InstallerPackage;
class XmlWriter;

// Writes the description of package to path; false when it cannot be created or a
// write fails.
bool WriteDescription(const InstallerPackage& package, const HostPath& path);
// Writes node as its element: an item or folder with its children inside it, a file
// or link alone.
void WriteItem(XmlWriter& writer, const InstallItem& node);
