// The Installer's command-line options. A bundle started from a file manager passes
// none and behaves as the package says; the options choose how an interactive package
// meets its user: through the windows, in the terminal, or unattended.
#pragma once

#include <span>
#include <string>
#include <vector>

struct RunOptions {
  enum class Way {
    kAny,       // the windows when they can open, else the terminal when there is one
    kWindows,   // the windows or nothing
    kTerminal,  // the terminal even when windows could open
  };
  Way way = Way::kAny;
  // No questions; a package with a license installs only with acceptLicense too.
  bool unattended = false;
  bool acceptLicense = false;
  bool help = false;
  // Questions about what is installed, and removal (ReceiptCommands.h): each stands
  // alone, with --unattended for --uninstall only.
  enum class Query { kNone, kUninstall, kInstalled, kFiles, kVerify };
  Query query = Query::kNone;
  std::string identifier;  // of --files and --verify
  // A silent or unattended run installs even over a newer version.
  bool allowDowngrade = false;
  // The pages were gone through in the run that started this one with administrator
  // rights (through sudo, or pkexec from the windows): the installation starts at once,
  // in the terminal, or with way kWindows in the windows.
  bool installing = false;
  // With installing: the environment of the run that started this one that crossed,
  // NAME=VALUE (platform/system/Elevation.h says which names may).
  std::vector<std::string> environment;
  // Only say that the installer is damaged (in a window, else in the terminal) and end:
  // how a single file whose payloads came through damaged tells its user.
  bool damaged = false;
};

// Reads the arguments after the program's name. False, with one line in *error (no line
// feed), for an unknown option, an argument that is not an option, or options that
// contradict each other.
bool ParseRunOptions(std::span<const char* const> args, RunOptions* options, std::string* error);

// The text of --help, lines ended by line feeds.
const char* RunOptionsHelp();
