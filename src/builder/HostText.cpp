#include "builder/HostText.h"

#include <cstdio>

#include "platform/text/TextEncoding.h"

bool ToMacRoman(std::string_view utf8, std::string* macRoman) {
  return platform::text::Utf8ToMacRoman(utf8, macRoman);
}

std::string ToUtf8(std::string_view macRoman) {
  std::string utf8;
  platform::text::MacRomanToUtf8(macRoman, &utf8);
  return utf8;
}

bool IsUtf8(std::string_view text) {
  std::u16string units;
  return platform::text::DecodeUtf8(text, &units);
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}
