// The property list of an installer bundle (Contents/Info.plist), written as XML. It is
// read back with platform/bundle's InfoPlist, as the Installer reads it.
#pragma once

#include <string>

struct BundleInfo {
  // All UTF-8.
  std::string executable;
  std::string identifier;
  std::string name;
  std::string developmentRegion;
  std::string iconFile;  // empty: no icon
  std::string version;   // empty: no CFBundleVersion
};

// The XML text of the property list.
std::string MakeInfoPlist(const BundleInfo& info);

// A bundle identifier made from a bundle name: org.mkinstaller. followed by the name's
// letters and digits, other characters becoming '-'.
std::string MakeBundleIdentifier(const std::string& name);
