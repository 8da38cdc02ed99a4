// The words of the command line and of listings for the values a package holds: item
// locations, domains, replace policies and wizard pages.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct Keyword {
  const char* word;
  int value;
};

// The keywords of the package description, which the command line uses as they stand.
std::span<const Keyword> LocationKeywords();
std::span<const Keyword> DomainKeywords();
std::span<const Keyword> ReplaceKeywords();
// Page names and the steps bit of each.
std::span<const Keyword> PageKeywords();

// The value of word in table; false when it is none of them.
bool FindKeyword(std::span<const Keyword> table, std::string_view word, int* value);
// The word of value in table, or the value in decimal when it has none.
std::string KeywordOf(std::span<const Keyword> table, int value);
// The words of table joined with ", ", for messages.
std::string KeywordList(std::span<const Keyword> table);
// The names of the pages a steps value selects, joined with ","; "none" for none.
std::string DescribeSteps(long steps);
