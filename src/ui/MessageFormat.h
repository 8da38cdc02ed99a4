// printf-style expansion of alert messages that cannot be turned against the program.
// The format usually comes from the strings table, so it is checked against the kinds of
// the arguments the caller really passed: a format with a conversion that does not fit
// its argument, more conversions than arguments, a conversion that writes (%n), a
// positional or wide conversion, or anything malformed, is not expanded at all and is
// shown as it stands.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "ui/MessageArgument.h"

// True when every conversion of format has an argument of a fitting kind, in order.
// Arguments left over are allowed (printf ignores them too).
bool MessageFormatFits(const char* format, std::span<const MessageArgument> args);

// The expanded text, or format itself when it does not fit its arguments; cut to
// bufferSize - 1 bytes, as a C buffer of that size would hold. A null format gives an
// empty text.
std::string FormatMessage(const char* format, std::span<const MessageArgument> args,
                          size_t bufferSize);

// The same for a Unicode format, such as a text of the strings table in any language.
// Text arguments (%s, %c), in the default text encoding, are converted into Unicode;
// the result is cut to bufferSize - 1 UTF-16 units, never inside a character.
std::u16string FormatMessageUnicode(std::u16string_view format,
                                    std::span<const MessageArgument> args, size_t bufferSize);
