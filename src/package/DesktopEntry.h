// Desktop entries (the ".desktop" files through which freedesktop desktops find
// applications): checking one as the desktop's own validator does, placing one for the
// folder its application was installed into, and reading its program line. Texts are
// UTF-8, as the format requires.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether text is a desktop entry a desktop would show: UTF-8 without control
// characters; only comments and blank lines before the group "[Desktop Entry]"; every
// other line a group header or "Key=Value" (with an optional "[locale]" after the key);
// no group or key twice; the standard keys of desktop entries (or "X-" ones) with values of
// their kinds; Type=Application with a Name and an Exec line whose quoting and field
// codes are sound; a "[Desktop Action NAME]" group for each action listed, each with a
// Name. False with "line N: reason" (or "reason" for the file as a whole) in *error.
bool CheckDesktopEntry(std::string_view text, std::string* error);

// The entry as it is written for an application installed into folder (absolute, with
// no trailing '/'): in TryExec, Path, Icon and the program of Exec (in every group), a
// value that holds '/' but does not start with one is taken as relative to folder and
// made absolute (quoted in Exec as the format asks); a bare name stays what it means to
// the desktop, a program looked up on PATH or an icon of the theme. A relative Path is
// always a folder below folder. A non-empty iconName replaces every Icon of the entry,
// and is added to its main group when it has none.
// marker, when not empty, is added to the main group as "X-Installer-Bundle=marker".
std::string PlaceDesktopEntry(std::string_view text, std::string_view folder,
                              std::string_view iconName, std::string_view marker);

// The value (unescaped) of key, without locale, in the group "[Desktop Entry]"; empty
// when there is none.
std::string DesktopEntryValue(std::string_view text, std::string_view key);

// The arguments of an Exec value as unescaped by DesktopEntryValue: split as the format
// quotes them, with the field codes (%f, %U, %i ...) dropped, since nothing is handed
// to the program, and "%%" made "%". False for a value that is not well quoted or is
// empty.
bool SplitExecLine(std::string_view exec, std::vector<std::string>* arguments);
