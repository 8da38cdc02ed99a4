// The building program's driver. It runs the steps of a build in order, each in a file
// of its own: the check of the request (RequestCheck), the walk over the sources, whose
// files are packed on the build's threads as they are read (SourceWalk), the placing
// of what was read into items (Placement), the warnings (BuildWarnings), the resources
// staged in the work folder (BuildWorkFolder, ResourceStaging); then it writes the
// bundle through PackageWriter, with the manifest. It owns the packing threads and their
// progress. Not copyable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "builder/BuildProgress.h"
#include "builder/BuildWorkFolder.h"
#include "builder/CommandLine.h"
#include "builder/DesktopStaging.h"
#include "builder/SourceWalk.h"
#include "pack/PackageWriter.h"
#include "pack/PayloadPacker.h"
#include "package/InstallerPackage.h"

class BundleBuilder : public PackageWriter {
 public:
  // progress receives the packing's progress unless the request is quiet: a live line
  // when it is standard error on a terminal, else a line per file; not owned.
  BundleBuilder(const BuildRequest& request, FILE* progress);
  ~BundleBuilder() override;

  // Checks the request, gathers every source and builds the bundle. False, with
  // nothing left at the output, when anything is wrong; Error() then says what.
  bool Run();
  const std::string& Error() const { return error_; }
  // Whether the last Run stopped because an interrupt signal came.
  bool WasInterrupted() const { return interrupted_; }

  // What the last Run found odd about a package it built all the same: one line each.
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // Counts of the last Run, for its summary.
  int FileCount() const { return fileCount_; }
  int PayloadCount() const { return payloadCount_; }

 protected:
  // The base's folders, then the manifest of everything in them (signed with --sign).
  bool MakeBundleFolders(const HostPath& contentsFolder) override;
  bool WriteInfoPlist(const HostPath& contentsFolder) override;
  // The Installer and what it carries, whose way to the disk starts at once.
  bool FillMacOSFolder(const HostPath& macosFolder) override;
  // Waits for the packing threads.
  bool PayloadsPacked() override;
  // The language folders and icon, the package, the texts and the splash picture,
  // beside the payloads, which start on their way to the disk first.
  bool CopyResources(const HostPath& resourcesFolder) override;

 private:
  bool Fail(const std::string& message);
  // Fails the build for the reason a step stopped: error, or the interrupt signal
  // when it is empty.
  bool FailStep(const std::string& error);
  // Reads every source with the walk and places what it read into the package's items.
  bool Gather();
  void ApplySettings();
  std::string Shown(const HostPath& path) const;
  // True (after failing the build) when an interrupt signal has come.
  bool Interrupted();
  static bool OnChunk(long bytes, void* context);
  static void OnPackedFile(const HostPath& path, const std::string& hash, void* context);
  void NotePacked(const InstallFile& file, PackOutcome outcome);
  // Makes the working folder beside the output, with the Resources folder that the
  // payloads are packed into while the sources are read.
  bool MakeStaging();
  // Waits for the packing threads; false when a payload could not be written.
  bool FinishPacking();
  // Flushes the folders to the disk on a thread of their own while the build goes on,
  // so that the flush before the bundle is put in place waits for less.
  void FlushEarly(std::vector<HostPath> folders);
  void JoinFlushes();
  // Stops the packing threads, dropping the files that wait, before anything they
  // might be reading goes away.
  void StopPacking();
  void StartProgress();

  const BuildRequest& request_;
  InstallerPackage package_;
  FILE* progressOut_;
  std::unique_ptr<BuildProgress> progress_;
  uint64_t totalBytes_ = 0;
  std::string error_;
  std::vector<std::string> warnings_;
  HostPath installer_;
  BuildWorkFolder workFolder_;
  int fileCount_ = 0;
  int payloadCount_ = 0;
  std::string packError_;
  bool interrupted_ = false;
  // The hashes of the payloads as the packing threads wrote them, by path in Contents.
  std::mutex writtenLock_;
  std::unordered_map<std::string, std::string> writtenHashes_;
  // The payloads are packed into the work folder's Resources by pool_ while the sources
  // are read; what is packed before the progress is shown is told to it once it is.
  int jobs_ = 1;  // the build's threads
  std::unique_ptr<PayloadPacker> pool_;
  bool packFailed_ = false;
  std::mutex progressLock_;
  std::vector<const InstallFile*> packedEarly_;
  uint64_t bytesEarly_ = 0;
  std::vector<std::thread> flushes_;
  SourceWalk walk_;
  DesktopStaging desktopStaging_;
};
