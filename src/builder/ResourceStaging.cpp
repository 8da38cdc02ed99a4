/*
 * Puts into a bundle what comes from the request and the tool rather than from the packaged
 * sources. StageResources fills a staging folder with language folders, strings tables, desktop
 * files and the icon; the other operations write straight into the bundle's Contents, MacOS and
 * Resources folders. They share no state but must agree on names: the icon file staged by one is
 * the one Info.plist names, and the executable named there is the Installer copied into
 * Contents/MacOS. A failure ends an operation at once and leaves what it has already written.
 */
#include "builder/ResourceStaging.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "builder/BuildFiles.h"
#include "builder/CarriedRuntime.h"
#include "builder/DesktopStaging.h"
#include "builder/InfoPlist.h"
#include "files/CopyObject.h"
#include "files/FileError.h"
#include "package/BundleLayout.h"
#include "strings/ShippedStrings.h"

namespace {

HostPath Join(const HostPath& folder, const char* name) { return folder.JoinMacRoman(name); }

// Returns false so that callers can set the message and leave in one statement.
bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

// Writes a shipped strings table into LANGUAGE.lproj of the staged resources.
bool WriteShippedTable(const BuildRequest& request, const HostPath& resources,
                       std::string_view language, std::string_view table, std::string* error) {
  // For the language "French" the table lands in French.lproj/Localizable.strings.
  const std::string name = std::string(language) + ".lproj";
  HostPath folder = Join(resources, name.c_str());
  // An author's folder of that name without a table of its own gets the shipped one.
  if ((!IsFolderPath(folder) && !CreateFolder(folder)) ||
      !WriteBytes(Join(folder, "Localizable.strings"), table.data(), table.size())) {
    return Fail(error, request.outputShown + ": could not write the " + std::string(language) +
                           " strings table" + Cause());
  }
  return true;
}

}  // namespace

// The name given in the request wins. Otherwise it is the output's file name without its extension
// and the dot, so the output must have an extension: "Setup.app" is cut to 9 - 3 - 1 = 5
// characters, "Setup".
std::string BundleNameOf(const BuildRequest& request) {
  if (!request.bundleName.empty()) return request.bundleName;
  std::string name(request.output.Name());
  name.resize(name.size() - request.output.Extension().size() - 1);
  return name;
}

// A made identifier follows the bundle name, so changing the name changes the identifier too
// unless the request gives one.
std::string BundleIdentifierOf(const BuildRequest& request) {
  return request.identifier.empty() ? MakeBundleIdentifier(BundleNameOf(request))
                                    : request.identifier;
}

// The author's folders are copied first, because the choice of shipped tables depends on which
// languages they cover and a shipped table may have to go into one of the copied folders.
bool StageResources(const BuildRequest& request, const DesktopStaging& desktop,
                    const HostPath& staged, std::string* error) {
  // Keeps an error noted before this step out of the messages that end in Cause().
  ClearLastFileError();
  bool hasEnglishTable = false;
  // Languages (folder names without .lproj) whose table the author gives.
  std::vector<std::string> authorTables;
  for (const HostPath& folder : request.languageFolders) {
    if (!CopyObject(folder, staged)) {
      return Fail(error, "--lproj " + ShownFrom(request.currentFolder, folder) +
                             ": could not be copied" + Cause());
    }
    // For "German.lproj" the entry added below is the first 12 - 5 - 1 = 6 characters, "German".
    std::string_view name = folder.Name();
    // A folder without a strings table is still copied, for its other files, but does not count as
    // replacing the shipped table.
    if (!IsFile(Join(folder, "Localizable.strings"))) continue;
    if (name == "English.lproj" || name == "en.lproj") hasEnglishTable = true;
    // The name ends in .lproj, as the request's check made sure.
    authorTables.emplace_back(name.substr(0, name.size() - folder.Extension().size() - 1));
  }
  // The English table goes in whatever languages the request lists, unless the author's own
  // English table is there. It is written before the loop, which therefore passes over English.
  if (!hasEnglishTable &&
      !WriteShippedTable(request, staged, "English", DefaultEnglishStrings(), error))
    return false;
  for (const auto& shipped : ShippedStringsTables()) {
    if (shipped.language == "English") continue;
    // languagesGiven separates no choice, which ships each table, from a choice that may be empty:
    // given with an empty list, it leaves English as the one shipped table.
    if (request.languagesGiven && std::find(request.languages.begin(), request.languages.end(),
                                            shipped.language) == request.languages.end()) {
      continue;
    }
    // The author's own table of a language replaces the shipped one.
    bool replaced = std::any_of(authorTables.begin(), authorTables.end(), [&](const auto& name) {
      // Language names are matched through NamesSameLanguage rather than as equal text, since a
      // folder may be named differently from the shipped table. Two tables for one language would
      // otherwise end up side by side.
      return NamesSameLanguage(name, shipped.language);
    });
    if (!replaced && !WriteShippedTable(request, staged, shipped.language, shipped.bytes, error))
      return false;
  }
  // The folder is made just when there is something to put in it, and before the loop that writes
  // the files.
  if (!desktop.Files().empty() && !CreateFolder(Join(staged, "desktop"))) {
    return Fail(error,
                request.outputShown + ": could not make Contents/Resources/desktop" + Cause());
  }
  for (const DesktopStaging::File& file : desktop.Files()) {
    // file.resource is a path relative to the resources folder, which is why the message can show
    // it after Contents/Resources/.
    if (!WriteBytes(Join(staged, file.resource.c_str()), file.bytes.data(), file.bytes.size())) {
      return Fail(error, request.outputShown + ": could not write Contents/Resources/" +
                             file.resource + Cause());
    }
  }
  std::string family, why;
  if (!request.icon.empty()) {
    // The request's check has already read this icon, but the file may have changed or vanished
    // since, so a failure is still reported.
    if (!ReadIconFamily(request.icon, &family, &why)) {
      return Fail(error, "--icon " + ShownFrom(request.currentFolder, request.icon) + ": " + why);
    }
    if (!WriteBytes(Join(staged, "installer.icns"), family.data(), family.size())) {
      return Fail(error, request.outputShown +
                             ": could not write Contents/Resources/installer.icns" + Cause());
    }
  }
  return true;
}

// The version and icon fields may stay empty, in which case MakeInfoPlist leaves out their keys.
bool WriteBundleInfo(const BuildRequest& request, const HostPath& installer,
                     const HostPath& contentsFolder, std::string* error) {
  BundleInfo info;
  info.executable = std::string(installer.Name());
  info.name = BundleNameOf(request);
  info.identifier = BundleIdentifierOf(request);
  info.developmentRegion = request.region;
  // Must stay the name under which StageResources writes the icon.
  if (!request.icon.empty()) info.iconFile = "installer.icns";
  info.version = request.bundleVersion;
  std::string plist = MakeInfoPlist(info);
  if (!WriteBytes(Join(contentsFolder, "Info.plist"), plist.data(), plist.size())) {
    return Fail(error, request.outputShown + ": could not write Contents/Info.plist" + Cause());
  }
  return true;
}

bool FillMacOSFolder(const BuildRequest& request, const HostPath& installer,
                     const HostPath& macosFolder, std::string* error) {
  // The copy goes into the folder under the Installer's own name, which WriteBundleInfo records as
  // the executable.
  if (!CopyObject(installer, macosFolder)) {
    return Fail(error, request.outputShown + ": could not copy " + installer.Bytes() +
                           " into Contents/MacOS" + Cause());
  }
  HostPath module = Join(installer.Parent(), kWindowModuleFile);
  // A silent package gets neither the window module nor, by the flag passed below, the runtime of
  // an interactive one.
  if (request.silent == 0 && !CopyObject(module, macosFolder)) {
    return Fail(error, request.outputShown + ": could not copy " + module.Bytes() +
                           " into Contents/MacOS" + Cause());
  }
  // Takes the Contents folder, not MacOS, and sets *error itself.
  if (!CopyCarriedRuntime(CarriedRuntimeFolder(installer), macosFolder.Parent(),
                          request.silent == 0, error)) {
    return false;
  }
  // Whatever the Installer, its module and their libraries were built with, no bundle
  // goes out that loads code from the folder it is started in.
  std::vector<std::string> unsafe;
  // Runs last, on the bundle folder two levels up, so that it sees the Installer, the module and
  // the runtime in place. One finding is enough to refuse the bundle, and the first is the one
  // shown.
  VerifyRunPaths(macosFolder.Parent().Parent(), &unsafe);
  if (!unsafe.empty()) return Fail(error, request.outputShown + ": refused: " + unsafe.front());
  return true;
}

bool CopyTexts(const BuildRequest& request, const HostPath& resourcesFolder, std::string* error) {
  struct Text {
    const HostPath& path;
    const char* name;
  };
  // A picture for screens scaled to 200 % beside the splash picture (NAME@2x.png) goes
  // along with it.
  HostPath splash2x;
  // The lookup is silent: a missing neighbour, or one that is not a PNG, just leaves splash2x
  // empty, and the loop below skips it.
  if (!request.splash.empty()) {
    std::string name(request.splash.Name());
    const size_t dot = name.rfind('.');
    name = dot == std::string::npos ? name + "@2x" : name.insert(dot, "@2x");
    const HostPath beside = request.splash.Parent().JoinHost(name);
    if (PathExists(beside) && StartsWithPngSignature(beside)) splash2x = beside;
  }
  // Sources may have any name; in the bundle they get these fixed ones. Text holds references, so
  // splash2x has to be declared outside the loop.
  for (const Text& text : {Text{request.readme, kReadMeFile}, Text{request.license, kLicenseFile},
                           Text{request.splash, kSplashFile}, Text{splash2x, kSplashFile2x}}) {
    if (text.path.empty()) continue;
    if (!CopyFileBytes(text.path, Join(resourcesFolder, text.name))) {
      return Fail(error, request.outputShown + ": could not copy " +
                             ShownFrom(request.currentFolder, text.path) +
                             " into Contents/Resources" + Cause());
    }
  }
  return true;
}
