// A file of the item tree: both forks filled from their payload files and its Finder
// information set from the description under a hidden temporary name, then put in its
// place; an existing file is replaced only by a complete new one.
#pragma once

#include "install/InstallItem.h"

class BundleResources;
class PayloadPrefetch;

class InstallFile : public InstallItem {
 public:
  InstallFile();

  using InstallItem::Install;
  bool Install(InstallContext& context, const HostPath& destination, int policy) override;
  const PathString& NodeName() const override;
  void ReadAttributes(const XmlNode& node) override;
  void WriteXml(XmlWriter& writer) override;

  OSType file_type = 0;
  OSType creator_type = 0;
  UInt16 fdflags = 0;
  bool hasData = false;
  bool hasResource = false;
  PathString name;
  PathString dname;
  PathString rname;
  // The bytes of each fork, as the builder read them (dsize and rsize in the
  // description); -1 where a description does not say. Only the check before an
  // installation reads them: the payloads decide what is written.
  int64_t dsize = -1;
  int64_t rsize = -1;

  // Package building (pack/ItemPacking.h): the file the node was read from, and the
  // bytes of both its forks then. A node read from a
  // description has neither (empty, 0); they are held apart from the node, which an
  // installation holds one of for every file.
  const HostPath& SourcePath() const;
  long PackingSize() const { return source_ ? source_->size : 0; }
  void SetSource(const HostPath& path, long size);

  // Making the file at target (on the installing thread, or on a worker inside a
  // folder being built) and telling what became of it, in its turn.
  struct Made;
  void Make(const HostPath& target, int policy, const BundleResources& resources,
            PayloadPrefetch* prefetch, bool hashing, bool onWorker, Made* made) const;
  void Tell(InstallContext& context, const HostPath& destination, const HostPath& target,
            Made& made) const;

 private:
  struct Source {
    HostPath path;
    long size = 0;
  };
  std::unique_ptr<Source> source_;
};
