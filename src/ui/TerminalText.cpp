/*
 * Breaks text into terminal lines: SplitLines cuts it at its line ends, and WrapParagraph breaks
 * one such line to a width. Widths are display columns, not UTF-16 units. Tabs and control
 * characters are replaced before the wrapping measures anything, so what is measured is what is
 * drawn.
 */
#include "ui/TerminalText.h"

#include "platform/term/LocaleText.h"
#include "platform/text/VisibleText.h"

namespace {

using platform::term::CharacterAt;
using platform::term::DisplayWidth;

// Other control characters would move the cursor behind the layout's back: they are
// laid out in the visible form the terminal is given them in.
std::u16string Visible(std::u16string_view text) {
  return platform::text::VisibleText(text, platform::text::LineBreaks::kShown);
}

std::u16string ExpandTabs(std::u16string_view text) {
  std::u16string out;
  int column = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t tab = text.find(u'\t', start);
    if (tab == std::u16string_view::npos) tab = text.size();
    const std::u16string part = Visible(text.substr(start, tab - start));
    out += part;
    column += DisplayWidth(part);
    if (tab == text.size()) break;
    // At least one space is added, so a tab at column 8 goes on to 16, and one at column 2 adds
    // six.
    do {
      out += u' ';
      ++column;
    } while (column % 8 != 0);
    start = tab + 1;
  }
  return out;
}

}  // namespace

std::vector<std::u16string> WrapParagraph(std::u16string_view paragraph, int columns) {
  const std::u16string text = ExpandTabs(paragraph);
  if (columns < 1 || DisplayWidth(text) <= columns) return {text};
  std::vector<std::u16string> lines;
  std::u16string line;
  int width = 0;
  // The place after the last space in line, where it can break.
  size_t breakAt = std::u16string::npos;
  for (size_t i = 0; i < text.size();) {
    size_t units = 1;
    const char32_t c = CharacterAt(text, i, &units);
    const int w = platform::term::CharacterWidth(c);
    // An empty line takes its character even if that is too wide, so the loop moves on and adds no
    // empty line here.
    if (width + w > columns && !line.empty()) {
      // A space that does not fit is swallowed by the break: "ab cd" in 2 columns gives "ab" and
      // "cd".
      if (c == u' ') {
        lines.push_back(line);
        line.clear();
        width = 0;
        breakAt = std::u16string::npos;
        i += units;
        continue;
      }
      if (breakAt != std::u16string::npos && breakAt > 0) {
        // The unfinished word moves down: "ab cde" in 5 columns breaks at the e into "ab" and
        // "cd", which then becomes "cde".
        std::u16string rest = line.substr(breakAt);
        line.resize(breakAt);
        while (!line.empty() && line.back() == u' ') line.pop_back();
        lines.push_back(line);
        line = rest;
        width = DisplayWidth(line);
      } else {
        lines.push_back(line);
        line.clear();
        width = 0;
      }
      breakAt = std::u16string::npos;
    }
    line.append(text.substr(i, units));
    width += w;
    if (c == u' ') breakAt = line.size();
    i += units;
  }
  lines.push_back(line);
  return lines;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    if (end == text.size()) break;
    // A carriage return and a line feed together end one line.
    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    // A final line end opens no further line: "a\n" gives one line, "a\n\n" two.
    if (start == text.size()) break;
  }
  return lines;
}
