/*
 * Replaces the characters a terminal would obey with plain ASCII, for UTF-8 bytes and for UTF-16
 * units. Both versions walk the text once and ask VisibleForm about one character at a time. The
 * byte version first has Utf8Sequence cut a well-formed sequence off the front, and deals by
 * itself with a byte that starts none.
 */
#include "platform/text/VisibleText.h"

#include <cstdio>

namespace platform::text {

namespace {

bool IsBidiControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsC1Control(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// The visible form of c when it has one: true with *shown set (ASCII only).
bool VisibleForm(char32_t c, bool nextIsLineFeed, LineBreaks breaks, std::string* shown) {
  if (c == '\t' || c == '\n') {
    if (breaks == LineBreaks::kKept) return false;
  } else if (c == '\r' && nextIsLineFeed && breaks == LineBreaks::kKept) {
    // True with an empty form drops the character, so CR LF comes out as LF. With kShown the same
    // pair comes out as ^M^J.
    shown->clear();
    return true;
  } else if (!(c < 0x20 || c == 0x7F || IsC1Control(c) || IsBidiControl(c))) {
    return false;
  }
  // Adding 0x40 gives the caret letter: ESC, 0x1B, becomes 0x5B, shown as "^[".
  if (c < 0x20) {
    *shown = {'^', static_cast<char>(c + 0x40)};
  } else if (c == 0x7F) {
    *shown = "^?";
  } else {
    char text[16];
    snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(c));
    *shown = text;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at the start of s (with its character in
// *c), or 0 when there is none.
size_t Utf8Sequence(std::string_view s, char32_t* c) {
  // s must hold at least one byte. E2 82 AC gives 0x2, then 0x82, then 0x20AC, with length 3.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  char32_t value;
  char32_t least;
  if (lead < 0x80) {
    *c = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // The lower bound refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *c = value;
  return length;
}

}  // namespace

std::string VisibleText(std::string_view bytes, LineBreaks breaks) {
  std::string out;
  out.reserve(bytes.size());
  std::string shown;
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = 0;
    size_t length = Utf8Sequence(bytes.substr(i), &c);
    if (length == 0) {
      const auto lone = static_cast<unsigned char>(bytes[i]);
      if (IsC1Control(lone)) {
        char text[8];
        snprintf(text, sizeof text, "<%02X>", lone);
        out += text;
      } else {
        out += bytes[i];
      }
      // Moving on by one byte only lets a control right after a broken sequence still be seen: E2
      // 1B keeps E2 and shows "^[".
      ++i;
      continue;
    }
    const bool lineFeedNext = i + length < bytes.size() && bytes[i + length] == '\n';
    if (VisibleForm(c, lineFeedNext, breaks, &shown)) {
      out += shown;
    } else {
      out.append(bytes, i, length);
    }
    i += length;
  }
  return out;
}

std::u16string VisibleText(std::u16string_view text, LineBreaks breaks) {
  std::u16string out;
  out.reserve(text.size());
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool lineFeedNext = i + 1 < text.size() && text[i + 1] == u'\n';
    if (VisibleForm(text[i], lineFeedNext, breaks, &shown)) {
      out.append(shown.begin(), shown.end());
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace platform::text
