#include "strings/Localized.h"

#include "platform/bundle/LocalizedStrings.h"
#include "platform/bundle/MainBundle.h"

CFStringRef CopyLocalizedString(const CFStringRef& key, const CFStringRef& valueIfMissing) {
  if (platform::bundle::MainBundlePath().empty()) return nullptr;
  std::u16string value;
  if (key && platform::bundle::LookupLocalizedString("Localizable", key->Units(), &value)) {
    return platform::text::MakeString(std::move(value));
  }
  return valueIfMissing;
}
