// A symbolic link of the item tree: made holding its text under a hidden temporary
// name and renamed into its place, never followed. Old descriptions have none, and old readers skip
// the element.
#pragma once

#include "install/InstallItem.h"

class InstallLink : public InstallItem {
 public:
  InstallLink();

  using InstallItem::Install;
  bool Install(InstallContext& context, const HostPath& destination, int policy) override;
  std::string_view NodeName() const override;
  void ReadAttributes(const XmlNode& node) override;

  PathString name;
  PathString target;  // the link's text, as stored: relative or absolute
};
