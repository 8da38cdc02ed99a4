// The system string type: an immutable Unicode string shared by reference, whose
// lengths are counted in UTF-16 units. A null StringRef stands for "no string".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/text/TextEncoding.h"

namespace platform::text {

class SystemString {
 public:
  explicit SystemString(std::u16string units) : units_(std::move(units)) {}

  const std::u16string& Units() const { return units_; }
  size_t Length() const { return units_.size(); }

 private:
  const std::u16string units_;
};

using StringRef = std::shared_ptr<const SystemString>;

// A new string from UTF-16 units.
StringRef MakeString(std::u16string units);

// A new string from bytes in an encoding; null when they do not convert.
StringRef MakeString(std::string_view bytes, Encoding encoding);

}  // namespace platform::text
