/*
 * Finds and opens bundle resources by two routes: a plain join of the name onto the folder path
 * stored at construction, and the platform's full look-up. Open tries the join first and pays for
 * the look-up only when nothing is there. Both routes convert the name to the host's form before
 * using it.
 */
#include "files/BundleResources.h"

#include "files/ForkFile.h"
#include "platform/bundle/MainBundle.h"
#include "platform/fs/Fork.h"
#include "platform/fs/PathConversion.h"

namespace fs = platform::fs;

bool GetBundleResourcePath(HostPath& out, const char* name) {
  if (name == nullptr) return false;
  std::string hostName;
  if (!fs::ToHostPath(name, &hostName)) return false;
  std::string host;
  bool isFolder = false;
  // An empty path counts as not found, and out is written only on success.
  if (!platform::bundle::FindResource(hostName, &host, &isFolder) || host.empty()) return false;
  out = HostPath(std::move(host));
  return true;
}

BundleResources::BundleResources() : folder_(platform::bundle::ResourcesPath()) {}

bool BundleResources::PlacedPath(const char* name, std::string* path) const {
  std::string hostName;
  if (folder_.empty() || name == nullptr || !fs::ToHostPath(name, &hostName)) return false;
  // Names such as "a/b", "." or ".." would lead somewhere other than an entry directly in folder_.
  if (hostName.find('/') != std::string::npos || hostName == "." || hostName == "..") return false;
  *path = fs::HostJoin(folder_, hostName);
  return true;
}

bool BundleResources::OpenPlaced(const char* name, ForkFile* file, HostPath* path) const {
  std::string host;
  // A name with folders in it is not where payloads are: only the full look-up finds it.
  if (!PlacedPath(name, &host)) return file->OpenToRead(HostPath());
  HostPath placed(std::move(host));
  if (!file->OpenToRead(placed)) return false;
  // Moved out only after the open succeeded, so a failure leaves *path as it was.
  if (path != nullptr) *path = std::move(placed);
  return true;
}

bool BundleResources::Open(const char* name, ForkFile* file) const {
  if (OpenPlaced(name, file, nullptr)) return true;
  // Something that is there but does not open is what the full look-up would find.
  if (file->LastStatus() != fnfErr) return false;
  HostPath path;
  return GetBundleResourcePath(path, name) && file->OpenToRead(path);
}

void BundleResources::AdvisePlaced(const char* name) const {
  std::string host;
  if (PlacedPath(name, &host)) fs::Fork::AdviseRead(host);
}
