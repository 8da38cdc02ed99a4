// The words of the command line and of listings for the values a package holds: item
// locations, domains, replace policies (the description's own keywords, which the command
// line uses as they stand) and wizard pages.
#pragma once

#include <span>
#include <string>

#include "install/ItemKeywords.h"
#include "package/PageSteps.h"

// The word of value in table, or the value in decimal when it has none.
std::string KeywordOf(std::span<const Keyword> table, int value);
// The words of table joined with ", ", for messages.
std::string KeywordList(std::span<const Keyword> table);
// The names of the pages a steps value selects, joined with ","; "none" for none.
std::string DescribeSteps(long steps);
