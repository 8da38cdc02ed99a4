// The account of one installation: listens to the outcome of every node while it is in
// place, counts the nodes that failed, and tells about them where it was asked to: one
// line per failed node on a failure stream (a silent run's standard error), and one
// line per node on a log stream (INSTALLER_LOG). Not copyable.
//
// The nodes an interruption left uninstalled are not named one by one on the failure
// stream (there may be thousands): one line counts them once the installation is over,
// `Installer: the installation was interrupted: N files and folders were not installed`.
//
// Failure line: `Installer: could not install "NAME" in "DESTINATION": REASON`; without
// its `in "DESTINATION"` when the destination was never found, and for a top-level item
// (which has no name) `could not install into "DESTINATION"` or `... an item`.
// Log line, tab-separated: `OUTCOME BYTES PATH [REASON]`, OUTCOME one of installed,
// kept, failed; PATH the node's place (for a top-level item, its destination folder, or
// where it has none, what it is: `custom item 2`).
// The user's work the package's object took the name of, kept beside it
// (ReceiptRecorder::SaveUsersWork), is told on standard error,
// `Installer: kept your changed PATH as NAME.saved`, and in the log as kept, with the
// copy's place: `kept 0 PATH.saved your changed NAME, whose name the package took`.
// Texts are UTF-8; control characters in them are written as \xNN.
#pragma once

#include <cstdio>
#include <string>

#include "install/InstallContext.h"

class InstallReport {
 public:
  // Listens to context, whose own listener it calls on, until it is gone. Either stream
  // may be null; neither is owned.
  InstallReport(InstallContext& context, FILE* failures, FILE* log);
  ~InstallReport();
  InstallReport(const InstallReport&) = delete;
  InstallReport& operator=(const InstallReport&) = delete;

  int Failed() const { return failed_; }
  // Tells of the user's work at original, kept at copy.
  void Saved(const HostPath& original, const HostPath& copy);
  // Writes out what is buffered for the log: empty when every line reached its file,
  // else the host's reason for the first that did not ("No space left on device").
  std::string EndLog();

 private:
  void OnNode(const NodeReport& report);

  InstallContext& context_;
  InstallContext::Listener next_;
  FILE* failures_;
  FILE* log_;
  int failed_ = 0;
  int interrupted_ = 0;  // of failed_, the nodes the interruption left
  int logError_ = 0;     // the host's error of the first log write that failed
};
