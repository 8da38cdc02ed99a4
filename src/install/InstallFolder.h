// A folder of the item tree: made with its Finder flags and filled with its children
// under a hidden temporary name beside its destination, then put in its place (see
// files/NewFolder.h); under replace="never" an existing folder is entered instead.
#pragma once

#include "install/InstallItem.h"

class InstallFolder : public InstallItem {
 public:
  InstallFolder();

  using InstallItem::Install;
  bool Install(InstallContext& context, const HostPath& destination, int policy) override;
  const PathString& NodeName() const override;
  void ReadAttributes(const XmlNode& node) override;
  void WriteXml(XmlWriter& writer) override;

  UInt16 fdflags = 0;
  PathString name;
};
