/*
 * Turns locale settings into an ordered, duplicate-free list of language folder names. The
 * messages locale is expanded first, because an empty result ends the search before LANGUAGE is
 * read. Each LANGUAGE entry and then the locale itself pass through the same expansion, which
 * splits a tag into language, script and region, fills in a script that is implied, and lists the
 * combinations from specific to general. The environment is read afresh each time and nothing is
 * kept between calls.
 */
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
// Order matters where a name or code could match twice, since searches stop at the first hit:
// "Norwegian" yields nb, because that row stands before no.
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

// Locale modifiers that name a script.
struct ScriptModifier {
  const char* modifier;
  const char* script;
};
constexpr ScriptModifier kScriptModifiers[] = {
    {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}};

// The script a Chinese region writes in when the tag does not say.
struct ChineseRegion {
  const char* region;
  const char* script;
};
constexpr ChineseRegion kChineseRegions[] = {
    {"CN", "Hans"}, {"SG", "Hans"}, {"TW", "Hant"}, {"HK", "Hant"}, {"MO", "Hant"}};

// Keeps the first position of a name, so a later, less preferred source cannot move it; empty
// names are dropped.
void AddOnce(std::vector<std::string>* names, const std::string& name) {
  if (!name.empty() && std::find(names->begin(), names->end(), name) == names->end()) {
    names->push_back(name);
  }
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// These four helpers handle ASCII alone and ignore the C locale, so a tag is read the same way
// under any setting.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Empty text fails, although std::all_of by itself would accept it.
bool AllOf(std::string_view text, bool (*test)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

// A tag read as language, script and region ("zh_Hant_TW", "pt-BR", "sr"); false when
// it is not of that shape (a classic name, for instance). Variants after the region
// are left out.
struct Tag {
  std::string language;
  std::string script;
  std::string region;
  char separator = '_';
};

// Splits at every '_' or '-', then takes the parts in order: a language of two or three letters,
// an optional script, an optional region. The fields are appended to, so tag must be freshly
// constructed, and after a false return it may be partly filled.
bool ParseTag(std::string_view text, Tag* tag) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of("_-", start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    // Only the first separator counts, so "zh-Hant_TW" is later spelled with '-' first.
    if (parts.size() == 1) tag->separator = text[end];
    start = end + 1;
  }
  std::string_view language = parts[0];
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsAlpha)) return false;
  for (char c : language) tag->language += Lower(c);
  size_t i = 1;
  // Length tells the parts apart: four letters are a script, recased so that "HANT" becomes
  // "Hant"; with no script, the same part is tried as a region.
  if (i < parts.size() && parts[i].size() == 4 && AllOf(parts[i], IsAlpha)) {
    tag->script += Upper(parts[i][0]);
    for (char c : parts[i].substr(1)) tag->script += Lower(c);
    ++i;
  }
  // A region is two letters or three digits, so "es_419" is accepted as well as "pt_br", which
  // gives BR.
  if (i < parts.size() && ((parts[i].size() == 2 && AllOf(parts[i], IsAlpha)) ||
                           (parts[i].size() == 3 && AllOf(parts[i], IsDigit)))) {
    for (char c : parts[i]) tag->region += Upper(c);
    ++i;
  }
  // Anything else in the language's place (an empty part, a word) is no tag.
  for (; i < parts.size(); ++i) {
    // "pt_" is refused here, as its second part is empty.
    if (parts[i].empty()) return false;
  }
  return true;
}

std::string Join(const std::string& a, char separator, const std::string& b) {
  return a + separator + b;
}

// The tag in the spelling given first, then in the other one.
void AddBothSpellings(std::vector<std::string>* names, char first, const std::string& a,
                      const std::string& b, const std::string& c = std::string()) {
  for (char separator : {first, first == '_' ? '-' : '_'}) {
    std::string name = Join(a, separator, b);
    if (!c.empty()) name = Join(name, separator, c);
    AddOnce(names, name);
  }
}

}  // namespace

std::vector<std::string> LanguageFolderNames(const std::string& locale) {
  std::vector<std::string> names;
  const size_t at = locale.find('@');
  // Cuts at whichever of '.' and '@' comes first: "sr_RS.UTF-8@latin" gives the tag "sr_RS" and
  // the modifier "latin".
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  const std::string modifier = at == std::string::npos ? std::string() : locale.substr(at + 1);
  if (tag.empty() || tag == "C" || tag == "POSIX") return names;
  for (const auto& classic : kClassicNames) {
    // Classic names are matched with exact case, and before parsing, which would refuse them for
    // their length.
    if (tag == classic.name) {
      AddOnce(&names, classic.name);
      AddOnce(&names, classic.code);
      return names;
    }
  }
  Tag parsed;
  if (!ParseTag(tag, &parsed)) {
    // Text that is no tag is still tried as a folder name, exactly as given.
    AddOnce(&names, tag);
    return names;
  }
  // A script written in the tag wins over the modifier. With "sr_RS@latin" the script becomes
  // Latn, and the names are sr_Latn_RS, sr-Latn-RS, sr_Latn, sr-Latn, sr_RS, sr-RS, sr.
  if (parsed.script.empty()) {
    for (const auto& m : kScriptModifiers) {
      if (modifier == m.modifier) parsed.script = m.script;
    }
  }
  if (parsed.script.empty() && parsed.language == "zh") {
    // Plain "zh" is written in simplified characters wherever desktops meet it.
    parsed.script = "Hans";
    // A region found in the table replaces the default, so "zh_TW" ends with Hant; an unlisted
    // region keeps Hans.
    for (const auto& r : kChineseRegions) {
      if (parsed.region == r.region) parsed.script = r.script;
    }
  }
  const char sep = parsed.separator;
  if (!parsed.script.empty() && !parsed.region.empty()) {
    AddBothSpellings(&names, sep, parsed.language, parsed.script, parsed.region);
  }
  if (!parsed.script.empty()) AddBothSpellings(&names, sep, parsed.language, parsed.script);
  if (!parsed.region.empty()) AddBothSpellings(&names, sep, parsed.language, parsed.region);
  AddOnce(&names, parsed.language);
  for (const auto& classic : kClassicNames) {
    if (parsed.language == classic.code) {
      AddOnce(&names, classic.name);
      break;
    }
  }
  return names;
}

std::string MessagesLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = Environment(variable);
    if (!value.empty()) return value;
  }
  return std::string();
}

std::vector<std::string> PreferredLanguageFolders() {
  std::vector<std::string> folders;
  const std::string locale = MessagesLocale();
  const std::vector<std::string> own = LanguageFolderNames(locale);
  // The C locale asks for the program's own texts, whatever LANGUAGE says.
  if (own.empty()) return folders;
  const std::string list = Environment("LANGUAGE");
  // An empty entry, as in "de::fr", expands to no names. For the last entry end is the list's
  // size, so the next start lies past it and the loop stops.
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    for (const auto& name : LanguageFolderNames(list.substr(start, end - start))) {
      AddOnce(&folders, name);
    }
    start = end + 1;
  }
  // With LANGUAGE "fr:de" and LANG "de_DE.UTF-8" the result is fr, French, de, German, de_DE,
  // de-DE: the locale adds only what the list has not already named.
  for (const auto& name : own) AddOnce(&folders, name);
  return folders;
}

}  // namespace platform::bundle
