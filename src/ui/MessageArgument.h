// One argument of an alert message, carrying its kind with its value. Alert texts come
// from the strings table, where a translator may write any conversion; knowing what the
// caller really passed lets the formatter refuse a text whose conversions do not fit,
// instead of reading arguments that are not there.
#pragma once

#include <concepts>
#include <cstdint>

class MessageArgument {
 public:
  enum class Kind { kSigned, kUnsigned, kDouble, kString };

  template <std::signed_integral T>
  MessageArgument(T value) : kind_(Kind::kSigned), signed_(value) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) MessageArgument(T value)
      : kind_(Kind::kUnsigned), unsigned_(value) {}
  template <std::floating_point T>
  MessageArgument(T value) : kind_(Kind::kDouble), double_(static_cast<double>(value)) {}
  // A null text counts as an empty one.
  MessageArgument(const char* text) : kind_(Kind::kString), text_(text ? text : "") {}

  Kind kind() const { return kind_; }
  long long SignedValue() const { return signed_; }
  unsigned long long UnsignedValue() const { return unsigned_; }
  double DoubleValue() const { return double_; }
  const char* TextValue() const { return text_; }

 private:
  Kind kind_;
  long long signed_ = 0;
  unsigned long long unsigned_ = 0;
  double double_ = 0;
  const char* text_ = "";
};
