// What mkinstaller is asked to do, read from its command line. Reading checks the form
// of every argument (keywords, numbers, names that Mac OS Roman can hold); whether the
// files named exist is for the builder to find out. Paths from the command line are the
// host's own and stay in its bytes; only the names that go into the package (--as) are
// Mac OS Roman.
#pragma once

#include <string>
#include <vector>

#include "files/PathString.h"
#include "install/InstallItem.h"
#include "pack/PayloadPacker.h"
#include "platform/MacTypes.h"

// One file or folder a top-level item installs.
struct SourceRequest {
  HostPath path;           // absolute, normalised
  PathString installName;  // the name it is installed under; empty: its own name
  std::string shown;       // as typed, for messages
};

// A command: a link called name, in the folder of commands, to target, a path inside
// the item's folder (both Mac OS Roman).
struct CommandRequest {
  PathString name;
  PathString target;
  std::string shown;  // as typed, for messages
};

struct ItemRequest {
  int location = InstallItem::kApplication;
  int domain = InstallItem::kCurrentUser;
  int replace = InstallItem::kAlways;
  std::vector<SourceRequest> sources;
  // Of an application item: desktop entries to check and install, and commands.
  std::vector<HostPath> desktopEntries;
  std::vector<CommandRequest> commands;
};

struct BuildRequest {
  HostPath currentFolder;  // what relative paths were taken from
  HostPath output;         // absolute, normalised
  std::string outputShown;
  bool force = false;
  bool quiet = false;
  int jobs = 0;  // 0: one per processor
  // A payload file each, or all payloads in one archive; chosen by the tree's size
  // unless asked for.
  PayloadPacker::Form payloadForm = PayloadPacker::Form::kChosen;

  std::vector<ItemRequest> items;

  // Symbolic links inside the sources: kept as links (refused when they lead outside
  // the tree they are in, unless allowed), or followed and packed as what they lead to.
  bool followLinks = false;
  bool allowOutsideLinks = false;
  // Patterns (UTF-8) of what to leave out, matched against paths relative to each
  // source; a pattern without '/' against each name.
  std::vector<std::string> excludes;

  bool stepsGiven = false;
  SInt32 steps = 0;
  SInt32 minOsVersion = 0;
  SInt32 silent = 0;
  SInt32 runEndScript = 0;

  HostPath readme;
  HostPath license;
  HostPath splash;
  HostPath icon;
  std::vector<HostPath> iconPngs;  // --icon-png: the desktop icon, one picture per size
  HostPath installer;              // empty: the Installer beside mkinstaller
  std::vector<HostPath> languageFolders;
  // The shipped translations of the installer's own texts to add (folder names such as
  // "fr", "pt-BR"); all of them unless languagesGiven.
  bool languagesGiven = false;
  std::vector<std::string> languages;

  std::string bundleName;  // UTF-8; empty: the output's name without .app
  std::string identifier;  // UTF-8; empty: made from the bundle name
  std::string region = "English";
  std::string bundleVersion;  // UTF-8; empty: none in Info.plist
  HostPath signingKey;        // --sign: the secret key that signs the manifest
  // --single-file: output is NAME.run, one file holding the bundle NAME.app.
  bool singleFile = false;
};

struct CommandLine {
  enum class Mode { kBuild, kList, kVerify, kNewKey, kHelp, kVersion };
  Mode mode = Mode::kBuild;
  BuildRequest build;
  HostPath bundle;     // of --list and --verify; the key file of --new-key
  HostPath verifyKey;  // --key: the public key a verified bundle's manifest is signed with
  std::string bundleShown;
};

// Reads args (without the program name). Relative paths are taken from
// currentFolder (absolute). False with a one-line reason in *error.
bool ParseCommandLine(const std::vector<std::string>& args, const HostPath& currentFolder,
                      CommandLine* out, std::string* error);

// The text of --help.
const char* UsageText();

// The folder names of the shipped strings tables, English first: "English, de, es ...".
std::string ShippedLanguageList();
