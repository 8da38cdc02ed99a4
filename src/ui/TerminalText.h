// Laying text out in a terminal's columns: how wide a text is there, where its lines
// break, and how to cut it to fit one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Columns the text takes (wide characters count two, combining marks none).
int DisplayWidth(std::u16string_view text);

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

// The text in its visible form, cut to at most columns (whole characters only).
std::u16string FitToWidth(std::u16string_view text, int columns);
