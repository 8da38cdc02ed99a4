// Text from outside the program (a package's texts and strings tables, names, file
// names, the command line) as it may reach a terminal: every character that a terminal
// would take as a command, rather than show, is written in a visible form instead, as a
// pager shows it. This is the one filter for such text; the program's own control
// sequences (bold, erasing a line) are added around what it returns.
//
// What is changed, and to what:
//   C0 controls (U+0000-U+001F) but tab and line feed   ^@ ^A ... ^[ ... ^_
//   DEL (U+007F)                                        ^?
//   C1 controls (U+0080-U+009F) in UTF-8                <U+0085>
//   a lone byte 0x80-0x9F (not part of UTF-8)           <9B>
//   bidi controls U+202A-U+202E and U+2066-U+2069       <U+202E>
// A carriage return right before a line feed is dropped (a text with CR LF line ends
// reads as one with LF). Everything else, including bytes that are not UTF-8 outside
// 0x80-0x9F, is kept as it is. What comes out holds none of the characters above, so
// the filter may be applied again and changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

enum class LineBreaks {
  kKept,   // tab and line feed pass, for texts of many lines
  kShown,  // tab and line feed are shown too (^I, ^J), for a message of one line
};

// The UTF-8 text (or host bytes) in its visible form.
std::string VisibleText(std::string_view bytes, LineBreaks breaks = LineBreaks::kKept);

// The same for UTF-16 text (a lone surrogate is kept; the encoder to the terminal's
// character set deals with it).
std::u16string VisibleText(std::u16string_view text, LineBreaks breaks = LineBreaks::kKept);

}  // namespace platform::text
