// The user's preferred languages as names of language folders ("L.lproj"), in the
// order resources are looked up in them.
#pragma once

#include <string>
#include <vector>

namespace platform::bundle {

// The folder names one locale or language tag can be found under, most specific first.
// The encoding (".UTF-8") is dropped; a modifier names a script where it is one
// ("@latin", "@cyrillic"). The full form is tried in both spellings, with the script
// before the region alone, then the language alone, then its classic folder name:
//   "pt_BR.UTF-8" gives pt_BR, pt-BR, pt, Portuguese;
//   "zh_CN" gives zh_Hans_CN, zh-Hans-CN, zh_Hans, zh-Hans, zh_CN, zh-CN, zh, Chinese
//   (a Chinese region implies its script: Hans for CN and SG, Hant for TW, HK and MO);
//   a classic name such as "German" gives German, de.
// Empty for "C", "POSIX" (with or without an encoding) and empty text.
std::vector<std::string> LanguageFolderNames(const std::string& locale);

// The locale that decides the language of messages, as the C library and gettext
// choose it: the first of LC_ALL, LC_MESSAGES, LANG that is set and not empty; empty
// when none is.
std::string MessagesLocale();

// The folder names of every preferred language, each once. When the messages locale
// is C or POSIX (or unset, which is the same), no language is preferred and LANGUAGE
// is not looked at: the texts are the development region's. Otherwise the entries of
// LANGUAGE (a ':'-separated list) come first, then the messages locale. Read from the
// environment at each call.
std::vector<std::string> PreferredLanguageFolders();

}  // namespace platform::bundle
