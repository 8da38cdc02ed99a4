// A folder of the item tree: made with its Finder flags and filled with its children
// under a hidden temporary name beside its destination, then put in its place (see
// files/NewFolder.h); under replace="never" an existing folder is entered instead.
#pragma once

#include "install/InstallItem.h"
#include "install/ReceiptRecorder.h"

class NewFolder;

class InstallFolder : public InstallItem {
 public:
  InstallFolder();

  using InstallItem::Install;
  bool Install(InstallContext& context, const HostPath& destination, int policy) override;
  std::string_view NodeName() const override;
  void ReadAttributes(const XmlNode& node) override;

  UInt16 fdflags = 0;
  PathString name;

 private:
  class FinishedFolder;
  // Once everything in it is told: its mode and date, and it takes its place (or is
  // given up); then its own node is told.
  void Complete(InstallContext& context, NewFolder& folder, const HostPath& destination,
                const HostPath& target, bool exists, long failedBefore,
                const ReceiptRecorder::Position& recordedBefore) const;
};
