/*
 * Translates between description words and the integer values of an item by searching three small
 * constant tables from the front. The tables last as long as the process, so the spans and word
 * pointers handed out stay valid.
 */
#include "install/ItemKeywords.h"

#include "install/InstallItem.h"

namespace {

constexpr Keyword kLocations[] = {
    {"application", InstallItem::kApplication}, {"screensaver", InstallItem::kScreenSaver},
    {"custom", InstallItem::kCustom},           {"desktop", InstallItem::kDesktop},
    {"startup", InstallItem::kStartup},         {"shutdown", InstallItem::kShutdown},
};
constexpr Keyword kDomains[] = {
    {"current_user", InstallItem::kCurrentUser},
    {"all_users", InstallItem::kAllUsers},
    {"system", InstallItem::kSystem},
    {"network", InstallItem::kNetwork},
    {"classic", InstallItem::kClassic},
};
constexpr Keyword kPolicies[] = {
    {"always", InstallItem::kAlways},
    {"never", InstallItem::kNever},
    {"if_newer", InstallItem::kIfNewer},
};

}  // namespace

std::span<const Keyword> LocationKeywords() { return kLocations; }
std::span<const Keyword> DomainKeywords() { return kDomains; }
std::span<const Keyword> ReplaceKeywords() { return kPolicies; }

// The match is exact, case included. When no word matches, *value is left as it was, so the caller
// must look at the result first.
bool FindKeyword(std::span<const Keyword> table, std::string_view word, int* value) {
  for (const Keyword& keyword : table) {
    if (word == keyword.word) {
      *value = keyword.value;
      return true;
    }
  }
  return false;
}

const char* KeywordWord(std::span<const Keyword> table, int value) {
  for (const Keyword& keyword : table) {
    // In the domain table 4 gives "classic"; 5 matches no entry and ends in the empty word, never
    // null.
    if (keyword.value == value) return keyword.word;
  }
  return "";
}
