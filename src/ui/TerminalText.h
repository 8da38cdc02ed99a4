// Laying text out in a terminal's columns: where its lines break (how wide a text is
// there, and cutting it to fit one line, are platform/term/LocaleText.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One paragraph (a line of the source text, without its line feed) broken into lines
// of at most columns, at spaces where there are any and inside a word that is longer
// than a line. An empty paragraph gives one empty line; columns below 1 leave the
// paragraph whole. Tabs become spaces to the next multiple of eight, and every other
// control character its visible form (platform/text/VisibleText.h), as the terminal is
// given it.
std::vector<std::u16string> WrapParagraph(std::u16string_view paragraph, int columns);

// The text's lines, each ended by a line feed, a carriage return (as classic Mac texts
// end them, and as the windows take them) or both; the end of the last one is optional.
std::vector<std::u16string> SplitLines(std::u16string_view text);
