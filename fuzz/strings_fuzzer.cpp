// A bundle's strings table (Localizable.strings) in any bytes: UTF-16 with either
// byte order, UTF-8, or neither. A table that parses answers lookups of the keys the
// windows use; one that does not is empty.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/bundle/StringsTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::bundle::StringsTable table;
  bool parsed = table.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed && table.Size() != 0) std::abort();
  std::u16string value;
  for (const char16_t* key : {u"1000", u"2007", u"", u"key"}) {
    if (table.Lookup(key, &value) && !parsed) std::abort();
  }
  return 0;
}
