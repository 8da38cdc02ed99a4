// The shipped strings tables: every translation has exactly the keys of the English
// table, no empty text, and the same printf conversions in the same order, so that no
// window shows digits and no alert shows its format unexpanded in any language.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/bundle/StringsTable.h"
#include "platform/text/TextEncoding.h"
#include "strings/ShippedStrings.h"

namespace {

std::string Utf8(const std::u16string& text) { return platform::text::EncodeUtf8(text); }

// The conversions of a text in order, "%%" left out.
std::vector<std::string> Conversions(const std::string& text) {
  static const std::regex conversion(
      "%[-+ #0']*(\\*|[0-9]+)?(\\.(\\*|[0-9]*))?(hh|h|ll|l|q|j|z|t|L)?[diouxXfFeEgGaAcspn@%]");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion);
       it != std::sregex_iterator(); ++it) {
    if (it->str() != "%%") found.push_back(it->str());
  }
  return found;
}

TEST(ShippedStrings, EveryTranslationHasEveryEnglishKeyAndItsConversions) {
  const auto tables = ShippedStringsTables();
  ASSERT_GE(tables.size(), 9u);
  ASSERT_EQ(tables[0].language, "English");
  platform::bundle::StringsTable english;
  ASSERT_TRUE(english.Parse(tables[0].bytes));
  ASSERT_GT(english.Size(), 0u);
  for (const auto& shipped : tables) {
    const std::string language(shipped.language);
    platform::bundle::StringsTable table;
    ASSERT_TRUE(table.Parse(shipped.bytes)) << language << ": not a well-formed strings table";
    EXPECT_EQ(table.Keys(), english.Keys()) << language << ": keys differ from English";
    for (const auto& key : english.Keys()) {
      std::u16string englishText, text;
      english.Lookup(key, &englishText);
      if (!table.Lookup(key, &text)) continue;
      EXPECT_FALSE(text.empty()) << language << " " << Utf8(key);
      EXPECT_EQ(Conversions(Utf8(text)), Conversions(Utf8(englishText)))
          << language << " " << Utf8(key) << ": " << Utf8(text);
    }
  }
}

TEST(ShippedStrings, TheLanguagesUsersAskForAreThere) {
  std::vector<std::string> languages;
  for (const auto& shipped : ShippedStringsTables()) languages.emplace_back(shipped.language);
  for (const char* wanted : {"English", "fr", "de", "es", "it", "pt-BR", "ja", "zh-Hans", "ru"}) {
    EXPECT_NE(std::find(languages.begin(), languages.end(), wanted), languages.end()) << wanted;
  }
}

}  // namespace
