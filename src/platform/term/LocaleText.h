// Text for the terminal in the user's locale: the character set its bytes must be in,
// and how many columns a character takes there.
#pragma once

#include <string>
#include <string_view>

namespace platform::term {

// Takes the character classification of the user's locale (LC_ALL, LC_CTYPE, LANG)
// for the rest of the run. A UTF-8 locale that cannot be set (its data is not on the
// machine) gives C.UTF-8; any other leaves the C locale. Harmless more than once.
void UseUserLocale();

// True when the locale's character set is UTF-8.
bool LocaleIsUtf8();

// The text in the locale's character set. A character that set lacks becomes its
// nearest form there when the system knows one, and '?' otherwise; so the output
// never holds bytes the terminal would show as something else.
std::string EncodeForLocale(std::u16string_view text);

// Columns the character takes on a terminal in the locale: 2 for wide characters, 0
// for combining marks, 1 for anything the locale cannot classify (it is shown as one
// replacement character).
int CharacterWidth(char32_t character);

// The character starting at text[i] (a surrogate pair joined), and in *units how many
// code units it takes.
char32_t CharacterAt(std::u16string_view text, size_t i, size_t* units);

// Columns the text takes (wide characters count two, combining marks none).
int DisplayWidth(std::u16string_view text);

// The text in its visible form (platform/text/VisibleText.h, line breaks shown), cut to
// at most columns (whole characters only).
std::u16string FitToWidth(std::u16string_view text, int columns);
// The end of the text's visible form in at most columns: whole when it fits, else "..." and as much of
// its end as fits after it (nothing when columns are fewer than four).
std::u16string FitEndToWidth(std::u16string_view text, int columns);

}  // namespace platform::term
