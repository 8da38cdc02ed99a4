// Writes a package to disk: its description and payload files into a Resources folder,
// and a whole bundle around them, made in a hidden folder beside where it goes and
// swapped into place only when every part of it was made. A building program derives
// from it to fill the bundle's parts. Not copyable.
#pragma once

#include "files/PathString.h"
#include "pack/BuildSettings.h"

class InstallerPackage;

class PackageWriter {
 public:
  PackageWriter() = default;
  virtual ~PackageWriter() = default;
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // Writes installer.dat and the payload files of package into resourcesFolder,
  // compressing on settings.jobs threads; with settings.packedResources set, the
  // payloads are there already and only the description is written. False when the
  // description or any payload could not be written.
  static bool WritePackage(const InstallerPackage& package, const HostPath& resourcesFolder,
                           const BuildSettings& settings);

  // Lays out a new bundle at bundlePath with the parts below. An existing object there
  // is kept (true at once) without overwrite; with it, it is replaced once the new
  // bundle is complete, so a failure (false) leaves bundlePath as it was.
  bool BuildBundle(const HostPath& bundlePath, const BuildSettings& settings,
                   bool overwrite = true);

 protected:
  // The bundle's Contents folder: WriteInfoPlist, then Contents/MacOS made and filled,
  // then PayloadsPacked, then Contents/Resources (settings.packedResources moved there,
  // or a new folder) filled.
  virtual bool MakeBundleFolders(const HostPath& contentsFolder);
  virtual bool WriteInfoPlist(const HostPath& /*contentsFolder*/) { return true; }
  virtual bool FillMacOSFolder(const HostPath& /*macosFolder*/) { return true; }
  // Waits until the payloads of settings.packedResources are all written, for a
  // builder that packs them while the rest of the bundle is made; false stops the
  // build.
  virtual bool PayloadsPacked() { return true; }
  // Copies the language folders, installer.icns and the desktop folder of
  // settings.resourcesSource; false when there is no such folder or a copy fails.
  virtual bool CopyResources(const HostPath& resourcesFolder);

  // The settings of the BuildBundle under way.
  const BuildSettings& Settings() const { return settings_; }

 private:
  BuildSettings settings_;
};
