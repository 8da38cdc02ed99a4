// The top-level dictionary of an XML property list such as a bundle's Info.plist,
// read with its string values. Not copyable.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::bundle {

class InfoPlist {
 public:
  InfoPlist() = default;
  InfoPlist(const InfoPlist&) = delete;
  InfoPlist& operator=(const InfoPlist&) = delete;

  // Reads the property list in text; false (and no keys) when it is not an XML plist
  // whose top element is a dictionary.
  bool Parse(std::string_view text);
  // False for a key that is missing or whose value is not a string.
  bool GetString(const std::string& key, std::string* value) const;

 private:
  std::map<std::string, std::string> strings_;
};

}  // namespace platform::bundle
