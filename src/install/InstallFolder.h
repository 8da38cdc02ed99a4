// A folder of the item tree: created at its destination with its Finder flags, then
// filled with its children.
#pragma once

#include "install/InstallItem.h"

class InstallFolder : public InstallItem {
 public:
  InstallFolder();

  bool Install(const HostPath& destination, int policy) override;
  void Parse(XmlNode& node) override;
  void WriteXml(XmlWriter& writer) override;

  // Package building: takes name and Finder flags from the folder at path. Listing
  // the folder's entries is left to InstallerPackage::AddFolder. False when nothing
  // can be read there.
  bool ReadFromDisk(const HostPath& path);

  UInt16 fdflags = 0;
  PathString name;
};
