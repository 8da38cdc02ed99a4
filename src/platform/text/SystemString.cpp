/*
 * Builds shared immutable strings; the byte form decodes first, then moves its units into the
 * other form.
 */
#include "platform/text/SystemString.h"

namespace platform::text {

StringRef MakeString(std::u16string units) {
  return std::make_shared<const SystemString>(std::move(units));
}

StringRef MakeString(std::string_view bytes, Encoding encoding) {
  std::u16string units;
  if (!Decode(bytes, encoding, &units)) return nullptr;
  return MakeString(std::move(units));
}

}  // namespace platform::text
