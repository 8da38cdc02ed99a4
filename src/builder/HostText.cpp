/*
 * Forwards to the platform's text converters, so the builder's other code needs no knowledge of
 * their options.
 */
#include "builder/HostText.h"

#include "platform/text/TextEncoding.h"
#include "platform/text/VisibleText.h"

bool ToMacRoman(std::string_view utf8, std::string* macRoman) {
  return platform::text::Utf8ToMacRoman(utf8, macRoman);
}

std::string ToUtf8(std::string_view macRoman) {
  std::string utf8;
  platform::text::MacRomanToUtf8(macRoman, &utf8);
  return utf8;
}

bool IsUtf8(std::string_view text) {
  // The decoded units are thrown away; whether decoding succeeded is the answer.
  std::u16string units;
  return platform::text::DecodeUtf8(text, &units);
}

std::string OneLine(std::string_view text) {
  return platform::text::VisibleText(text, platform::text::LineBreaks::kShown);
}
