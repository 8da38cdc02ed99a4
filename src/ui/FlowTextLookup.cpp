/*
 * Looks up the wizard's texts, expands them with arguments and chooses the sentence about a
 * version already installed. VersionNotice picks a text and its arguments, FormatFlowText expands
 * that text, and LookupFlowText supplies its characters. Nothing is kept between calls, so each
 * one asks for the text again.
 */
#include "ui/FlowTextLookup.h"

#include <array>

#include "package/InstalledPackages.h"
#include "strings/Localized.h"
#include "ui/MessageFormat.h"

std::u16string LookupFlowText(const FlowText& text) {
  // A text without a fallback passes an empty one, and a null result is returned as an empty text.
  CFStringRef value = CopyStringNumberText(text.number, text.fallback ? text.fallback : "");
  return value ? value->Units() : std::u16string();
}

std::u16string FormatFlowText(const FlowText& text, std::span<const MessageArgument> args,
                              size_t bufferSize) {
  const std::u16string format = LookupFlowText(text);
  // A format of 40 units gets a buffer size of 336, which leaves room for 335 units.
  return FormatMessageUnicode(format, args, bufferSize != 0 ? bufferSize : 2 * format.size() + 256);
}

std::u16string VersionNotice(const InstalledVersion& installed) {
  const char* old = installed.installed.c_str();
  const char* offered = installed.offered.c_str();
  switch (installed.kind) {
    case InstalledVersion::Kind::kSame: {
      // Without an installed version the date alone is named. The arguments must follow the order
      // and kinds of the chosen text's conversions, or it is shown unexpanded.
      if (installed.installed.empty()) {
        const std::array<MessageArgument, 1> args{installed.date.c_str()};
        return FormatFlowText(flow_text::kSameUnversioned, args);
      }
      const std::array<MessageArgument, 2> args{old, installed.date.c_str()};
      return FormatFlowText(flow_text::kSameVersion, args);
    }
    case InstalledVersion::Kind::kUpgrade: {
      if (installed.installed.empty()) {
        const std::array<MessageArgument, 1> args{offered};
        return FormatFlowText(flow_text::kUpgradeUnversioned, args);
      }
      const std::array<MessageArgument, 2> args{old, offered};
      return FormatFlowText(flow_text::kUpgrade, args);
    }
    case InstalledVersion::Kind::kDowngrade: {
      // Here the offered version is the one that may be missing, and the sentence then names only
      // the installed one.
      if (installed.offered.empty()) {
        const std::array<MessageArgument, 1> args{old};
        return FormatFlowText(flow_text::kDowngradeUnversioned, args);
      }
      const std::array<MessageArgument, 2> args{old, offered};
      return FormatFlowText(flow_text::kDowngrade, args);
    }
    case InstalledVersion::Kind::kNone:
      break;
  }
  return std::u16string();
}
