// Shell-style wildcard patterns ('*', '?', '[...]'), as authors write them for the
// files a build is to leave out.
#pragma once

#include <string>

namespace platform::text {

// Whether text matches pattern; '*' and '?' match '/' too, and a leading '.' needs no
// pattern of its own.
bool GlobMatches(const std::string& pattern, const std::string& text);

}  // namespace platform::text
