// The strings tables that come with the program (resources/L.lproj/Localizable.strings),
// compiled in. The English table is the last place a string number is looked up before
// its digits are shown; the builder gives every bundle the whole set.
#pragma once

#include <span>
#include <string_view>

struct ShippedStringsTable {
  // The language folder's name without ".lproj" ("English", "fr", "pt-BR" ...).
  std::string_view language;
  // The table's bytes (UTF-8).
  std::string_view bytes;
};

// Every shipped table, English first, the others in order of their folder names.
std::span<const ShippedStringsTable> ShippedStringsTables();

// The English table's bytes.
std::string_view DefaultEnglishStrings();

// Whether two language folder names (without ".lproj") name one language for the
// resource lookup: one is among the folders the other is looked for under, as "French"
// and "fr", "pt_BR" and "pt-BR", "zh_CN" and "zh-Hans", or "pt" and "pt-BR" are.
bool NamesSameLanguage(std::string_view a, std::string_view b);

// The shipped table of a language given by any of its folder names ("ja", "Japanese",
// "pt_BR", "zh-Hans" ...); null when none is shipped.
const ShippedStringsTable* FindShippedStringsTable(std::string_view language);
