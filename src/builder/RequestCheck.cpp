/*
 * Checks a build request before the build proper starts, and ends at the first problem with its
 * message. CheckRequest runs two stages on one Check object: Output looks at the place the bundle
 * will go, then Resources settles which Installer to carry and tests each input the request names.
 * Output must come first, since it tells the walk the output's folder before Resources has the
 * walk read the language folders. The icon's contents read here are discarded, as the check needs
 * just the verdict.
 */
#include "builder/RequestCheck.h"

#include <set>
#include <string_view>

#include "builder/BuildFiles.h"
#include "builder/BuildWorkFolder.h"
#include "builder/BundleSeal.h"
#include "builder/CarriedRuntime.h"
#include "builder/DesktopStaging.h"
#include "builder/SourceWalk.h"
#include "files/FileError.h"
#include "files/WorkFolder.h"
#include "package/BundleLayout.h"

namespace {

HostPath Join(const HostPath& folder, const char* name) { return folder.JoinMacRoman(name); }

// A folder that a build of mkinstaller made: the only thing --force may replace.
bool IsInstallerBundle(const HostPath& path) {
  // An alias is turned down even when it leads to a bundle, so that --force acts on a real folder.
  // The two files looked for below are the mark of an installer bundle; an ordinary application
  // has an Info.plist but not the package description.
  if (!IsFolderPath(path) || IsAliasPath(path)) return false;
  HostPath contents = Join(path, "Contents");
  return IsFile(Join(contents, "Info.plist")) &&
         IsFile(Join(Join(contents, "Resources"), kDescriptionFile));
}

class Check {
 public:
  // Keeps references to both arguments, which must outlive the object.
  Check(const BuildRequest& request, std::string* error) : request_(request), error_(*error) {}

  bool Output(SourceWalk& walk);
  bool Resources(SourceWalk& walk, DesktopStaging& desktop, HostPath* installer);

 private:
  // Returns false so that a check can report and leave in one statement.
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }
  std::string Shown(const HostPath& path) const { return ShownFrom(request_.currentFolder, path); }

  const BuildRequest& request_;
  std::string& error_;
};

bool Check::Output(SourceWalk& walk) {
  const std::string& shown = request_.outputShown;
  HostPath parent = request_.output.Parent();
  // The parent must already exist; it is not created here.
  if (!IsFolderPath(parent)) return Fail(shown + ": no such folder " + Shown(parent));
  if (PathExists(request_.output)) {
    // Without --force whatever exists at the output is refused, bundle or not; the next test
    // matters just when --force is given.
    if (!request_.force) return Fail(shown + " exists; give --force to replace it");
    if (!IsInstallerBundle(request_.output)) {
      return Fail(shown + " is not an installer bundle; --force replaces only a bundle");
    }
  }
  // Needed before Resources, whose walk.Read calls come after this.
  walk.SetOutputFolder(parent);
  BuildWorkFolder::RemoveLeftovers(parent, request_.output.Name());
  // Finding out now spares a whole build that could not be put in place.
  WorkFolder probe;
  // Cause() reports the last noted file error, so an older one is cleared to keep it out of the
  // probe's message.
  ClearLastFileError();
  if (!probe.Make(parent, ".mkinstaller-probe-")) {
    return Fail(shown + ": cannot write into " + Shown(parent) + Cause());
  }
  probe.Remove();
  return true;
}

// Sets *installer before the other checks, because the window module and the runtime are looked
// for relative to it.
bool Check::Resources(SourceWalk& walk, DesktopStaging& desktop, HostPath* installer) {
  *installer = request_.installer;
  if (installer->empty()) {
    *installer = ToolInstallerPath();
    // The two missing-Installer messages differ: here the user named no path, so the message shows
    // where one was expected and which option gives another.
    if (!IsFile(*installer)) {
      return Fail("no Installer executable beside mkinstaller (" + installer->Bytes() +
                  "); give one with --installer PATH");
    }
  } else if (!IsFile(*installer)) {
    return Fail(Shown(*installer) + ": no such Installer executable");
  }
  // Without its window module an interactive package could never open a window.
  if (!INSTALLER_BUILT_WITH_WINDOWS && request_.silent == 0 && request_.installer.empty()) {
    return Fail(std::string("this mkinstaller was built without the window module (") +
                kWindowModuleFile + "): it makes silent packages only; give --silent");
  }
  // The module is looked for in the Installer's own folder, from which FillMacOSFolder later
  // copies it.
  if (request_.silent == 0 && !IsFile(Join(installer->Parent(), kWindowModuleFile))) {
    return Fail(std::string("no ") + kWindowModuleFile + " beside " + installer->Bytes() +
                ": an interactive package needs the window module (or give --silent)");
  }
  // The second argument tells whether the package is interactive, the same condition under which
  // the window module is required.
  if (!HasCarriedRuntime(CarriedRuntimeFolder(*installer), request_.silent == 0)) {
    return Fail("no " + CarriedRuntimeFolder(*installer).Bytes() + " beside " + installer->Bytes() +
                ": the libraries bundles carry for the target machine " +
                "are missing (they are gathered when the tool is built)");
  }
  struct Text {
    const HostPath& path;
    const char* option;
  };
  // The order of this list decides which of several bad options is reported. An option that was
  // not given has an empty path and is skipped.
  for (const Text& text : {Text{request_.readme, "--readme"}, Text{request_.license, "--license"},
                           Text{request_.splash, "--splash"}, Text{request_.icon, "--icon"}}) {
    if (text.path.empty()) continue;
    if (!IsFile(text.path)) {
      return Fail(std::string(text.option) + " " + Shown(text.path) + ": no such file");
    }
    // Only a plain file opens: a pipe or a device would stop the build late, or never.
    if (!OpensForReading(text.path)) {
      return Fail(std::string(text.option) + " " + Shown(text.path) +
                  ": not a file that can be read");
    }
  }
  // Existence is tested apart from content, so a mistyped path and a wrong file get different
  // messages.
  if (!request_.signingKey.empty() && !IsFile(request_.signingKey)) {
    return Fail("--sign " + Shown(request_.signingKey) + ": no such key file");
  }
  if (!request_.signingKey.empty() && !IsSigningKey(request_.signingKey)) {
    return Fail("--sign " + Shown(request_.signingKey) +
                ": not a secret key made by mkinstaller --new-key");
  }
  // Looks at the leading signature; a picture damaged further on is not noticed here.
  if (!request_.splash.empty() && !StartsWithPngSignature(request_.splash)) {
    return Fail("--splash " + Shown(request_.splash) + ": not a PNG picture");
  }
  std::string family, why;
  // Goes through the same reader as StageResources, so an icon refused there for its format is
  // refused here, before the build's work.
  if (!request_.icon.empty() && !ReadIconFamily(request_.icon, &family, &why)) {
    return Fail("--icon " + Shown(request_.icon) + ": " + why);
  }
  // desktop writes its own message through &error_, so there is no Fail here to overwrite it. The
  // callback lets it show paths the way this class does.
  if (!desktop.Check(
          request_, [this](const HostPath& path) { return Shown(path); }, &error_)) {
    return false;
  }
  // Language folders are copied side by side into one resources folder, so two with the same name,
  // even from different places, would collide there.
  std::set<std::string_view> names;
  for (const HostPath& folder : request_.languageFolders) {
    if (!IsFolderPath(folder)) return Fail("--lproj " + Shown(folder) + ": no such folder");
    if (folder.Extension() != "lproj") {
      return Fail("--lproj " + Shown(folder) + ": a language folder's name ends in .lproj");
    }
    if (!names.insert(folder.Name()).second) {
      return Fail("--lproj " + Shown(folder) + ": a language folder of that name is given twice");
    }
    // The walk's message is passed on unchanged, including an empty one, which stands for an
    // interrupt.
    if (!walk.Read(folder, "--lproj " + Shown(folder), false, nullptr)) return Fail(walk.Error());
  }
  return true;
}

}  // namespace

bool CheckRequest(const BuildRequest& request, SourceWalk& walk, DesktopStaging& desktop,
                  HostPath* installer, std::string* error) {
  // Cleared first so that a message left from earlier use cannot be taken for a reason.
  error->clear();
  Check check(request, error);
  // Resources is not run when Output fails, so *installer then keeps its old value.
  return check.Output(walk) && check.Resources(walk, desktop, installer);
}
