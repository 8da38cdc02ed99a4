// The building program: it checks what the command line asks for, gathers the sources
// into a package's item tree, and writes the bundle, filling its parts: Contents/Info.plist, the
// Installer executable in Contents/MacOS, and in Contents/Resources the package, the
// texts, the splash picture, the language folders and the icon. Not copyable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "builder/BuildProgress.h"
#include "builder/CommandLine.h"
#include "builder/DesktopStaging.h"
#include "files/WorkFolder.h"
#include "pack/PackageWriter.h"
#include "pack/PackingPool.h"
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
  bool FillMacOSFolder(const HostPath& macosFolder) override;
  // The language folders and icon, the package, the texts and the splash picture.
  bool CopyResources(const HostPath& resourcesFolder) override;

 private:
  bool Fail(const std::string& message);
  bool CheckOutput();
  void RemoveLeftovers(const HostPath& parent);
  bool CheckResources();
  // Checks what is at path (relative: its path inside the source in the host's
  // bytes, empty for the source itself) and everything below it, and reads it into
  // *node as it goes: one walk over the tree both checks it and makes its item tree, so
  // that each file is opened once. With a null node it only checks (and the files get
  // no payload names). listedFile: the folder's listing already says that
  // path is a file (neither a link nor a folder), so it is not looked up again.
  bool CheckSource(const HostPath& path, const std::string& shown, int depth,
                   const std::string& relative, bool keepLinks, std::unique_ptr<InstallItem>* node,
                   bool listedFile = false);
  bool CheckLink(const HostPath& path, const std::string& shown, const std::string& relative);
  bool Excluded(const std::string& relative) const;
  std::string Destination(const ItemRequest& request, const PathString& name) const;
  // Warns about read-me and licence texts whose bytes the installer cannot show as written.
  void CheckTexts();
  // Fails the build: the source shown holds the output.
  bool FailOutputInside(const std::string& source);
  // Whether a name (as a package stores it) can go into a package; Fail says why not.
  bool CheckName(const PathString& stored, const std::string& shown);
  bool Gather();
  void ApplySettings();
  void CollectWarnings();
  bool StageResources();
  // Writes a shipped strings table into LANGUAGE.lproj of the staged resources.
  bool WriteShippedTable(std::string_view language, std::string_view table);
  std::string Shown(const HostPath& path) const;
  // CFBundleName and CFBundleIdentifier, as the request gives them or they are made.
  std::string BundleName() const;
  std::string Identifier() const;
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
  WorkFolder stagingFolder_;  // staging_, locked while the build lives
  HostPath staging_;
  int fileCount_ = 0;
  int payloadCount_ = 0;
  std::string packError_;
  bool interrupted_ = false;
  // The hashes of the payloads as the packing threads wrote them, by path in Contents.
  std::mutex writtenLock_;
  std::unordered_map<std::string, std::string> writtenHashes_;
  // The payloads are packed into packed_ (staging_/Resources) by pool_ while the sources
  // are read; what is packed before the progress is shown is told to it once it is.
  HostPath packed_;
  int jobs_ = 1;  // the build's threads
  std::unique_ptr<PackingPool> pool_;
  bool packFailed_ = false;
  std::mutex progressLock_;
  std::vector<const InstallFile*> packedEarly_;
  uint64_t bytesEarly_ = 0;
  // The folders CheckSource is inside, by volume and node.
  std::vector<std::pair<uint64_t, uint64_t>> openFolders_;
  // The output's folder and the folders that hold it, by volume and node: a source that
  // is one of them, through links or not, holds the output.
  std::vector<std::pair<uint64_t, uint64_t>> outputFolders_;
  DesktopStaging desktopStaging_;
};
