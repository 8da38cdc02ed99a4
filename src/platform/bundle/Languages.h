// The user's preferred languages as names of language folders ("L.lproj"), in the
// order resources are looked up in them.
#pragma once

#include <string>
#include <vector>

namespace platform::bundle {

// The folder names one locale can be found under, most specific first: "fr_CA.UTF-8"
// gives fr_CA, fr, French; "en" gives en, English; a classic name such as "German"
// gives German, de. Empty for "C", "POSIX" and empty text.
std::vector<std::string> LanguageFolderNames(const std::string& locale);

// The folder names of every preferred language, each once: the entries of LANGUAGE
// (a ':'-separated list), then the first of LC_ALL, LC_MESSAGES, LANG that is set and
// not empty. Read from the environment at each call.
std::vector<std::string> PreferredLanguageFolders();

}  // namespace platform::bundle
