// The installer's alerts: questions and error messages over the system's standard
// alerts, as a sheet on a window when one is given and application-modal otherwise.
// Texts are given directly or as string numbers of the bundle's strings table; the
// answer is a four-char code.
//
// Messages are printf-style formats, expanded with the caller's arguments. Since the
// format of a numbered message comes from the strings table, it is checked against the
// kinds of the arguments the call really passes (MessageFormat.h): a text whose
// conversions do not fit is shown as it stands. A finished text is never expanded again.
#pragma once

#include <array>
#include <span>

#include "platform/MacTypes.h"
#include "platform/gui/GuiTypes.h"
#include "strings/SystemStrings.h"
#include "ui/MessageArgument.h"

// Alert flags. The kind is the first of stop, caution, note that is set (plain when
// none is); the buttons are one OK button or a default and a cancel button.
constexpr UInt32 kAlertFlagStop = 0x100;
constexpr UInt32 kAlertFlagCaution = 0x200;
constexpr UInt32 kAlertFlagNote = 0x400;
constexpr UInt32 kAlertFlagOkButton = 0x001;
constexpr UInt32 kAlertFlagTwoButtons = 0x008;

// Answers.
constexpr OSType kAlertAnswerOk = FourCC("ok  ");       // the default button
constexpr OSType kAlertAnswerNo = FourCC("No!!");       // two buttons: the cancel button
constexpr OSType kAlertAnswerRefused = FourCC("not!");  // not shown, or no button

// String numbers of the two-button set: the default button, then the cancel button.
constexpr int kStringAlertDefaultButton = 2012;
constexpr int kStringAlertCancelButton = 2011;

// The alert of the finished message text, as a sheet on window when one is given.
OSType ShowAlertText(WindowRef window, UInt32 flags, const char* title, const char* message);

// The sheet form: window-modal on window (the focused or front window when null).
// When no sheet can be shown there, the same alert runs application-modal.
OSType ShowAlertSheet(WindowRef window, UInt32 flags, const char* title, const char* message);

// The same two with Unicode texts (null texts are empty), as numbered alerts show the
// strings table's texts in any language.
OSType ShowAlertText(WindowRef window, UInt32 flags, const CFStringRef& title,
                     const CFStringRef& message);
OSType ShowAlertSheet(WindowRef window, UInt32 flags, const CFStringRef& title,
                      const CFStringRef& message);

// A question whose default button is the text numbered defaultButton in the strings
// table and whose other is the usual cancel button, as a sheet on window when one is
// given: kAlertAnswerOk for the default button, kAlertAnswerNo for the other.
OSType AskWithDefaultButton(WindowRef window, UInt32 flags, const CFStringRef& title,
                            const CFStringRef& message, int defaultButton);

// The entry points below with their arguments already collected.
OSType ShowAlertWith(WindowRef window, UInt32 flags, const char* title, const char* format,
                     std::span<const MessageArgument> args);
OSType ShowErrorWith(WindowRef window, const char* title, const char* format,
                     std::span<const MessageArgument> args);
OSType ShowErrorByNumberWith(WindowRef window, int titleNumber, int messageNumber,
                             std::span<const MessageArgument> args);
OSType AskByNumberWith(WindowRef window, UInt32 flags, int titleNumber, int messageNumber,
                       std::span<const MessageArgument> args);

// An alert with flags; the message is format expanded with args.
template <typename... Args>
OSType ShowAlert(WindowRef window, UInt32 flags, const char* title, const char* format,
                 const Args&... args) {
  const std::array<MessageArgument, sizeof...(Args)> list{MessageArgument(args)...};
  return ShowAlertWith(window, flags, title, format, list);
}

// A stop alert with an OK button; the message is cut to 255 characters.
template <typename... Args>
OSType ShowError(WindowRef window, const char* title, const char* format, const Args&... args) {
  const std::array<MessageArgument, sizeof...(Args)> list{MessageArgument(args)...};
  return ShowErrorWith(window, title, format, list);
}

// ShowError with the title and message format looked up by number. A failed lookup gives
// the title "Error"; a failed message lookup shows the message "Error".
template <typename... Args>
OSType ShowErrorByNumber(WindowRef window, int titleNumber, int messageNumber,
                         const Args&... args) {
  const std::array<MessageArgument, sizeof...(Args)> list{MessageArgument(args)...};
  return ShowErrorByNumberWith(window, titleNumber, messageNumber, list);
}

// An alert with flags whose title and message format are looked up by number; a failed
// lookup leaves that text empty.
template <typename... Args>
OSType AskByNumber(WindowRef window, UInt32 flags, int titleNumber, int messageNumber,
                   const Args&... args) {
  const std::array<MessageArgument, sizeof...(Args)> list{MessageArgument(args)...};
  return AskByNumberWith(window, flags, titleNumber, messageNumber, list);
}
