// A bundle's Info.plist in any bytes, read for the string values the program asks for.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/bundle/InfoPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::bundle::InfoPlist plist;
  bool parsed = plist.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string value;
  for (const char* key : {"CFBundleDevelopmentRegion", "CFBundleExecutable", "CFBundleName", ""}) {
    if (plist.GetString(key, &value) && !parsed) std::abort();
  }
  return 0;
}
