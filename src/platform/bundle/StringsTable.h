// A strings table (Localizable.strings): the classic strings-file syntax
//
//   /* comment */  // comment
//   "key" = "value";
//   "key";                      (the key is its own value)
//
// with the escapes \n \t \r \" \\ \' \a \b \f \v, \Uxxxx (a UTF-16 unit in hex) and
// octal \ooo; keys and values may also be bare words of letters, digits and _$+/:.-,
// and the whole may stand in braces. The bytes are UTF-16 with a byte-order mark or
// UTF-8 (with or without one). A table that breaks any of this is damaged and holds
// nothing. Not copyable.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::bundle {

class StringsTable {
 public:
  StringsTable() = default;
  StringsTable(const StringsTable&) = delete;
  StringsTable& operator=(const StringsTable&) = delete;

  // Replaces the contents with the table in bytes; false (and empty) when damaged.
  bool Parse(std::string_view bytes);
  // False when the table has no such key.
  bool Lookup(const std::u16string& key, std::u16string* value) const;
  size_t Size() const { return entries_.size(); }
  // Every key, in order of their units.
  std::vector<std::u16string> Keys() const;

 private:
  std::map<std::u16string, std::u16string> entries_;
};

}  // namespace platform::bundle
