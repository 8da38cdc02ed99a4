// The words of the package description for the values an install item holds: its
// location, domain and replace policy. The reader, the writer, the builder's command
// line and its listings all take them from here.
#pragma once

#include <span>
#include <string_view>

struct Keyword {
  const char* word;
  int value;
};

// In the order messages list them.
std::span<const Keyword> LocationKeywords();
std::span<const Keyword> DomainKeywords();
std::span<const Keyword> ReplaceKeywords();

// The value of word in table; false when it is none of them.
bool FindKeyword(std::span<const Keyword> table, std::string_view word, int* value);
// The word of value in table, or "" when it has none.
const char* KeywordWord(std::span<const Keyword> table, int value);
