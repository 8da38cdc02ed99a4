// A file of the item tree: both forks filled from their payload files and its Finder
// information set from the description under a hidden temporary name, then put in its
// place; an existing file is replaced only by a complete new one.
#pragma once

#include <memory>
#include <string_view>

#include "install/InstallItem.h"

class PayloadSource;
class PayloadPrefetch;
class ReceiptRecorder;

class InstallFile : public InstallItem {
 public:
  InstallFile();

  using InstallItem::Install;
  bool Install(InstallContext& context, const HostPath& destination, int policy) override;
  std::string_view NodeName() const override;
  void ReadAttributes(const XmlNode& node) override;

  OSType file_type = 0;
  OSType creator_type = 0;
  UInt16 fdflags = 0;
  bool hasData = false;
  bool hasResource = false;
  // The bytes of the data fork, as the builder read it (dsize in the description); -1
  // where a description does not say. Only the check before an installation reads it
  // (and ResourceSize): the payloads decide what is written.
  int64_t dsize = -1;

  // The file's name, and the names of its data and resource payloads (empty where it
  // has none). The bytes of each view are followed by a NUL, so data() may be passed
  // on as a C string; a view lasts until the node's next Set call.
  std::string_view Name() const;
  std::string_view DataName() const;
  std::string_view ResourceName() const;
  void SetName(std::string_view name);
  void SetDataName(std::string_view name);
  void SetResourceName(std::string_view name);
  // All three at once.
  void SetNames(std::string_view name, std::string_view dataName, std::string_view resourceName);
  // The bytes of the resource fork (rsize), as dsize.
  int64_t ResourceSize() const;
  void SetResourceSize(int64_t size);

  // Package building (pack/ItemPacking.h): the file the node was read from, and the
  // bytes of both its forks then. A node read from a description has neither (empty, 0).
  HostPath SourcePath() const;
  long PackingSize() const;
  void SetSource(const HostPath& path, long size);

  // Making the file at target (on the installing thread, or on a worker inside a
  // folder being built) and telling what became of it, in its turn.
  struct Made;
  void Make(const HostPath& target, int policy, const PayloadSource& payloads,
            PayloadPrefetch* prefetch, const ReceiptRecorder* recorder, bool onWorker,
            Made* made) const;
  void Tell(InstallContext& context, const HostPath& destination, const HostPath& target,
            Made& made) const;

 private:
  // Everything of variable length is in one heap block, and what few files have (the
  // resource fork's size, the source of a file being packed) only where it is set:
  // an installation holds a node for every file.
  struct Rare {
    int64_t resourceSize = -1;
    long packingSize = 0;
    std::string_view sourcePath;
  };
  void Store(std::string_view name, std::string_view dataName, std::string_view resourceName,
             const Rare& rare);
  Rare RareFields() const;
  std::unique_ptr<char[]> fields_;
};
