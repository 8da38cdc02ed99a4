// The main bundle's localised strings: a table (such as "Localizable", the file
// Localizable.strings) in every place the bundle's resource lookup finds it, asked in
// that order, so a key the first preferred language lacks is taken from the next one
// that has it, then from the development region's table. Tables are read once and kept
// until the main bundle or the preferred languages change, or ForgetCachedStrings is
// called.
#pragma once

#include <string>

namespace platform::bundle {

// The text of key in table; false when there is no main bundle, or no readable table of
// that name has the key (a damaged table counts as one without keys).
bool LookupLocalizedString(const std::string& table, const std::u16string& key,
                           std::u16string* value);

// Drops every table read so far, so that the next lookup reads the files again.
void ForgetCachedStrings();

}  // namespace platform::bundle
