// The command line and the terminal speak UTF-8; paths and names in a package are Mac
// OS Roman bytes. These are the two crossings.
#pragma once

#include <string>
#include <string_view>

// False (out empty) when text is not UTF-8 or holds a character Mac OS Roman lacks. A
// base letter followed by a combining accent counts as its precomposed letter.
bool ToMacRoman(std::string_view utf8, std::string* macRoman);
// Every Mac OS Roman byte has a character, so this always succeeds.
std::string ToUtf8(std::string_view macRoman);
// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);
// The text in its visible form (platform/text/VisibleText.h), line breaks and all: names
// may hold control characters, and a message about a name stays one line and never
// steers the terminal.
std::string OneLine(std::string_view text);
