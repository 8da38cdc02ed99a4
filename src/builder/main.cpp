// mkinstaller: builds installer bundles from files and folders on disk, and lists and
// verifies bundles already built. Exit status: 0 done, 1 a verified bundle has
// problems, 2 bad input or a failed build.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "builder/BundleBuilder.h"
#include "builder/BundleInspector.h"
#include "builder/BundleSeal.h"
#include "builder/CarriedRuntime.h"
#include "builder/CommandLine.h"
#include "builder/HostText.h"
#include "builder/SingleFileMaker.h"
#include "install/Receipt.h"
#include "platform/launch/PrivateTree.h"
#include "platform/system/Interrupts.h"
#include "platform/term/LocaleText.h"
#include "platform/term/StandardStreams.h"
#include "platform/text/VisibleText.h"

namespace {

constexpr int kDone = 0;
constexpr int kProblems = 1;
constexpr int kBadInput = 2;
// Not an exit status: the build was stopped by a signal, and ends by that signal.
constexpr int kInterrupted = -1;

// Every line the tool prints goes out in its visible form, whatever names it holds.
void Say(FILE* stream, const std::string& line) { fprintf(stream, "%s\n", OneLine(line).c_str()); }

int Complain(const std::string& message) {
  Say(stderr, "mkinstaller: " + message);
  return kBadInput;
}

// A folder of its own for the bundle that goes into a single file, beside the file.
bool PrepareSingleFile(const BuildRequest& request, std::string* folder, BuildRequest* inner) {
  const HostPath& output = request.output;
  if (PathExists(output) && !(request.force && IsSingleFile(output))) {
    Complain(request.outputShown + (request.force ? ": exists and is no single-file installer; "
                                                    "it is never replaced"
                                                  : ": exists; give --force to replace it"));
    return false;
  }
  std::string name(output.Name());
  std::string error;
  if (!platform::launch::MakePrivateFolder(output.Parent().Bytes(), "." + name + ".build-", folder,
                                           &error)) {
    Complain(request.outputShown + ": " + error);
    return false;
  }
  *inner = request;
  inner->force = false;
  inner->output = HostPath(*folder + "/" + name.substr(0, name.size() - 4) + ".app");
  return true;
}

int Build(const BuildRequest& request) {
  platform::system::CatchInterrupts();
  BuildRequest bundleRequest = request;
  std::string folder;
  if (request.singleFile && !PrepareSingleFile(request, &folder, &bundleRequest)) {
    return kBadInput;
  }
  BundleBuilder builder(bundleRequest, stderr);
  bool built = builder.Run();
  std::string error;
  if (built && request.singleFile) {
    HostPath installer = request.installer.empty() ? ToolInstallerPath() : request.installer;
    built = WriteSingleFile(bundleRequest.output, SingleFileLauncherPath(installer), request.output,
                            request.signingKey, request.jobs, &error);
    if (!built) error = request.outputShown + ": " + error;
  }
  if (!folder.empty()) RemovePrivateFolder(folder);
  if (!built) {
    if (builder.WasInterrupted() || platform::system::InterruptSignal() != 0) return kInterrupted;
    return Complain(error.empty() ? builder.Error() : error);
  }
  for (const std::string& warning : builder.Warnings()) {
    Say(stderr, "mkinstaller: warning: " + warning);
  }
  if (!request.quiet) {
    Say(stdout, "built " + request.outputShown + ": " + std::to_string(builder.FileCount()) +
                    " files, " + std::to_string(builder.PayloadCount()) + " payloads");
  }
  return kDone;
}

// The bundle to look into: the one named, or the one a single file holds, unpacked into
// a private folder for as long as this lives.
class InspectedBundle {
 public:
  explicit InspectedBundle(const HostPath& path) : bundle_(path) {
    single_ = IsSingleFile(path);
    if (single_) unpacked_ = UnpackSingleFile(path, &folder_, &bundle_, &error_);
  }
  ~InspectedBundle() {
    if (!folder_.empty()) RemovePrivateFolder(folder_);
  }
  bool single() const { return single_; }
  // False, with why in error(), for a single file that cannot be unpacked.
  bool ok() const { return !single_ || unpacked_; }
  const std::string& error() const { return error_; }
  const HostPath& bundle() const { return bundle_; }

 private:
  HostPath bundle_;
  bool single_ = false;
  bool unpacked_ = false;
  std::string folder_;
  std::string error_;
};

int List(const CommandLine& command) {
  std::string error;
  InspectedBundle inspected(command.bundle);
  if (!inspected.ok()) return Complain(command.bundleShown + ": " + inspected.error());
  bool begun = false;
  auto print = [&](const std::string& text) {
    if (!begun) Say(stdout, command.bundleShown);
    begun = true;
    fputs(platform::text::VisibleText(text).c_str(), stdout);
  };
  if (!ListBundle(inspected.bundle(), print, &error)) {
    return Complain(command.bundleShown + ": " + error);
  }
  return kDone;
}

// A signature nobody checked vouches for nothing: the manifest may have been made
// again over changed files, with the old signature left beside it.
std::string Unchecked() { return "; its signature was not checked (give --key to check it)"; }

int Verify(const CommandLine& command) {
  VerifyReport report;
  std::string error;
  InspectedBundle inspected(command.bundle);
  if (!inspected.ok()) {
    report.problems.push_back("the single file cannot be unpacked: " + inspected.error());
  } else if (!VerifyBundle(inspected.bundle(), command.verifyKey, &report, &error)) {
    return Complain(command.bundleShown + ": " + error);
  }
  if (inspected.single() && !command.verifyKey.empty()) {
    CheckSingleFileSignature(command.bundle, command.verifyKey, &report.problems);
  }
  for (const std::string& problem : report.problems) {
    Say(stderr, "mkinstaller: " + command.bundleShown + ": " + problem);
  }
  if (!report.problems.empty()) {
    Say(stderr, "mkinstaller: " + command.bundleShown + ": " +
                    std::to_string(report.problems.size()) + " problem" +
                    (report.problems.size() == 1 ? "" : "s") +
                    (report.signatureUnchecked ? Unchecked() : ""));
    return kProblems;
  }
  Say(stdout, command.bundleShown + ": OK, " + std::to_string(report.payloads) + " payloads, " +
                  std::to_string(report.packedBytes) + " bytes decoding to " +
                  std::to_string(report.decodedBytes) +
                  (!report.sealed              ? "; no manifest, files not checked"
                   : command.verifyKey.empty() ? "; every file matches the manifest"
                   : inspected.single()        ? "; every file matches the signed manifest, and "
                                                 "the file its signature"
                                               : "; every file matches the signed manifest") +
                  (report.signatureUnchecked ? Unchecked() : ""));
  return kDone;
}

int NewKey(const CommandLine& command) {
  std::string error;
  if (!MakeSigningKey(command.bundle, &error)) return Complain(error);
  Say(stdout, "made " + command.bundleShown + " (secret: keep it to yourself) and " +
                  command.bundleShown + ".pub (for --verify --key)");
  return kDone;
}

// The help, a listing or a report is the job itself: when it cannot reach the standard
// output (a full disk, a closed pipe), the job failed.
int FlushOutput(int status) {
  if (fflush(stdout) == 0 && !ferror(stdout)) return status;
  int error = errno;
  fprintf(stderr, "mkinstaller: cannot write the standard output: %s\n",
          error != 0 ? strerror(error) : "write error");
  return kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  platform::term::OpenClosedStandardStreams();
  // The live progress line speaks the terminal's character set. The locale is taken
  // now, before any packing thread runs, and only for such a terminal: nothing else of
  // the builder depends on it.
  if (platform::term::CanRedraw(platform::term::Stream::kError)) {
    platform::term::UseUserLocale();
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code failure;
  std::string current = std::filesystem::current_path(failure).string();
  if (failure || current.empty() || current[0] != '/') {
    return Complain("the current folder cannot be found");
  }
  HostPath currentFolder(current);

  CommandLine command;
  std::string error;
  if (!ParseCommandLine(args, currentFolder, &command, &error)) return Complain(error);
  switch (command.mode) {
    case CommandLine::Mode::kHelp:
      fputs(UsageText(), stdout);
      return FlushOutput(kDone);
    case CommandLine::Mode::kVersion:
      printf("mkinstaller %s\n", Receipt::InstallerVersion());
      return FlushOutput(kDone);
    case CommandLine::Mode::kList:
      return FlushOutput(List(command));
    case CommandLine::Mode::kVerify:
      return FlushOutput(Verify(command));
    case CommandLine::Mode::kNewKey:
      return NewKey(command);
    case CommandLine::Mode::kBuild:
      break;
  }
  int status = Build(command.build);
  if (status == kInterrupted) {
    int signal = platform::system::InterruptSignal();
    Say(stderr, "mkinstaller: interrupted; " + command.build.outputShown + " was left as it was");
    platform::system::EndByInterrupt(signal);
  }
  return status;
}
