/*
 * Matches through fnmatch without flags; an error counts as no match.
 */
#include "platform/text/GlobMatch.h"

#include <fnmatch.h>

namespace platform::text {

bool GlobMatches(const std::string& pattern, const std::string& text) {
  return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

}  // namespace platform::text
