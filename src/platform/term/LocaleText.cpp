/*
 * Turns UTF-16 text into bytes for the user's locale and measures or cuts it by terminal columns.
 * UseUserLocale must run first, since both the character set that EncodeForLocale reads and the
 * widths from wcwidth follow LC_CTYPE. The fitting functions pass text through VisibleText before
 * measuring, then walk it with CharacterAt so that a surrogate pair is never split.
 */
#include "platform/term/LocaleText.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/text/TextEncoding.h"
#include "platform/text/VisibleText.h"

namespace platform::term {

namespace {

// The locale the environment names for LC_CTYPE, as setlocale reads it.
const char* CtypeLocaleName() {
  // The first variable that is set and not empty decides: an empty LC_ALL leaves the choice to the
  // next.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "";
}

// Whether a locale name asks for UTF-8 ("ja_JP.UTF-8", "de_DE.utf8").
bool NamesUtf8(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  // Stops before a modifier, so "de_DE.UTF-8@euro" gives "UTF-8".
  std::string codeset(dot + 1, std::strcspn(dot + 1, "@"));
  for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf-8" || codeset == "utf8";
}

}  // namespace

void UseUserLocale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) return;
  // A UTF-8 locale whose data this machine lacks (only C.UTF-8 is there on many small
  // systems) still means a UTF-8 terminal: its user must not get question marks.
  if (NamesUtf8(CtypeLocaleName()) && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return;
  std::setlocale(LC_CTYPE, "C");
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string EncodeForLocale(std::u16string_view text) {
  const std::string utf8 = platform::text::EncodeUtf8(text);
  if (LocaleIsUtf8()) return utf8;
  std::string target = nl_langinfo(CODESET);
  iconv_t converter = iconv_open((target + "//TRANSLIT").c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // No converter: ASCII is the one set every terminal shows.
    std::string out;
    for (unsigned char c : utf8) {
      if (c < 0x80) {
        // ASCII bytes pass and each lead byte becomes '?', while continuation bytes add nothing:
        // C3 A9 gives a single '?'.
        out += static_cast<char>(c);
      } else if ((c & 0xC0) != 0x80) {
        out += '?';
      }
    }
    return out;
  }
  std::string out;
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char buffer[256];
  while (inLeft > 0) {
    // Each round starts with an empty buffer. E2BIG only means that it filled up; in and inLeft
    // have moved on, so the next round continues from there.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character with no form in the set: one '?' for the whole UTF-8 sequence.
      out += '?';
      // Steps over the lead byte and its continuation bytes: E2 82 AC is skipped whole, and
      // conversion resumes at the next character.
      do {
        ++in;
        --inLeft;
      } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
  }
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  // A null input writes whatever sequence returns a stateful character set to its initial state,
  // so that later output is not misread.
  iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  iconv_close(converter);
  return out;
}

int CharacterWidth(char32_t character) {
  // ASCII is settled without the locale, with control characters taking no column.
  if (character < 0x80) return character >= 0x20 && character != 0x7F ? 1 : 0;
  const int width = wcwidth(static_cast<wchar_t>(character));
  // wcwidth gives -1 for what it cannot print, counted here as one column so that a sum never
  // shrinks.
  return width < 0 ? 1 : width;
}

char32_t CharacterAt(std::u16string_view text, size_t i, size_t* units) {
  char32_t c = text[i];
  *units = 1;
  // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is
  // returned as it is, as one unit.
  if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] < 0xE000) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    *units = 2;
  }
  return c;
}

int DisplayWidth(std::u16string_view text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    size_t units = 1;
    width += CharacterWidth(CharacterAt(text, i, &units));
    i += units;
  }
  return width;
}

std::u16string FitToWidth(std::u16string_view shown, int columns) {
  const std::u16string text =
      platform::text::VisibleText(shown, platform::text::LineBreaks::kShown);
  std::u16string out;
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    size_t units = 1;
    const int w = CharacterWidth(CharacterAt(text, i, &units));
    // A character two columns wide does not fit when one is left, so the result may be narrower
    // than columns. Marks of width 0 still join a full line.
    if (width + w > columns) break;
    out.append(text.substr(i, units));
    width += w;
    i += units;
  }
  return out;
}

std::u16string FitEndToWidth(std::u16string_view shown, int columns) {
  const std::u16string text =
      platform::text::VisibleText(shown, platform::text::LineBreaks::kShown);
  int width = DisplayWidth(text);
  if (width <= columns) return std::u16string(text);
  // Three dots and at least one column of text need four.
  if (columns < 4) return std::u16string();
  size_t i = 0;
  // Drops characters from the front until the rest leaves room for the dots: 12 columns cut to 10
  // lose 5, and "..." plus 7 makes 10.
  while (i < text.size() && width > columns - 3) {
    size_t units = 1;
    width -= CharacterWidth(CharacterAt(text, i, &units));
    i += units;
  }
  return u"..." + std::u16string(text.substr(i));
}

}  // namespace platform::term
