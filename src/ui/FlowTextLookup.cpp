#include "ui/FlowTextLookup.h"

#include "platform/text/TextEncoding.h"
#include "strings/Localized.h"
#include "strings/SystemStrings.h"
#include "ui/MessageFormat.h"

std::u16string LookupFlowText(const FlowText& text) {
  CFStringRef value = CopyStringNumberText(text.number, text.fallback ? text.fallback : "");
  return value ? value->Units() : std::u16string();
}

std::u16string FormatFlowText(const FlowText& text, std::span<const MessageArgument> args,
                              size_t bufferSize) {
  const std::string format = platform::text::EncodeUtf8(LookupFlowText(text));
  std::string expanded = FormatMessage(format.c_str(), args, bufferSize);
  // A cut inside a character drops that character rather than showing broken bytes.
  std::u16string out;
  while (!platform::text::DecodeUtf8(expanded, &out) && !expanded.empty()) expanded.pop_back();
  return out;
}
