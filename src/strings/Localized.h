// The localised lookup behind string numbers: the main bundle's default strings table
// (Localizable.strings), asked for the text of a key, with the value to return when the
// table has no such key.
#pragma once

#include "strings/SystemStrings.h"

// Null when there is no main bundle to ask.
CFStringRef CopyLocalizedString(const CFStringRef& key, const CFStringRef& valueIfMissing);
