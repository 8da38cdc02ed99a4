// The package description as the installer meets it: the input is the bundle's
// installer.dat, loaded through InstallerPackage::Load. A package that loads is
// written out again with the builder's WriteDescription (pack/DescriptionWriter.h) and
// loaded back, and must come back the same: settings, and every item, folder and file
// with all its fields (children read inside a file are not written, so they are not
// compared).

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "pack/DescriptionWriter.h"
#include "package/InstallerPackage.h"

namespace {

bool SameNode(const InstallItem& a, const InstallItem& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == InstallItem::kItem &&
      (a.location != b.location || a.domain != b.domain || a.replace != b.replace)) {
    return false;
  }
  if (a.kind == InstallItem::kFolder) {
    const auto& x = static_cast<const InstallFolder&>(a);
    const auto& y = static_cast<const InstallFolder&>(b);
    if (x.name != y.name || x.fdflags != y.fdflags) return false;
  }
  if (a.kind == InstallItem::kFile) {
    const auto& x = static_cast<const InstallFile&>(a);
    const auto& y = static_cast<const InstallFile&>(b);
    return x.Name() == y.Name() && x.file_type == y.file_type && x.creator_type == y.creator_type &&
           x.fdflags == y.fdflags && x.hasData == y.hasData && x.DataName() == y.DataName() &&
           x.hasResource == y.hasResource && x.ResourceName() == y.ResourceName() &&
           y.Children().empty();
  }
  if (a.Children().size() != b.Children().size()) return false;
  for (size_t i = 0; i < a.Children().size(); ++i) {
    if (!SameNode(*a.Children()[i], *b.Children()[i])) return false;
  }
  return true;
}

bool SamePackage(const InstallerPackage& a, const InstallerPackage& b) {
  if (a.settings.steps != b.settings.steps ||
      a.settings.min_os_version != b.settings.min_os_version ||
      a.settings.silent != b.settings.silent ||
      a.settings.run_end_script != b.settings.run_end_script ||
      a.Items().size() != b.Items().size()) {
    return false;
  }
  for (size_t i = 0; i < a.Items().size(); ++i) {
    if (!SameNode(*a.Items()[i], *b.Items()[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& bundle = fuzzsupport::ScratchBundle::Get();
  const std::string description = bundle.Resource("installer.dat");
  fuzzsupport::WriteBytes(description, data, size);

  InstallerPackage package;
  if (!package.Load()) return 0;
  if (package.CountNodes() < 0) std::abort();

  // Written next to the bundle, then made its description.
  const std::string written = fuzzsupport::ScratchFolder() + "/written.dat";
  if (!WriteDescription(package, HostPath(written))) std::abort();
  std::error_code ec;
  std::filesystem::rename(written, description, ec);
  if (ec) std::abort();
  InstallerPackage again;
  if (!again.Load() || !SamePackage(package, again)) std::abort();
  return 0;
}
