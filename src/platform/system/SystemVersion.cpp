/*
 * Reports a fixed version unless the environment overrides it, parsing the override by hand so
 * that signs, spaces and trailing characters are refused.
 */
#include "platform/system/SystemVersion.h"

#include <cstdlib>
#include <string_view>

namespace platform::system {

bool GetSystemVersion(SInt32* version) {
  *version = 0;
  const char* override = std::getenv("INSTALLER_SYSTEM_VERSION");
  if (override == nullptr || *override == '\0') {
    *version = 0x1040;
    return true;
  }
  std::string_view text = override;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // "0x" alone is too short to be stripped and fails below at the 'x'.
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 4) return false;
  SInt32 value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    // "1015" grows as 0x1, 0x10, 0x101, 0x1015; four digits at most keep it within 0xFFFF.
    value = value * 16 + digit;
  }
  *version = value;
  return true;
}

}  // namespace platform::system
