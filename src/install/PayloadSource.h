// The payloads of the bundle being installed: the resources where they are placed, and
// the form its description gives them, a file each or one archive (PayloadArchive.h),
// opened at its first use. Whoever installs holds one (install/InstallContext.h) and
// sets the form before the installation's threads start; from then on every thread
// reads payloads through it. Not copyable.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "files/BundleResources.h"

class PayloadArchive;

class PayloadSource {
 public:
  // The main bundle's payloads, a file each.
  PayloadSource();
  ~PayloadSource();
  PayloadSource(const PayloadSource&) = delete;
  PayloadSource& operator=(const PayloadSource&) = delete;

  // The form the description gives: with archived, the archive is opened at its first
  // use; expectedIndexHash is what the description gives for it (empty: none). Not
  // while payloads are read.
  void UseForm(bool archived, const std::string& expectedIndexHash);

  const BundleResources& Resources() const { return resources_; }
  bool Archived() const { return archived_; }
  // The archive, opened once from the resources: null when the form is not archived,
  // or the archive is missing or not one, or, in a bundle with a manifest, its index
  // hash is not the description's (every payload is then missing). *checked: the bundle
  // has a manifest, so that each payload is checked against its entry's hash. Safe on
  // several threads at once.
  std::shared_ptr<const PayloadArchive> Archive(bool* checked) const;

 private:
  const BundleResources resources_;
  bool archived_ = false;
  std::string expectedIndexHash_;
  mutable std::mutex lock_;
  mutable bool opened_ = false;
  mutable bool checked_ = false;
  mutable std::shared_ptr<const PayloadArchive> archive_;
};
