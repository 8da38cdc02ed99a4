// The parts of a bundle that come from the request rather than from its sources: the
// language folders with the shipped strings tables beside the author's, the desktop
// files and the icon, staged in the work folder before the bundle is laid out; and, as
// it is, Info.plist, the Installer with its window module and runtime in Contents/MacOS,
// and the texts and splash pictures in Contents/Resources. Each operation is false with
// a one-line reason in *error.
#pragma once

#include <string>

#include "builder/CommandLine.h"
#include "files/PathString.h"

class DesktopStaging;

// CFBundleName and CFBundleIdentifier, as the request gives them or they are made.
std::string BundleNameOf(const BuildRequest& request);
std::string BundleIdentifierOf(const BuildRequest& request);

// Into staged (it becomes Contents/Resources): the language folders of the request,
// the shipped strings tables that none of them replaces, desktop's files and the icon.
bool StageResources(const BuildRequest& request, const DesktopStaging& desktop,
                    const HostPath& staged, std::string* error);
// Contents/Info.plist of a bundle whose executable is installer.
bool WriteBundleInfo(const BuildRequest& request, const HostPath& installer,
                     const HostPath& contentsFolder, std::string* error);
// installer, its window module (for an interactive package) and the runtime it
// carries; refused when any of them would load code from the folder it is started in.
bool FillMacOSFolder(const BuildRequest& request, const HostPath& installer,
                     const HostPath& macosFolder, std::string* error);
// The read-me and licence texts and the splash picture, with the one for screens
// scaled to 200 % (NAME@2x.png) that lies beside it.
bool CopyTexts(const BuildRequest& request, const HostPath& resourcesFolder, std::string* error);
