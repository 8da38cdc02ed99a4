/*
 * Turns keyword tables into text for messages and listings, in the order of the tables.
 */
#include "builder/Keywords.h"

std::string KeywordOf(std::span<const Keyword> table, int value) {
  const char* word = KeywordWord(table, value);
  return *word ? word : std::to_string(value);
}

std::string KeywordList(std::span<const Keyword> table) {
  std::string list;
  for (const Keyword& keyword : table) {
    if (!list.empty()) list += ", ";
    list += keyword.word;
  }
  return list;
}

std::string DescribeSteps(long steps) {
  std::string names;
  for (const Keyword& page : PageKeywords()) {
    // Bits that no page keyword covers are skipped, so a value made of such bits alone reads
    // "none".
    if ((steps & page.value) == 0) continue;
    if (!names.empty()) names += ",";
    names += page.word;
  }
  return names.empty() ? "none" : names;
}
