/*
 * Matches language names against the shipped tables, using the folder names the platform's
 * resource lookup would try for a language.
 */
#include "strings/ShippedStrings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bundle/Languages.h"

namespace {

bool Among(std::string_view name, std::string_view of) {
  const std::vector<std::string> names = platform::bundle::LanguageFolderNames(std::string(of));
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Asked both ways, since one name may list the other without being listed by it.
bool NamesSameLanguage(std::string_view a, std::string_view b) {
  return a == b || Among(a, b) || Among(b, a);
}

const ShippedStringsTable* FindShippedStringsTable(std::string_view language) {
  const auto tables = ShippedStringsTables();
  // An exact folder name first: "pt" must not find another table before its own.
  for (const auto& table : tables) {
    // The pointer is to the shipped table itself, not to a copy.
    if (table.language == language) return &table;
  }
  // Only now do related names count, and the first match in table order wins.
  for (const auto& table : tables) {
    if (NamesSameLanguage(table.language, language)) return &table;
  }
  return nullptr;
}
