// The wizard's texts as characters, for the face of it that shows them without the
// windows' byte strings: looked up as the windows look them up (a key missing from the
// strings table gives its own digits; the English fallback only when the table cannot
// be asked at all), but kept whole, so that a text Mac OS Roman cannot hold still
// shows.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "ui/MessageArgument.h"
#include "ui/WizardFlow.h"

std::u16string LookupFlowText(const FlowText& text);

// The text used as a printf-style format with args (MessageFormat.h: a text whose
// conversions do not fit the arguments is shown as it stands), cut to bufferSize - 1
// units as the windows' alerts cut their messages; a bufferSize of 0 leaves room for
// twice the text and some.
std::u16string FormatFlowText(const FlowText& text, std::span<const MessageArgument> args,
                              size_t bufferSize = 0);

struct InstalledVersion;
// What to say before installing over what is installed (flow_text::kSameVersion,
// kUpgrade or kDowngrade with their versions); empty when nothing is installed.
std::u16string VersionNotice(const InstalledVersion& installed);
