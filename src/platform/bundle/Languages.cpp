#include "platform/bundle/Languages.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace platform::bundle {
namespace {

// Language codes and the classic folder names bundles still carry.
struct ClassicName {
  const char* code;
  const char* name;
};
constexpr ClassicName kClassicNames[] = {
    {"en", "English"},    {"fr", "French"},    {"de", "German"},    {"it", "Italian"},
    {"nl", "Dutch"},      {"sv", "Swedish"},   {"es", "Spanish"},   {"da", "Danish"},
    {"pt", "Portuguese"}, {"nb", "Norwegian"}, {"no", "Norwegian"}, {"he", "Hebrew"},
    {"ja", "Japanese"},   {"ar", "Arabic"},    {"fi", "Finnish"},   {"el", "Greek"},
    {"is", "Icelandic"},  {"mt", "Maltese"},   {"tr", "Turkish"},   {"hr", "Croatian"},
    {"zh", "Chinese"},    {"ko", "Korean"},    {"pl", "Polish"},    {"hu", "Hungarian"},
    {"ru", "Russian"},    {"cs", "Czech"},     {"ro", "Romanian"},  {"uk", "Ukrainian"},
    {"th", "Thai"},       {"ca", "Catalan"},
};

void AddOnce(std::vector<std::string>* names, const std::string& name) {
  if (!name.empty() && std::find(names->begin(), names->end(), name) == names->end()) {
    names->push_back(name);
  }
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::vector<std::string> LanguageFolderNames(const std::string& locale) {
  std::vector<std::string> names;
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  if (tag.empty() || tag == "C" || tag == "POSIX") return names;
  for (const auto& classic : kClassicNames) {
    if (tag == classic.name) {
      AddOnce(&names, classic.name);
      AddOnce(&names, classic.code);
      return names;
    }
  }
  AddOnce(&names, tag);
  std::string language = tag.substr(0, tag.find_first_of("_-"));
  AddOnce(&names, language);
  for (const auto& classic : kClassicNames) {
    if (language == classic.code) {
      AddOnce(&names, classic.name);
      break;
    }
  }
  return names;
}

std::vector<std::string> PreferredLanguageFolders() {
  std::vector<std::string> locales;
  std::string list = Environment("LANGUAGE");
  for (size_t start = 0; start <= list.size() && !list.empty();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    locales.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = Environment(variable);
    if (!value.empty()) {
      locales.push_back(value);
      break;
    }
  }
  std::vector<std::string> folders;
  for (const auto& locale : locales) {
    for (const auto& name : LanguageFolderNames(locale)) AddOnce(&folders, name);
  }
  return folders;
}

}  // namespace platform::bundle
