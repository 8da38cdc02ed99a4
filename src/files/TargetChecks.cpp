#include "files/TargetChecks.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/Replacement.h"
#include "strings/CFStringHolder.h"

namespace fs = platform::fs;

bool IsLockedPath(const HostPath& p) {
  fs::CatalogInfo info;
  return !p.empty() && fs::GetCatalogInfo(p.Bytes(), &info) == noErr && info.locked;
}

bool IsTemporaryName(std::string_view name) { return fs::IsTemporaryName(name); }

std::string DisplayText(const PathString& text) {
  return CFStringHolder(text.c_str()).ToString(kCFStringEncodingUTF8);
}
