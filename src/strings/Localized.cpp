/*
 * Finds the text of a key by asking the main bundle first and the built-in English table second,
 * then falls back on a value from the caller. The string-number forms pass the key itself as that
 * value, which is how an unknown number ends up as its own digits.
 */
#include "strings/Localized.h"

#include "platform/bundle/LocalizedStrings.h"
#include "platform/bundle/MainBundle.h"
#include "platform/bundle/StringsTable.h"
#include "strings/ShippedStrings.h"

namespace {

// Parsed once, at the first lookup that needs it, and never freed, so the reference stays valid
// until the program ends.
const platform::bundle::StringsTable& BuiltInEnglish() {
  static const auto* table = [] {
    auto* parsed = new platform::bundle::StringsTable;
    parsed->Parse(DefaultEnglishStrings());
    return parsed;
  }();
  return *table;
}

}  // namespace

CFStringRef CopyLocalizedString(const CFStringRef& key, const CFStringRef& valueIfMissing) {
  // Tested before the key: without a bundle even valueIfMissing is not returned.
  if (platform::bundle::MainBundlePath().empty()) return nullptr;
  if (!key) return valueIfMissing;
  std::u16string value;
  if (platform::bundle::LookupLocalizedString("Localizable", key->Units(), &value) ||
      BuiltInEnglish().Lookup(key->Units(), &value)) {
    return platform::text::MakeString(std::move(value));
  }
  return valueIfMissing;
}

CFStringRef CopyStringNumberText(int number) {
  CFStringRef key = CreateStringNumberKey(number);
  if (!key) return nullptr;
  return CopyLocalizedString(key, key);
}

CFStringRef CopyStringNumberText(int number, const char* fallback) {
  CFStringRef text = CopyStringNumberText(number);
  // The fallback does not stand in for a missing key: for number 7 and "Error", no bundle gives
  // "Error", but a bundle without that key gives "7".
  return text ? text : CreateCFString(fallback);
}
