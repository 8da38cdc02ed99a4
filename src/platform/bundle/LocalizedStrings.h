// The main bundle's localised strings: a table (such as "Localizable", the file
// Localizable.strings) found with the bundle's resource lookup, so in the folder of
// the first preferred language that has it. Tables are read once and kept until the
// main bundle or the preferred languages change, or ForgetCachedStrings is called.
#pragma once

#include <string>

namespace platform::bundle {

// The text of key in table; false when there is no main bundle, the table is missing
// or damaged, or it has no such key.
bool LookupLocalizedString(const std::string& table, const std::u16string& key,
                           std::u16string* value);

// Drops every table read so far, so that the next lookup reads the files again.
void ForgetCachedStrings();

}  // namespace platform::bundle
