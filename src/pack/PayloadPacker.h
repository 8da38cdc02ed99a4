// The payloads of a build, packed on a PackingPool while its files are read: into a
// payload file each, or all into one archive (install/PayloadArchive.h). The form is
// asked for, or chosen by the number of files: until more than kArchiveFromFiles have
// come the first files wait unpacked, and a tree that ends before that gets payload
// files. Not copyable; the destructor drops what has not started and waits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "files/PathString.h"
#include "pack/PackingPool.h"
#include "pack/PayloadArchiveWriter.h"

class PayloadPacker {
 public:
  enum class Form { kChosen, kFiles, kArchive };
  // Above this many files a tree's payloads go into an archive when the form is chosen
  // here: from there on the archive builds faster and takes less room on the disk than
  // a file per payload, whose flush to the disk alone costs about a millisecond each
  // (docs/speed.md).
  static constexpr size_t kArchiveFromFiles = 100;

  // Packs into folder (a bundle's Resources folder being made) on threads threads.
  PayloadPacker(const HostPath& folder, int threads, Form form, PackingPool::Done done);
  ~PayloadPacker();
  PayloadPacker(const PayloadPacker&) = delete;
  PayloadPacker& operator=(const PayloadPacker&) = delete;

  // Hands a file over, in the order of its payload names; as PackingPool::Add.
  void Add(InstallFile* file);
  // Waits until every file is packed and, for an archive, completes it; true when all
  // were packed (false too when the archive could not be made).
  bool Finish();

  bool Archived() const { return archive_ != nullptr; }
  // The archive's index hash, after a Finish that succeeded.
  const std::string& IndexHash() const { return indexHash_; }

 private:
  bool Start(bool archived);

  HostPath folder_;
  int threads_;
  Form form_;
  PackingPool::Done done_;
  bool startFailed_ = false;
  std::vector<InstallFile*> waiting_;  // until the form is known
  std::unique_ptr<PayloadArchiveWriter> archive_;
  std::unique_ptr<PackingPool> pool_;
  std::string indexHash_;
};
