/*
 * Converts between bytes in Mac OS Roman, UTF-8 or plain 16-bit units and UTF-16 units in memory.
 * Decode and Encode pick the converter by encoding, while MacRomanToUtf8 and Utf8ToMacRoman pass
 * through UTF-16 on the way. kHighHalf serves both directions of Mac OS Roman: decoding indexes it
 * directly, and encoding uses the table ReverseTable derives from it. UTF-8 input is checked
 * strictly and gives an empty result on failure, whereas encoding to UTF-8 replaces what it cannot
 * express.
 */
#include "platform/text/TextEncoding.h"

#include <array>
#include <cstring>

namespace platform::text {
namespace {

// Letters of Mac OS Roman that other systems store decomposed (base letter, then a
// combining accent), so that such names still have a program form.
struct Composition {
  char16_t base;
  char16_t mark;
  char16_t composed;
};
constexpr Composition kCompositions[] = {
    {u'A', 0x0308, 0x00C4}, {u'A', 0x030A, 0x00C5}, {u'C', 0x0327, 0x00C7}, {u'E', 0x0301, 0x00C9},
    {u'N', 0x0303, 0x00D1}, {u'O', 0x0308, 0x00D6}, {u'U', 0x0308, 0x00DC}, {u'a', 0x0301, 0x00E1},
    {u'a', 0x0300, 0x00E0}, {u'a', 0x0302, 0x00E2}, {u'a', 0x0308, 0x00E4}, {u'a', 0x0303, 0x00E3},
    {u'a', 0x030A, 0x00E5}, {u'c', 0x0327, 0x00E7}, {u'e', 0x0301, 0x00E9}, {u'e', 0x0300, 0x00E8},
    {u'e', 0x0302, 0x00EA}, {u'e', 0x0308, 0x00EB}, {u'i', 0x0301, 0x00ED}, {u'i', 0x0300, 0x00EC},
    {u'i', 0x0302, 0x00EE}, {u'i', 0x0308, 0x00EF}, {u'n', 0x0303, 0x00F1}, {u'o', 0x0301, 0x00F3},
    {u'o', 0x0300, 0x00F2}, {u'o', 0x0302, 0x00F4}, {u'o', 0x0308, 0x00F6}, {u'o', 0x0303, 0x00F5},
    {u'u', 0x0301, 0x00FA}, {u'u', 0x0300, 0x00F9}, {u'u', 0x0302, 0x00FB}, {u'u', 0x0308, 0x00FC},
    {u'A', 0x0300, 0x00C0}, {u'A', 0x0303, 0x00C3}, {u'O', 0x0303, 0x00D5}, {u'y', 0x0308, 0x00FF},
    {u'Y', 0x0308, 0x0178}, {u'A', 0x0302, 0x00C2}, {u'E', 0x0302, 0x00CA}, {u'A', 0x0301, 0x00C1},
    {u'E', 0x0308, 0x00CB}, {u'E', 0x0300, 0x00C8}, {u'I', 0x0301, 0x00CD}, {u'I', 0x0302, 0x00CE},
    {u'I', 0x0308, 0x00CF}, {u'I', 0x0300, 0x00CC}, {u'O', 0x0301, 0x00D3}, {u'O', 0x0302, 0x00D4},
    {u'O', 0x0300, 0x00D2}, {u'U', 0x0301, 0x00DA}, {u'U', 0x0302, 0x00DB}, {u'U', 0x0300, 0x00D9},
};

// Merges a mark into the unit just written when the table has the pair: 'e' then 0x0301 becomes
// the single unit 0x00E9. Other marks stay as they are. Since each base in the table is a plain
// letter, a second mark after a merged one stays separate too.
std::u16string Compose(const std::u16string& units) {
  std::u16string out;
  out.reserve(units.size());
  for (char16_t u : units) {
    if (!out.empty()) {
      bool merged = false;
      for (const auto& c : kCompositions) {
        if (c.mark == u && c.base == out.back()) {
          out.back() = c.composed;
          merged = true;
          break;
        }
      }
      if (merged) continue;
    }
    out.push_back(u);
  }
  return out;
}

// Bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t kHighHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

// Reverse lookup for the upper half: a 64 K table built once, 0 meaning "none".
const std::array<unsigned char, 0x10000>& ReverseTable() {
  // Built on the first call, which the language makes safe between threads, and never freed, so it
  // can still be used while the program's static objects are destroyed. Zero can mean "none"
  // because the stored bytes start at 0x80.
  static const auto* table = [] {
    auto* t = new std::array<unsigned char, 0x10000>{};
    for (int i = 0; i < 128; ++i) (*t)[kHighHalf[i]] = static_cast<unsigned char>(0x80 + i);
    return t;
  }();
  return *table;
}

// Writes the shortest form, six bits to each continuation byte: 0xE9 gives 0xC0 | 3 and 0x80 |
// 0x29, that is C3 A9. The caller must pass neither a surrogate nor a value past U+10FFFF, as
// neither is checked here.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char16_t MacRomanToUnicode(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kHighHalf[byte - 0x80];
}

bool UnicodeToMacRoman(char16_t unit, unsigned char* byte) {
  if (unit < 0x80) {
    *byte = static_cast<unsigned char>(unit);
    return true;
  }
  unsigned char b = ReverseTable()[unit];
  if (b == 0) return false;
  *byte = b;
  return true;
}

std::u16string DecodeMacRoman(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.push_back(MacRomanToUnicode(b));
  return out;
}

// All or nothing: the bytes gather in a local string, and one unit without a Mac OS Roman byte
// empties out and fails the whole text.
bool EncodeMacRoman(std::u16string_view units, std::string* out) {
  std::string result;
  result.reserve(units.size());
  for (char16_t u : units) {
    unsigned char b;
    if (!UnicodeToMacRoman(u, &b)) {
      out->clear();
      return false;
    }
    result.push_back(static_cast<char>(b));
  }
  *out = std::move(result);
  return true;
}

bool DecodeUtf8(std::string_view bytes, std::u16string* out) {
  std::u16string result;
  // Enough for any input, since no UTF-8 sequence gives more units than it has bytes.
  result.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      // The lead byte's mask keeps its payload bits, and extra counts the continuation bytes to
      // come. For E2 82 AC, c starts as 2, becomes 0x82 and ends as 0x20AC.
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out->clear();
      return false;
    }
    // A sequence cut off by the end of the text fails here, before the loop below could read past
    // it.
    if (i + extra >= bytes.size()) {
      out->clear();
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      unsigned char cb = static_cast<unsigned char>(bytes[i + k]);
      if ((cb & 0xC0) != 0x80) {
        out->clear();
        return false;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // kMin holds the smallest value that needs each length, so C0 80, which decodes to 0 with one
    // extra byte, is refused for being below 0x80.
    if (c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      out->clear();
      return false;
    }
    // Split into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and
    // lower ten bits 0x200 give 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  *out = std::move(result);
  return true;
}

std::string EncodeUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // Joins a high surrogate with the low one after it and steps over both. A surrogate without
    // its partner becomes U+FFFD below, so this never fails, but such text does not come back the
    // same when decoded.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

bool Decode(std::string_view bytes, Encoding encoding, std::u16string* out) {
  switch (encoding) {
    case kMacRoman:
      *out = DecodeMacRoman(bytes);
      return true;
    case kUtf8:
      return DecodeUtf8(bytes, out);
    case kUnicode:
      // Two bytes make one unit in the machine's own byte order, with no byte order mark looked
      // for; an odd count cannot be whole units. The copy goes through memcpy because the bytes
      // need not be aligned for char16_t.
      if (bytes.size() % 2 != 0) return false;
      out->assign(bytes.size() / 2, u'\0');
      for (size_t i = 0; i < out->size(); ++i) {
        char16_t u;
        std::memcpy(&u, bytes.data() + 2 * i, 2);
        (*out)[i] = u;
      }
      return true;
    default:
      return false;
  }
}

bool Encode(std::u16string_view units, Encoding encoding, std::string* out) {
  switch (encoding) {
    case kMacRoman:
      return EncodeMacRoman(units, out);
    case kUtf8:
      *out = EncodeUtf8(units);
      return true;
    case kUnicode:
      // Copies the units' memory as it stands, the counterpart of the kUnicode case in Decode;
      // unpaired surrogates pass through unchanged.
      out->assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
      return true;
    default:
      return false;
  }
}

// Cannot fail, because each of the 256 byte values has a character and none of them is a
// surrogate.
bool MacRomanToUtf8(std::string_view macRoman, std::string* utf8) {
  *utf8 = EncodeUtf8(DecodeMacRoman(macRoman));
  return true;
}

bool Utf8ToMacRoman(std::string_view utf8, std::string* macRoman) {
  std::u16string units;
  if (!DecodeUtf8(utf8, &units)) {
    macRoman->clear();
    return false;
  }
  // The text is tried as it is first. Combining marks have no Mac OS Roman byte, so decomposed
  // text fails that attempt and is tried again composed: 'e' with 0x0301 then becomes the byte
  // 0x8E. When both fail, macRoman is left empty.
  return EncodeMacRoman(units, macRoman) || EncodeMacRoman(Compose(units), macRoman);
}

}  // namespace platform::text
