#include "ui/FlowTextLookup.h"

#include "platform/text/TextEncoding.h"
#include "strings/Localized.h"
#include "strings/SystemStrings.h"
#include "ui/MessageFormat.h"

namespace {

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) out += static_cast<char16_t>(*c);
  return out;
}

}  // namespace

std::u16string LookupFlowText(const FlowText& text) {
  CFStringRef key = CreateStringNumberKey(text.number);
  CFStringRef value = key ? CopyLocalizedString(key, key) : nullptr;
  if (value) return value->Units();
  return Ascii(text.fallback);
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
