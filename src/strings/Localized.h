// The localised lookup behind string numbers: the main bundle's default strings table
// (Localizable.strings) in each preferred language, then in the development region,
// then the English table built into the program, asked for the text of a key, with the
// value to return when none of them has the key.
#pragma once

#include "strings/SystemStrings.h"

// Null when there is no main bundle to ask.
CFStringRef CopyLocalizedString(const CFStringRef& key, const CFStringRef& valueIfMissing);

// The text of a string number as a system string, whatever its characters: a number no
// table has gives its own digits. Null when there is no main bundle to ask.
CFStringRef CopyStringNumberText(int number);

// The same, with the text fallback (in the default text encoding) when there is no
// bundle to ask: for the titles that must never be empty.
CFStringRef CopyStringNumberText(int number, const char* fallback);
