/*
 * Looks over a build request and the package made from it, and turns what is odd into one-line
 * warnings that never stop the build. BuildWarnings makes one Warnings object and runs Collect,
 * then CheckTexts; both append to the same list, so the order of the checks is the order the lines
 * are told in. An input that cannot be read here is passed over without a line. Collect reads the
 * package's settings, so they have to be filled in first, as BundleBuilder does with
 * ApplySettings.
 */
#include "builder/BuildWarnings.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "builder/BuildFiles.h"
#include "builder/HostText.h"
#include "files/IconFamily.h"
#include "files/WholeFile.h"
#include "package/BundleLayout.h"
#include "package/InstallerPackage.h"
#include "package/PageSteps.h"
#include "strings/DocumentText.h"
#include "strings/StringsTableCheck.h"

namespace {

// A strings table larger than this is not read for the warnings about its texts.
constexpr size_t kMaxStringsTableBytes = 16 * 1024 * 1024;

HostPath Join(const HostPath& folder, const char* name) { return folder.JoinMacRoman(name); }

class Warnings {
 public:
  Warnings(const BuildRequest& request, const InstallerPackage& package)
      : request_(request), package_(package) {}

  // About the package and its windows: what it lacks, and what it holds that makes no sense.
  void Collect();
  // About read-me and licence texts whose bytes the installer cannot show as written.
  void CheckTexts();

  std::vector<std::string> lines;

 private:
  std::string Shown(const HostPath& path) const { return ShownFrom(request_.currentFolder, path); }

  // Both are references, so the object must not outlive the request and the package it was made
  // from.
  const BuildRequest& request_;
  const InstallerPackage& package_;
};

void Warnings::Collect() {
  if (request_.bundleVersion.empty()) {
    lines.push_back(
        "no --bundle-version: installations of this bundle cannot be told apart from "
        "other versions, so upgrades and downgrades go unnoticed");
  }
  // Items for the current user and items for everyone: a user without administrator
  // rights can install none of it, and one with them through sudo only.
  bool forTheUser = false;
  // Only applications and screen savers are looked at: for other locations the destination comes
  // from the paths in the contents, not from the domain. The classic domain counts for neither
  // side.
  bool forEveryone = false;
  for (const auto& item : package_.Items()) {
    if (item->location != InstallItem::kApplication && item->location != InstallItem::kScreenSaver)
      continue;
    if (item->domain == InstallItem::kCurrentUser) forTheUser = true;
    if (item->domain != InstallItem::kCurrentUser && item->domain != InstallItem::kClassic)
      forEveryone = true;
  }
  if (forTheUser && forEveryone) {
    lines.push_back(
        "the package mixes items for the current user with items for all users: it needs "
        "administrator rights for part of it, and installs nothing without them");
  }
  // A silent package opens no windows, so everything below about pages, pictures and window texts
  // is skipped for it.
  if (package_.settings.silent != 0) return;
  SInt32 steps = package_.settings.steps;
  // Zero also lacks the install bit, so it is tested first and the else keeps the package to one
  // of the two lines.
  if (steps == 0) {
    lines.push_back("--steps 0: the wizard has no pages, and the package installs nothing");
  } else if ((steps & kStepInstall) == 0) {
    lines.push_back("--steps has no install page: the package will install nothing");
  }
  // When --steps is not given, ApplySettings sets the read-me and license bits only for texts that
  // were given, so these two warnings come only from explicit steps.
  if ((steps & kStepReadMe) != 0 && request_.readme.empty()) {
    lines.push_back("--steps has the read-me page but no --readme text: it will be blank");
  }
  if ((steps & kStepLicense) != 0 && request_.license.empty()) {
    lines.push_back("--steps has the license page but no --license text: it will be blank");
  }
  uint32_t width = 0, height = 0;
  // A picture whose size cannot be read gets no line. Width and height must match together, either
  // both single or both double; the right width with a doubled height is still told.
  if (request_.splash.empty()) {
    lines.push_back("no --splash picture: the splash window will be empty");
  } else if (ReadPngSize(request_.splash, &width, &height) &&
             !(width == kSplashWidth && height == kSplashHeight) &&
             !(width == 2 * kSplashWidth && height == 2 * kSplashHeight)) {
    lines.push_back("--splash " + Shown(request_.splash) + " is " + std::to_string(width) + "x" +
                    std::to_string(height) + " pixels: the splash window shows " +
                    std::to_string(kSplashWidth) + "x" + std::to_string(kSplashHeight) +
                    " (twice that on screens scaled to 200 %), so it will be scaled");
  }
  std::string family;
  std::vector<std::string_view> iconPngs;
  // Every condition before the last must hold for the warning: an icon that cannot be read, or is
  // not a well-formed family, is passed over here.
  if (!request_.icon.empty() &&
      ReadWholeFile(request_.icon, &family, icon_family::kMaxFamilyBytes) &&
      icon_family::ReadPngEntries(family, &iconPngs) && iconPngs.empty()) {
    lines.push_back("--icon " + Shown(request_.icon) +
                    " holds no PNG image (only older icon formats): the windows will show no "
                    "icon");
  }
  for (const HostPath& folder : request_.languageFolders) {
    const HostPath table = Join(folder, "Localizable.strings");
    std::string bytes;
    // A language folder without a table, or with one above the size limit, is skipped without a
    // word.
    if (!ReadWholeFile(table, &bytes, kMaxStringsTableBytes)) continue;
    const std::string shown = "--lproj " + Shown(folder) + ": Localizable.strings";
    std::vector<std::string> missing;
    if (!FindMissingStringKeys(bytes, &missing)) {
      lines.push_back(shown +
                      " is not a well-formed strings table: none of its texts "
                      "will show");
    } else if (!missing.empty()) {
      std::string keys;
      // At most five keys are named. With seven missing, the line gives the count 7, five keys
      // parted by commas, and then the dots.
      for (size_t i = 0; i < missing.size() && i < 5; ++i) keys += (i ? ", " : "") + missing[i];
      if (missing.size() > 5) keys += " ...";
      lines.push_back(shown + " lacks " + std::to_string(missing.size()) +
                      " of the installer's texts (" + keys + "): those show in English");
    }
  }
}

// Runs for silent packages too, since Collect's early return ends only Collect.
void Warnings::CheckTexts() {
  struct Text {
    const HostPath& path;
    const char* option;
  };
  std::string bytes;
  for (const Text& text :
       {Text{request_.readme, "--readme"}, Text{request_.license, "--license"}}) {
    if (text.path.empty() || !ReadWholeFile(text.path, &bytes)) continue;
    if (DecodeDocumentText(bytes).damaged) {
      lines.push_back(OneLine(
          std::string(text.option) + " " + Shown(text.path) +
          ": holds bytes that are valid in none of UTF-8, UTF-16 with a byte-order mark and "
          "Mac OS Roman, or a NUL; the window shows them otherwise than written"));
    }
  }
}

}  // namespace

std::vector<std::string> BuildWarnings(const BuildRequest& request,
                                       const InstallerPackage& package) {
  Warnings warnings(request, package);
  warnings.Collect();
  warnings.CheckTexts();
  // lines is a member and not a local variable, so without std::move the return would copy the
  // vector.
  return std::move(warnings.lines);
}
