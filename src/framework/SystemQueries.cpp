/*
 * Asks the system for its version and calls font panel functions found by name at run time. Both
 * panel functions go through LookUp and LookupCarbonFunction, and keep the address in a static for
 * later calls.
 */
#include "framework/SystemQueries.h"

#include "platform/system/EntryPoints.h"
#include "platform/system/SystemVersion.h"
#include "strings/CFStringHolder.h"

namespace {

constexpr const char* kCarbonBundle = "com.apple.Carbon";

using ShowHideFontPanelProc = OSStatus (*)();
using IsFontPanelVisibleProc = UInt8 (*)();

// Proc must match the real signature of the entry point, as the cast checks nothing. A null
// address stays null.
template <class Proc>
Proc LookUp(const char* name) {
  return reinterpret_cast<Proc>(LookupCarbonFunction(CreateCFString(name)));
}

}  // namespace

SInt32 GetSystemVersion() {
  SInt32 version = 0;
  if (!platform::system::GetSystemVersion(&version)) return 0;
  return version;
}

void* LookupCarbonFunction(const CFStringRef& name) {
  if (!name) return nullptr;
  CFStringHolder holder(name);
  std::string bytes = holder.ToString(kCFStringEncodingUTF8);
  // A name that yields no UTF-8 bytes is answered with null without a lookup.
  if (bytes.empty()) return nullptr;
  return platform::system::LookupEntryPoint(kCarbonBundle, bytes);
}

OSStatus ShowHideFontPanel() {
  // Function-local statics: looked up once, the null answer included.
  static const ShowHideFontPanelProc proc = LookUp<ShowHideFontPanelProc>("FPShowHideFontPanel");
  return proc != nullptr ? proc() : noErr;
}

bool IsFontPanelVisible() {
  static const IsFontPanelVisibleProc proc = LookUp<IsFontPanelVisibleProc>("FPIsFontPanelVisible");
  return proc != nullptr && proc() != 0;
}
