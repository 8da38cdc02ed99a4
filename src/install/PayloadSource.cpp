/*
 * Opens the bundle's payload archive at the first request after UseForm and hands the same shared
 * result, or the same null, to later callers. The lock is held through the opening, so threads
 * that ask meanwhile wait for its outcome.
 */
#include "install/PayloadSource.h"

#include <utility>

#include "files/ForkFile.h"
#include "install/BundleManifest.h"
#include "install/PayloadArchive.h"

PayloadSource::PayloadSource() = default;

PayloadSource::~PayloadSource() = default;

void PayloadSource::UseForm(bool archived, const std::string& expectedIndexHash) {
  std::lock_guard<std::mutex> hold(lock_);
  archived_ = archived;
  expectedIndexHash_ = expectedIndexHash;
  opened_ = false;
  checked_ = false;
  archive_.reset();
}

std::shared_ptr<const PayloadArchive> PayloadSource::Archive(bool* checked) const {
  std::lock_guard<std::mutex> hold(lock_);
  *checked = checked_;
  if (!archived_ || opened_) return archive_;
  // Set before the attempt, so an archive that is missing, malformed or has the wrong index hash
  // is not tried again: later calls return null until UseForm clears the flag.
  opened_ = true;
  HostPath path;
  ForkFile probe;
  // Where payloads are, directly in the resources folder, as a helper thread may look.
  if (!resources_.OpenPlaced(PayloadArchive::kFileName, &probe, &path)) return nullptr;
  probe.Close();
  std::string manifestHash;
  checked_ = ExpectedResourceHash(path, &manifestHash);
  *checked = checked_;
  auto archive = std::make_shared<PayloadArchive>();
  std::string why;
  if (!archive->Open(path, &why)) return nullptr;
  if (checked_ && archive->IndexHash() != expectedIndexHash_) return nullptr;
  archive_ = std::move(archive);
  return archive_;
}
