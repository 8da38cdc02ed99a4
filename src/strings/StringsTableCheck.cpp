/*
 * Parses the given table and the built-in English one, then reports each English key that the
 * given table lacks. Keys that only the given table has are not reported.
 */
#include "strings/StringsTableCheck.h"

#include "platform/bundle/StringsTable.h"
#include "platform/text/TextEncoding.h"
#include "strings/ShippedStrings.h"

bool FindMissingStringKeys(std::string_view bytes, std::vector<std::string>* missing) {
  // Cleared before parsing, so a false return leaves no keys from an earlier call.
  missing->clear();
  platform::bundle::StringsTable table;
  if (!table.Parse(bytes)) return false;
  platform::bundle::StringsTable english;
  english.Parse(DefaultEnglishStrings());
  for (const std::u16string& key : english.Keys()) {
    std::u16string text;
    if (!table.Lookup(key, &text)) missing->push_back(platform::text::EncodeUtf8(key));
  }
  return true;
}
