// The byte encodings the system knows: Mac OS Roman (the default text encoding of
// every byte string in the program), UTF-8 (names on the host's disks) and UTF-16
// (the units of the system string type).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

// Encoding identifiers, with the values the program's callers know them by.
using Encoding = uint32_t;
constexpr Encoding kMacRoman = 0;
constexpr Encoding kUnicode = 0x0100;  // host-order UTF-16, no byte-order mark
constexpr Encoding kUtf8 = 0x08000100;

// The Unicode character of one Mac OS Roman byte. Every byte has one (0xDB is the
// Euro sign, 0xF0 the private-use logo character U+F8FF).
char16_t MacRomanToUnicode(unsigned char byte);

// The Mac OS Roman byte of a character; false when the encoding has none.
bool UnicodeToMacRoman(char16_t unit, unsigned char* byte);

// Whole strings. The decoders never fail for Mac OS Roman; a UTF-8 text that is not
// well formed and a character with no Mac OS Roman byte make the conversions fail,
// leaving *out empty.
std::u16string DecodeMacRoman(std::string_view bytes);
bool EncodeMacRoman(std::u16string_view units, std::string* out);
bool DecodeUtf8(std::string_view bytes, std::u16string* out);
std::string EncodeUtf8(std::u16string_view units);  // lone surrogates become U+FFFD

// Decodes/encodes in any of the encodings above; false for an unknown encoding.
bool Decode(std::string_view bytes, Encoding encoding, std::u16string* out);
bool Encode(std::u16string_view units, Encoding encoding, std::string* out);

// Host names (UTF-8) to program bytes (Mac OS Roman) and back, in one step. A base
// letter followed by a combining accent counts as its precomposed letter, as other
// systems store names decomposed.
bool MacRomanToUtf8(std::string_view macRoman, std::string* utf8);
bool Utf8ToMacRoman(std::string_view utf8, std::string* macRoman);

}  // namespace platform::text
