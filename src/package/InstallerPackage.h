// One package in memory: its settings and the ordered list of top-level items, each the
// root of a tree of folders and files. The installer loads it from the bundle's
// installer.dat and installs it; a building program fills it from disk and writes it
// with a PackageWriter (pack/PackageWriter.h). Not copyable.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/PathString.h"
#include "install/InstallContext.h"
#include "install/InstallItem.h"
#include "package/DesktopInstall.h"
#include "package/DesktopParts.h"
#include "package/PackageSettings.h"

class ReceiptRecorder;
class XmlNode;

// Package-level report: code 1 when InstallAll starts, 3 when it has finished.
using ProgressCallback = void (*)(int code, void* context);

class InstallerPackage {
 public:
  static constexpr int kProgressStart = 1;
  static constexpr int kProgressEnd = 3;
  // The description's element in its two forms, payloads in a file each or in one
  // archive, and the attribute of the archive's index hash.
  static constexpr char kPlainElement[] = "installer";
  static constexpr char kArchivedElement[] = "archived_installer";
  static constexpr char kIndexHashAttribute[] = "payload_index";

  InstallerPackage();
  ~InstallerPackage();
  InstallerPackage(const InstallerPackage&) = delete;
  InstallerPackage& operator=(const InstallerPackage&) = delete;

  // Deletes every item, sets the settings to 0 and the payload names back to data1.dat.
  // The progress registration stays.
  void Clear();
  // The largest description read; the item tree of one this large takes about as much
  // memory again.
  static constexpr size_t kMaxDescriptionBytes = 512 * 1024 * 1024;

  enum class LoadOutcome {
    kLoaded,
    kUnreadable,       // missing, not a regular file, larger than kMaxDescriptionBytes
    kDamaged,          // its bytes are not those the manifest lists
    kNotADescription,  // not well formed, or no installer element inside its root
  };

  // Reads installer.dat from the running bundle's resources, checked against the
  // bundle's manifest when it has one (install/BundleManifest.h). False (and the package
  // empty) when there is none, it cannot be read or parsed, it has no installer element
  // inside its first top-level node, or it is not what the manifest lists; then one line
  // on standard error says which.
  bool Load();
  // The one way a description is loaded: the file at path is read once into memory
  // (at most kMaxDescriptionBytes, a regular file only), those bytes are checked
  // against expectedHash (unless null: no manifest; empty: a manifest that does not
  // list it) and the settings and item tree are made from the same bytes, which are
  // then dropped. Anything but kLoaded leaves the package empty, with the reason in
  // *why ("is missing", "differs from the bundle's manifest", "does not load: ...").
  LoadOutcome LoadDescription(const HostPath& path, const std::string* expectedHash,
                              std::string* why = nullptr);
  // Reads the settings and the install_item children of an installer element.
  void ParseInstaller(XmlNode& installer);
  // Reports start, loads installer.dat again, installs every top-level item in order,
  // reports end. True: the installation ran; FailedNodes() then tells how many of its
  // nodes could not be installed. SIGTERM, SIGINT and SIGHUP meanwhile end the walk
  // after the object being written and then the process, as the signal would.
  // readAgain false installs what Load read, for a caller that loaded the package
  // just before and showed nothing in between (a silent run): the outcome is the same,
  // without a second reading of a description that may be large. The nodes are told
  // to context (its progress calls and listener) as well as to the package's account
  // of the run.
  bool InstallAll(InstallContext& context, bool readAgain = true);
  // The same with a context nobody else listens to.
  bool InstallAll(bool readAgain = true);
  // The nodes (files, folders and top-level items) of the last InstallAll that could
  // not be installed, or not completely; 0 before any.
  int FailedNodes() const { return failedNodes_; }
  // Why the receipt of the last InstallAll could not be written (each also told on
  // standard error); empty when it was, or nothing needed one.
  const std::vector<std::string>& ReceiptProblems() const { return receiptProblems_; }
  // What the last InstallAll put on the desktop (DesktopInstall.h).
  const DesktopOutcome& DesktopResult() const { return desktopOutcome_; }
  // Where InstallAll writes one line per failed node (null, the default: nowhere);
  // see InstallReport.h. Not owned.
  void SetFailureStream(FILE* failures) { failureStream_ = failures; }
  // The file at hostPath (UTF-8, never through a link) to which every InstallAll appends
  // one line per node; see InstallReport.h. It is opened as the first installation
  // begins, so that a run which installs nothing makes none; one that cannot be opened
  // is told on standard error then, and the installation goes on without it.
  void SetLogPath(const std::string& hostPath) { logPath_ = hostPath; }
  // A null function stops the reports. The context stays the caller's.
  void SetProgressCallback(ProgressCallback function, void* context);
  // Every folder and file below the top-level items (the items themselves not counted).
  int CountNodes() const;

  const std::vector<std::unique_ptr<InstallItem>>& Items() const { return items_; }
  // A new top-level item (replace always) appended to the item list.
  InstallItem* AddItem(int location, int domain);

  PackageSettings settings;
  // Whether the payloads are in one archive, Resources/payloads.dat
  // (install/PayloadArchive.h), rather than in a file each, and the archive's index
  // hash. The description says so by its element: archived_installer in place of
  // installer, which an Installer that knows only the one file per payload takes for
  // no description at all, so that it refuses the bundle rather than install empty
  // files.
  bool archivedPayloads = false;
  std::string payloadIndexHash;
  // Menu entries, icons and commands, put in place after the items (DesktopInstall.h).
  DesktopParts desktop;
  // Set on the finish page when the user chose to open the installed application: the
  // run starts it once it has ended (StartInstalledApplication).
  bool openChosen = false;

 private:
  // The recorder of the receipts of an installation of this bundle.
  std::unique_ptr<ReceiptRecorder> MakeRecorder();
  void CommitReceipt(ReceiptRecorder& recorder);
  // The payloads an installation reads, in the order it reads them.
  std::vector<const char*> PayloadNamesInOrder() const;

  int failedNodes_ = 0;
  std::vector<std::string> receiptProblems_;
  DesktopOutcome desktopOutcome_;
  FILE* failureStream_ = nullptr;
  std::string logPath_;
  bool logOpened_ = false;     // tried, once
  FILE* logStream_ = nullptr;  // owned
  ProgressCallback progressFunction_ = nullptr;
  void* progressContext_ = nullptr;
  std::vector<std::unique_ptr<InstallItem>> items_;

  void Report(int code);
  // Opens the log of SetLogPath, the first time only.
  void OpenLog();
};
