/*
 * Shows alerts and turns the button pressed into an answer code. The forms taking C strings,
 * formats or string numbers prepare their texts and end in ShowAlertText, which passes on to
 * ShowAlertSheet when there is a window; AskWithDefaultButton runs its alert itself. MakeContent
 * builds the content for all of them. An alert that could not be shown is answered with
 * kAlertAnswerRefused.
 */
#include "ui/Alerts.h"

#include <cstring>
#include <string>

#include "platform/gui/Alert.h"
#include "strings/CFStringHolder.h"
#include "strings/Localized.h"
#include "strings/SystemStrings.h"
#include "ui/MessageFormat.h"

namespace {

using platform::gui::AlertButton;
using platform::gui::AlertContent;
using platform::gui::AlertKind;

// Room the caller's own messages get: twice the format plus some, as a C buffer would.
size_t FormatBufferSize(const char* format) { return 2 * (format ? std::strlen(format) : 0) + 256; }

// The error forms keep their messages to what a 256-byte buffer holds.
constexpr size_t kErrorBufferSize = 256;
constexpr UInt32 kErrorFlags = kAlertFlagStop | kAlertFlagOkButton;
constexpr const char* kErrorText = "Error";

// The gravest flag wins when several are set: stop with note gives kStop.
AlertKind KindOf(UInt32 flags) {
  if (flags & kAlertFlagStop) return AlertKind::kStop;
  if (flags & kAlertFlagCaution) return AlertKind::kCaution;
  if (flags & kAlertFlagNote) return AlertKind::kNote;
  return AlertKind::kPlain;
}

// A button title from the strings table; null when the table lacks it, which leaves
// the platform's own title on the button.
platform::text::StringRef ButtonTitle(int number) {
  // A holder is used because its LoadLocalized fails on a missing number, where
  // CopyStringNumberText would put the digits on the button.
  CFStringHolder holder;
  if (!holder.LoadLocalized(number)) return nullptr;
  return holder.Get();
}

CFStringRef OrEmpty(const CFStringRef& text) { return text ? text : CreateCFString(""); }

AlertContent MakeContent(UInt32 flags, bool twoButtons, const CFStringRef& title,
                         const CFStringRef& message) {
  AlertContent content;
  content.kind = KindOf(flags);
  content.title = OrEmpty(title);
  content.message = OrEmpty(message);
  content.hasCancelButton = twoButtons;
  // With a single button both titles stay as AlertContent sets them, and the strings table is not
  // asked.
  if (twoButtons) {
    content.defaultTitle = ButtonTitle(kStringAlertDefaultButton);
    content.cancelTitle = ButtonTitle(kStringAlertCancelButton);
  }
  return content;
}

// Unicode text from the strings table, as the message of a numbered alert: formatted
// with the arguments into a buffer of bufferSize units.
CFStringRef FormatNumbered(const CFStringRef& format, std::span<const MessageArgument> args,
                           size_t bufferSize) {
  return platform::text::MakeString(
      FormatMessageUnicode(format ? format->Units() : std::u16string(), args, bufferSize));
}

// Counted in UTF-16 units, not bytes: a format of 20 units gets 2 * 20 + 256 = 296.
size_t FormatBufferSize(const CFStringRef& format) {
  return 2 * (format ? format->Length() : 0) + 256;
}

}  // namespace

OSType ShowAlertText(WindowRef window, UInt32 flags, const char* title, const char* message) {
  // A null title or message stays null through CreateCFString, and MakeContent then replaces it.
  return ShowAlertText(window, flags, CreateCFString(title), CreateCFString(message));
}

OSType ShowAlertSheet(WindowRef window, UInt32 flags, const char* title, const char* message) {
  return ShowAlertSheet(window, flags, CreateCFString(title), CreateCFString(message));
}

OSType ShowAlertText(WindowRef window, UInt32 flags, const CFStringRef& title,
                     const CFStringRef& message) {
  if (window != nullptr) return ShowAlertSheet(window, flags, title, message);

  // Without a window, one OK button wins over the two-button set.
  const bool two = (flags & kAlertFlagTwoButtons) && !(flags & kAlertFlagOkButton);
  AlertButton button = AlertButton::kNone;
  if (!platform::gui::RunAlert(MakeContent(flags, two, title, message), &button)) {
    return kAlertAnswerRefused;
  }
  if (button == AlertButton::kDefault) return kAlertAnswerOk;
  // No is given only for a pressed Cancel button; closing without either button counts as refused.
  // ShowAlertSheet does not make this difference.
  if (two && button == AlertButton::kCancel) return kAlertAnswerNo;
  return kAlertAnswerRefused;
}

OSType ShowAlertSheet(WindowRef window, UInt32 flags, const CFStringRef& title,
                      const CFStringRef& message) {
  // The OK flag is not looked at here, so with both flags set a sheet has two buttons where the
  // windowless alert has one.
  const bool two = (flags & kAlertFlagTwoButtons) != 0;
  const AlertContent content = MakeContent(flags, two, title, message);
  AlertButton button = AlertButton::kNone;
  if (!platform::gui::RunSheetAlert(window, content, &button)) {
    // No window to attach the sheet to: the same alert, application-modal.
    if (!platform::gui::RunAlert(content, &button)) return kAlertAnswerRefused;
  }
  if (button == AlertButton::kDefault) return kAlertAnswerOk;
  // With two buttons, whatever is not the default one means No, even kNone.
  return two ? kAlertAnswerNo : kAlertAnswerRefused;
}

// Has two buttons whatever the flags say; they only choose the kind of alert.
OSType AskWithDefaultButton(WindowRef window, UInt32 flags, const CFStringRef& title,
                            const CFStringRef& message, int defaultButton) {
  AlertContent content = MakeContent(flags, true, title, message);
  // When the table lacks this number, the title that MakeContent chose stays.
  if (platform::text::StringRef button = ButtonTitle(defaultButton)) {
    content.defaultTitle = button;
  }
  AlertButton button = AlertButton::kNone;
  // The application-modal alert runs only if there is no window or the sheet could not be shown,
  // so the question is not asked twice.
  const bool shown =
      (window != nullptr && platform::gui::RunSheetAlert(window, content, &button)) ||
      platform::gui::RunAlert(content, &button);
  if (!shown) return kAlertAnswerRefused;
  return button == AlertButton::kDefault ? kAlertAnswerOk : kAlertAnswerNo;
}

OSType ShowAlertWith(WindowRef window, UInt32 flags, const char* title, const char* format,
                     std::span<const MessageArgument> args) {
  // The size grows with the format, not with the arguments: 100 bytes of format give 456.
  const std::string text = FormatMessage(format, args, FormatBufferSize(format));
  return ShowAlertText(window, flags, title, text.c_str());
}

OSType ShowErrorWith(WindowRef window, const char* title, const char* format,
                     std::span<const MessageArgument> args) {
  const std::string text = FormatMessage(format, args, kErrorBufferSize);
  return ShowAlertText(window, kErrorFlags, title, text.c_str());
}

OSType ShowErrorByNumberWith(WindowRef window, int titleNumber, int messageNumber,
                             std::span<const MessageArgument> args) {
  const CFStringRef title = CopyStringNumberText(titleNumber, kErrorText);
  const CFStringRef message = CopyStringNumberText(messageNumber);
  // The message is null only when there is no bundle to ask. The plain error text is then shown
  // unformatted, and the title has fallen back to the same word. A number that is merely missing
  // does not come here: its digits are shown.
  if (!message) return ShowAlertText(window, kErrorFlags, title, CreateCFString(kErrorText));
  return ShowAlertText(window, kErrorFlags, title, FormatNumbered(message, args, kErrorBufferSize));
}

OSType AskByNumberWith(WindowRef window, UInt32 flags, int titleNumber, int messageNumber,
                       std::span<const MessageArgument> args) {
  // The fallbacks apply without a bundle, so the alert is still shown then; a missing number gives
  // its digits.
  const CFStringRef title = CopyStringNumberText(titleNumber, "");
  const CFStringRef message = CopyStringNumberText(messageNumber, "");
  // The flags decide the buttons here, and with them whether No is a possible answer.
  return ShowAlertText(window, flags, title,
                       FormatNumbered(message, args, FormatBufferSize(message)));
}
