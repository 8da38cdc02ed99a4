/*
 * Builds the text of an Info.plist in memory as a pugixml tree, and derives a bundle identifier
 * from a bundle name. The two do not call each other: the identifier comes in through BundleInfo.
 */
#include "builder/InfoPlist.h"

#include <pugixml.hpp>
#include <sstream>

namespace {

// A plist dict pairs its children by position, so the key and its string must be appended
// together, in this order. Saving escapes characters such as & in the value.
void AddString(pugi::xml_node dict, const char* key, const std::string& value) {
  dict.append_child("key").text().set(key);
  dict.append_child("string").text().set(value.c_str());
}

}  // namespace

std::string MakeInfoPlist(const BundleInfo& info) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node plist = document.append_child("plist");
  plist.append_attribute("version") = "1.0";
  pugi::xml_node dict = plist.append_child("dict");
  AddString(dict, "CFBundleDevelopmentRegion", info.developmentRegion);
  AddString(dict, "CFBundleExecutable", info.executable);
  if (!info.iconFile.empty()) AddString(dict, "CFBundleIconFile", info.iconFile);
  AddString(dict, "CFBundleIdentifier", info.identifier);
  AddString(dict, "CFBundleInfoDictionaryVersion", "6.0");
  AddString(dict, "CFBundleName", info.name);
  AddString(dict, "CFBundlePackageType", "APPL");
  if (!info.version.empty()) AddString(dict, "CFBundleShortVersionString", info.version);
  AddString(dict, "CFBundleSignature", "????");
  if (!info.version.empty()) AddString(dict, "CFBundleVersion", info.version);
  std::ostringstream text;
  document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

std::string MakeBundleIdentifier(const std::string& name) {
  std::string id = "org.mkinstaller.";
  bool lastDash = false;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      id += static_cast<char>(c);
      lastDash = false;
    } else if (!lastDash && id.back() != '.') {
      // A run of other bytes gives one dash, and none follows the prefix's dot: "My  App!" ends as
      // org.mkinstaller.My-App once the trailing dash is cut.
      id += '-';
      lastDash = true;
    }
  }
  while (id.back() == '-') id.pop_back();
  if (id.back() == '.') id += "installer";
  return id;
}
