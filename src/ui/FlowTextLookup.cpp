#include "ui/FlowTextLookup.h"

#include "strings/Localized.h"
#include "ui/MessageFormat.h"

std::u16string LookupFlowText(const FlowText& text) {
  CFStringRef value = CopyStringNumberText(text.number, text.fallback ? text.fallback : "");
  return value ? value->Units() : std::u16string();
}

std::u16string FormatFlowText(const FlowText& text, std::span<const MessageArgument> args,
                              size_t bufferSize) {
  const std::u16string format = LookupFlowText(text);
  return FormatMessageUnicode(format, args, bufferSize != 0 ? bufferSize : 2 * format.size() + 256);
}
