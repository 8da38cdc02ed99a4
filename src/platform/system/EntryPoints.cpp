/*
 * Answers run-time lookups from a fixed table that pairs a bundle and a name with a function's
 * address. The address comes back untyped, so a caller must cast it to PlatformGestalt's signature
 * before calling it.
 */
#include "platform/system/EntryPoints.h"

#include "platform/system/SystemVersion.h"

namespace platform::system {
namespace {

constexpr OSErr kGestaltUndefinedSelector = -5551;
constexpr OSErr kGestaltUnknown = -5550;

struct EntryPoint {
  const char* bundle;
  const char* name;
  void* address;
};

}  // namespace

extern "C" OSErr PlatformGestalt(OSType selector, SInt32* response) {
  // Tested before the selector, so a null response gives paramErr whatever was asked.
  if (response == nullptr) return paramErr;
  if (selector != FourCC("sysv")) return kGestaltUndefinedSelector;
  return GetSystemVersion(response) ? noErr : kGestaltUnknown;
}

void* LookupEntryPoint(const std::string& bundleIdentifier, const std::string& name) {
  static const EntryPoint kEntryPoints[] = {
      {"com.apple.Carbon", "Gestalt", reinterpret_cast<void*>(&PlatformGestalt)},
  };
  for (const auto& entry : kEntryPoints) {
    if (bundleIdentifier == entry.bundle && name == entry.name) return entry.address;
  }
  return nullptr;
}

}  // namespace platform::system
