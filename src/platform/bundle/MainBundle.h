// The main bundle: the application bundle the running executable lives in, its
// Info.plist and its resources. Host paths (UTF-8) throughout.
//
// The bundle folder is the folder that holds Contents/MacOS/<executable> of the
// running process; an executable outside that layout has its own folder as bundle
// folder. Resources are in Contents/Resources, or in the bundle folder itself for a
// bundle without a Contents folder.
#pragma once

#include <string>
#include <vector>

namespace platform::bundle {

// The bundle folder, without a trailing '/'; empty when the running executable
// cannot be found. Worked out once, unless set below.
std::string MainBundlePath();

// Makes the folder at hostPath the main bundle from now on (an empty path goes back to
// the running executable's bundle) and forgets every cached table and Info.plist.
// For tests of the layers above, which need a temporary bundle as the main bundle.
void SetMainBundlePath(const std::string& hostPath);

// The bundle folder of an executable at executablePath: the folder holding
// Contents/MacOS/<executable>, or else the executable's own folder.
std::string BundleFolderOfExecutable(const std::string& executablePath);

// The folder resources are looked up in; empty without a main bundle.
std::string ResourcesPath();

// A string value of the main bundle's Info.plist; false when there is no such key,
// the value is not a string, or the file is missing or cannot be read as a plist.
bool GetInfoString(const std::string& key, std::string* value);

// The resource called name (a file name with its extension; it may name a file inside
// a sub-folder of the resources, but never leave them: a name that is absolute or has
// a ".." component is not found). Looked up in the resources folder itself, then in
// L.lproj for each preferred language L (see Languages.h), then in the development
// region's folder. False when there is no main bundle or no such resource.
bool FindResource(const std::string& name, std::string* path, bool* isFolder);

// Every place the resource called name is found, in the order FindResource looks: the
// first is the one FindResource gives. Empty under the same conditions as its false.
std::vector<std::string> FindResources(const std::string& name);

}  // namespace platform::bundle
