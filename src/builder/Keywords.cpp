#include "builder/Keywords.h"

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
constexpr Keyword kPages[] = {
    {"readme", 0x02},   {"license", 0x04}, {"message1", 0x08},
    {"message2", 0x10}, {"install", 0x20}, {"finish", 0x40},
};

}  // namespace

std::span<const Keyword> LocationKeywords() { return kLocations; }
std::span<const Keyword> DomainKeywords() { return kDomains; }
std::span<const Keyword> ReplaceKeywords() { return kPolicies; }
std::span<const Keyword> PageKeywords() { return kPages; }

bool FindKeyword(std::span<const Keyword> table, std::string_view word, int* value) {
  for (const Keyword& keyword : table) {
    if (word == keyword.word) {
      *value = keyword.value;
      return true;
    }
  }
  return false;
}

std::string KeywordOf(std::span<const Keyword> table, int value) {
  for (const Keyword& keyword : table) {
    if (keyword.value == value) return keyword.word;
  }
  return std::to_string(value);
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
  for (const Keyword& page : kPages) {
    if ((steps & page.value) == 0) continue;
    if (!names.empty()) names += ",";
    names += page.word;
  }
  return names.empty() ? "none" : names;
}
