// Sorting in every shipped language: QCollator sorts with ICU's collation, each language
// in its own order. Run also against the ICU data interactive bundles carry
// (resources/icu-data.txt), as ui_tests_trimmed_icu: a language whose data was left out
// falls back to the root order, which these cases tell apart.

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QString>
#include <vector>

namespace {

TEST(Collation, EveryShippedLanguageSortsInItsOwnOrder) {
  struct Case {
    const char* locale;
    std::vector<const char*> sorted;  // UTF-8, in the language's order
  };
  const Case cases[] = {
      {"en", {"apple", "Banana", "cherry"}},
      {"de", {"Apfel", "Äpfel", "Birne"}},
      // ñ is a letter of its own after n (in the root order, an n with a tilde).
      {"es", {"nube", "ñandú", "oso"}},
      {"fr", {"abricot", "ébène", "fable"}},
      {"it", {"casa", "città", "cosa"}},
      // Kanji in the order of JIS X 0208 (in the root order, by code point: 一 first).
      {"ja", {"亜", "一"}},
      {"pt_BR", {"ação", "acre", "bola"}},
      // Cyrillic before Latin (in the root order, after it).
      {"ru", {"яблоко", "apple"}},
      // By pinyin: a before zhong (in the root order, by code point: 中 first).
      {"zh_Hans", {"阿", "中"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QCollator collator{QLocale(QString::fromLatin1(c.locale))};
    for (size_t i = 0; i + 1 < c.sorted.size(); ++i) {
      EXPECT_LT(
          collator.compare(QString::fromUtf8(c.sorted[i]), QString::fromUtf8(c.sorted[i + 1])), 0)
          << c.sorted[i] << " before " << c.sorted[i + 1];
    }
  }
}

}  // namespace
