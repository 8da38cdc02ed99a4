// The launcher of a single-file installer. The script at the head of NAME.run makes a
// private folder, unpacks this program into it and starts it as
//
//   launcher --from NAME.run FOLDER [ARGUMENT...]
//
// It unpacks the bundle into FOLDER, checks it against its manifest, runs its Installer
// with the arguments, in this process's place as far as anyone can tell (streams,
// environment, signals, exit status), and removes FOLDER afterwards. With the
// arguments "--extract DIR" it unpacks the bundle into DIR instead and runs nothing.
//
// A file that is damaged or cut short installs nothing: one line on standard error, and
// exit status 0, as the Installer ends when it has nothing it can install; so does a
// folder that cannot take the bundle (a full disk), said as such, never as damage. When the
// damage spared the bundle's programs (the archive holds them before the payloads, and
// each file is checked as it ends), its Installer is run with --damaged as well, to say
// so in a window where a display is usable, else in the terminal.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/launch/PassThrough.h"
#include "platform/launch/PrivateTree.h"
#include "platform/system/Interrupts.h"
#include "platform/text/VisibleText.h"
#include "single/BundleArchive.h"
#include "single/SingleFile.h"

namespace {

namespace launch = platform::launch;

constexpr int kNothingDone = 0;
constexpr int kExtractFailed = 2;

std::string shown;  // the single file, as it was started

// One line, whatever the file's name or the reason hold.
int Say(int status, const std::string& message) {
  std::string line =
      platform::text::VisibleText(shown + ": " + message, platform::text::LineBreaks::kShown);
  fprintf(stderr, "%s\n", line.c_str());
  return status;
}

// Unpacks the bundle of the single file at self into root; false with the reason.
bool Unpack(const std::string& self, int root, UnpackedBundle* bundle, std::string* error) {
  unsigned long long size = 0;
  int fd = launch::OpenToRead(self, &size, error);
  if (fd < 0) return false;
  SingleFileLayout layout;
  bool unpacked = ReadSingleFileLayout(fd, size, &layout, error) &&
                  UnpackBundle(
                      fd, layout.archiveOffset, layout.archiveSize, root,
                      [] { return platform::system::InterruptSignal() != 0; }, bundle, error);
  launch::CloseFile(fd);
  return unpacked;
}

// The Installer's arguments that only say the installer is damaged, keeping the way the
// user chose of saying it.
std::vector<std::string> DamagedArgs(const std::vector<std::string>& args) {
  std::vector<std::string> damaged = {"--damaged"};
  for (const std::string& arg : args) {
    if (arg == "--windows" || arg == "--terminal" || arg == "--unattended") damaged.push_back(arg);
  }
  return damaged;
}

// The size the bundle of the single file at self needs at least once unpacked; 0 when it
// cannot be told (the unpacking then tells what is wrong).
uint64_t NeededRoom(const std::string& self) {
  unsigned long long size = 0;
  int fd = launch::OpenToRead(self, &size, nullptr);
  if (fd < 0) return 0;
  SingleFileLayout layout;
  std::string error;
  const uint64_t needed = ReadSingleFileLayout(fd, size, &layout, &error)
                              ? UnpackedSizeAtLeast(fd, layout.archiveOffset, layout.archiveSize)
                              : 0;
  launch::CloseFile(fd);
  return needed;
}

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  std::string path = value != nullptr && value[0] == '/' ? value : "";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FolderOf(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/'));
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The folder the launcher runs in, and the mark that keeps it from another start's sweep.
struct RunFolder {
  std::string path;
  int root = -1;
  int mark = -1;
};

// Removes the run folders that launchers killed before they could (SIGKILL) left where
// the script makes them: XDG_RUNTIME_DIR, and TMPDIR or else /tmp.
void SweepStale(const std::string& folder) {
  std::vector<std::string> bases;
  const std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR");
  const std::string temporary = AbsoluteVariable("TMPDIR");
  if (!runtime.empty()) bases.push_back(runtime);
  bases.push_back(temporary.empty() ? "/tmp" : temporary);
  const std::string own = folder.substr(folder.rfind('/') + 1);
  for (const std::string& base : bases) launch::SweepStaleRunFolders(base, own);
}

bool InRuntimeFolder(const RunFolder& run) {
  const std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR");
  return !runtime.empty() && FolderOf(run.path) == runtime;
}

// A run folder where the script would have made it without XDG_RUNTIME_DIR (TMPDIR, or
// else /tmp), in place of one in XDG_RUNTIME_DIR, which is often a small file system of
// the session's. False, and the run folder as it was, when none can be made.
bool MoveOutOfRuntime(RunFolder* run) {
  const std::string name = run->path.substr(run->path.rfind('/') + 1);
  std::string moved, error;
  if (!launch::MakePrivateFolder("", name.substr(0, name.rfind('.') + 1), &moved, &error,
                                 /*skipRuntime=*/true)) {
    return false;
  }
  const int root = launch::OpenPrivateFolder(moved);
  if (root < 0) {
    launch::RemoveTree(moved);
    return false;
  }
  const int mark = launch::MarkRunFolderInUse(root);
  launch::CloseFile(run->root);
  launch::RemoveTree(run->path);
  if (run->mark >= 0) launch::CloseFile(run->mark);
  *run = RunFolder{moved, root, mark};
  return true;
}

void EndIfInterrupted(const std::string& folder) {
  int signal = platform::system::InterruptSignal();
  if (signal == 0) return;
  launch::RemoveTree(folder);
  platform::system::EndByInterrupt(signal);
}

int Extract(const std::string& self, const std::string& folder, const std::string& target) {
  std::string error;
  int root = launch::OpenOrMakeFolder(target, &error);
  UnpackedBundle bundle;
  bool unpacked = root >= 0 && Unpack(self, root, &bundle, &error);
  launch::CloseFile(root);
  // What was unpacked of a bundle that is not whole is taken away again; a bundle of
  // that name already there is never touched.
  if (!unpacked && bundle.made) launch::RemoveTree(target + "/" + bundle.name);
  EndIfInterrupted(folder);
  launch::RemoveTree(folder);
  if (!unpacked) return Say(kExtractFailed, "cannot unpack into " + target + ": " + error);
  printf("%s/%s\n", target.c_str(), bundle.name.c_str());
  return fflush(stdout) == 0 ? 0 : kExtractFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--can-run") == 0) return 0;
  if (argc < 4 || std::strcmp(argv[1], "--from") != 0) {
    fprintf(stderr, "run-launcher: is started by the single-file installer that holds it\n");
    return kExtractFailed;
  }
  shown = argv[2];
  const std::string self = argv[2];
  std::string folder = argv[3];
  std::vector<std::string> args(argv + 4, argv + argc);
  platform::system::CatchInterrupts();

  int root = launch::OpenPrivateFolder(folder);
  if (root < 0) return Say(kNothingDone, folder + ": not a private folder of this user");
  // The program is running: its file is no longer needed.
  launch::RemoveTree(folder + "/launcher");
  // In use for as long as this process, or the Installer it starts, lives: the mark stays
  // open to the end.
  RunFolder run{folder, root, launch::MarkRunFolderInUse(root)};
  SweepStale(folder);

  if (!args.empty() && args[0] == "--extract") {
    launch::CloseFile(root);
    if (args.size() != 2) {
      launch::RemoveTree(folder);
      return Say(kExtractFailed, "--extract takes one folder: --extract DIR");
    }
    return Extract(self, folder, args[1]);
  }
  // The Installer's help follows what the single file does on its own.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    const std::string name = platform::text::VisibleText(self.substr(self.rfind('/') + 1),
                                                         platform::text::LineBreaks::kShown);
    printf(
        "%s is a single-file installer: it unpacks its installer bundle into a private\n"
        "folder, runs the bundle's Installer with the options given, and removes the\n"
        "folder again. %s --extract DIR only unpacks the bundle into DIR.\n\n",
        name.c_str(), name.c_str());
    fflush(stdout);
  }

  // A run folder in XDG_RUNTIME_DIR moves out when the bundle will not fit there: at
  // once, where its file system plainly has too little room, or once unpacking finds it.
  unsigned long long room = 0;
  if (InRuntimeFolder(run) && launch::FreeRoom(run.root, &room) && room < NeededRoom(self)) {
    MoveOutOfRuntime(&run);
  }
  std::string error;
  UnpackedBundle bundle;
  bool unpacked = Unpack(self, run.root, &bundle, &error);
  if (!unpacked && bundle.notWritten && InRuntimeFolder(run) && MoveOutOfRuntime(&run)) {
    bundle = UnpackedBundle();
    unpacked = Unpack(self, run.root, &bundle, &error);
  }
  launch::CloseFile(run.root);
  folder = run.path;
  EndIfInterrupted(folder);
  if (!unpacked && bundle.notWritten) {
    launch::RemoveTree(folder);
    // The private folder is gone: the folder it was made in is where room is missing.
    return Say(kNothingDone, "nothing was installed: the installer cannot be unpacked into " +
                                 folder.substr(0, folder.rfind('/')) + ": " + error);
  }
  if (!unpacked) {
    Say(kNothingDone, "this installer is damaged, nothing was installed: " + error);
    if (!bundle.programsWhole) {
      launch::RemoveTree(folder);
      return kNothingDone;
    }
    if (!bundle.unchecked.empty()) launch::RemoveTree(folder + "/" + bundle.unchecked);
    args = DamagedArgs(args);
  }

  std::string installer = folder + "/" + bundle.name + "/Contents/MacOS/Installer";
  args.insert(args.begin(), installer);
  int status = 0;
  bool ran = launch::RunPassingSignals(installer, args, &status, &error);
  launch::RemoveTree(folder);
  // A damaged file has said so already.
  if (!ran) return unpacked ? Say(kNothingDone, error) : kNothingDone;
  launch::EndAs(status);
}
