/*
 * Checks the way from a string number to shown text: the number becomes a decimal key, the key is
 * looked up in the main bundle's tables and then in the built-in English one, and the result lands
 * in a CStringBuffer as Mac OS Roman bytes or in a CFStringHolder as a system string. The first
 * tests use the two containers without a bundle. The Localised tests put a temporary bundle in
 * place before their lookups, and some rewrite its tables or change the locale variables.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/bundle/MainBundle.h"
#include "strings/CFStringHolder.h"
#include "strings/CStringBuffer.h"
#include "strings/Localized.h"
#include "strings/SystemStrings.h"
#include "support/TestEnv.h"

using testenv::ScopedEnv;

namespace {

// Null becomes a visible marker, so a failed call shows up as a mismatch and is not dereferenced.
std::u16string Units(const CFStringRef& s) { return s ? s->Units() : u"<null>"; }

// A temporary bundle whose English strings table is the given text, made the main bundle.
class Localised : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTable(
        "\"1000\" = \"Continue\";\n"
        "\"2015\" = \"2015\";\n"
        "\"2007\" = \"\\U65E5\\U672C\";\n"
        "\"2008\" = \"Caf\xC3\xA9 \xE2\x82\xAC\";\n");
  }
  // Runs before the members are destroyed, so the main bundle path is reset while dir_ still
  // exists.
  void TearDown() override { platform::bundle::SetMainBundlePath(""); }
  // Replaces the whole English table, so keys from SetUp are gone afterwards unless the new text
  // repeats them.
  void UseTable(const std::string& text) {
    testenv::WriteFile(app_ + "/Contents/Resources/English.lproj/Localizable.strings", text);
    platform::bundle::SetMainBundlePath(app_);
  }

  // Must stay above app_, whose initializer uses it; members are built in order of declaration.
  testenv::TempDir dir_;
  std::string app_ = dir_ / "Test.app";
  // These four keep the language settings of the machine from choosing the table. A test that
  // wants a language overrides them again in its own scope.
  ScopedEnv language_{"LANGUAGE", std::nullopt};
  ScopedEnv all_{"LC_ALL", std::nullopt};
  ScopedEnv messages_{"LC_MESSAGES", std::nullopt};
  ScopedEnv lang_{"LANG", std::nullopt};
};

}  // namespace

TEST(SystemStrings, DefaultEncodingAndConversions) {
  EXPECT_EQ(GetDefaultTextEncoding(), kCFStringEncodingMacRoman);
  EXPECT_EQ(CreateCFString(nullptr), nullptr);
  EXPECT_EQ(Units(CreateCFString("Caf\x8E \xDB")), u"Caf\u00E9 \u20AC");
  EXPECT_EQ(Units(CreateCFString("")), u"");
  for (int n : {0, 7, 2015, -12}) {
    EXPECT_EQ(CFStringHolder(CreateStringNumberKey(n)).ToString(), std::to_string(n));
  }
}

TEST(CStringBuffer, ReserveAssignAndNumbers) {
  CStringBuffer b;
  EXPECT_STREQ(b.Text(), "");
  EXPECT_EQ(b.Capacity(), 1u);
  ASSERT_TRUE(b.Assign("hello"));
  EXPECT_EQ(b.Length(), 5u);
  // "hello" takes five characters and a terminator, so the capacity is already at least 6.
  b.Reserve(6);  // not above the capacity: the text stays
  EXPECT_STREQ(b.Text(), "hello");
  b.Reserve(100);  // larger: the old text is gone
  EXPECT_STREQ(b.Text(), "");
  EXPECT_EQ(b.Capacity(), 100u);
  ASSERT_TRUE(b.Assign("keep"));
  EXPECT_FALSE(b.Assign(nullptr));
  EXPECT_STREQ(b.Text(), "keep");
  // Source and destination overlap here: the text "keep" read from its second character has to
  // arrive as "eep".
  ASSERT_TRUE(b.Assign(b.Text() + 1));  // a tail of its own text
  EXPECT_STREQ(b.Text(), "eep");

  struct Case {
    const char* text;
    long value;
  } cases[] = {
      {"42abc", 42}, {"  -7", -7}, {"abc", 0}, {"", 0}, {"99999999999999999999", LONG_MAX}};
  // Parsing skips leading blanks, stops at the first character that is no digit, gives 0 when
  // there is no number and clamps at LONG_MAX on overflow.
  for (const auto& c : cases) {
    b.Assign(c.text);
    EXPECT_EQ(b.ToLong(), c.value) << c.text;
  }
}

TEST(CStringBuffer, AssignSystemString) {
  CStringBuffer b;
  b.Assign("old");
  EXPECT_FALSE(b.AssignCFString(nullptr));
  EXPECT_STREQ(b.Text(), "old");
  ASSERT_TRUE(b.AssignCFString(platform::text::MakeString(u"Caf\u00E9")));
  EXPECT_STREQ(b.Text(), "Caf\x8E");
  // Unlike null, which leaves the old text alone, a string that Mac OS Roman can't hold fails and
  // empties the buffer.
  EXPECT_FALSE(b.AssignCFString(platform::text::MakeString(u"\u65E5\u672C")));
  EXPECT_STREQ(b.Text(), "");
}

TEST(CFStringHolder, EmptyHolder) {
  CFStringHolder h;
  EXPECT_EQ(h.Length(), 0u);
  Str255 pascal;
  EXPECT_FALSE(h.GetPascalString(pascal));
  EXPECT_EQ(h.ToString(), "");
  EXPECT_EQ(h.CopyUTF16(), nullptr);
  // Left uninitialised, so the zero length checked below has to come from the failing call itself.
  HFSUniStr255 uni;
  EXPECT_FALSE(h.GetHFSUniStr255(&uni));
  EXPECT_EQ(uni.length, 0);
  EXPECT_FALSE(h.Assign(nullptr));
  EXPECT_EQ(h.Get(), nullptr);
  // The cast picks the C string constructor, which takes null and leaves the holder empty.
  EXPECT_EQ(CFStringHolder(static_cast<const char*>(nullptr)).Get(), nullptr);
}

TEST(CFStringHolder, Conversions) {
  CFStringHolder h("Caf\x8E");
  EXPECT_EQ(h.Length(), 4u);
  EXPECT_EQ(h.ToString(), "Caf\x8E");
  EXPECT_EQ(h.ToString(kCFStringEncodingUTF8), "Caf\xC3\xA9");
  Str255 pascal;
  ASSERT_TRUE(h.GetPascalString(pascal));
  EXPECT_EQ(pascal[0], 4);
  EXPECT_EQ(std::memcmp(pascal + 1, "Caf\x8E", 4), 0);
  // The caller owns the copy and frees it with delete[]. It ends in a zero unit, which the
  // comparison below relies on to find its end.
  std::unique_ptr<char16_t[]> units(h.CopyUTF16());
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(std::u16string(units.get()), u"Caf\u00E9");

  // Characters outside Mac OS Roman, and texts longer than a Pascal string.
  CFStringHolder japanese(platform::text::MakeString(u"\u65E5\u672C"));
  EXPECT_EQ(japanese.ToString(), "");
  EXPECT_EQ(japanese.ToString(kCFStringEncodingUTF8), "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_FALSE(japanese.GetPascalString(pascal));
  CFStringHolder longText(std::string(300, 'x').c_str());
  // A Pascal string keeps its length in one byte, so 255 characters fit and 300 are refused, not
  // cut.
  EXPECT_FALSE(longText.GetPascalString(pascal));
  EXPECT_TRUE(CFStringHolder(std::string(255, 'x').c_str()).GetPascalString(pascal));
  EXPECT_EQ(pascal[0], 255);

  HFSUniStr255 uni;
  // Here long text is cut instead: 300 units become 255, the last at index 254, and the call
  // succeeds. Empty text fails.
  ASSERT_TRUE(longText.GetHFSUniStr255(&uni));
  EXPECT_EQ(uni.length, 255);
  EXPECT_EQ(uni.unicode[254], u'x');
  EXPECT_FALSE(CFStringHolder("").GetHFSUniStr255(&uni));
  EXPECT_EQ(uni.length, 0);

  ASSERT_TRUE(h.Assign("new"));
  EXPECT_EQ(h.ToString(), "new");
  h.Release();
  EXPECT_EQ(h.Get(), nullptr);
}

TEST_F(Localised, MissingKeyGivesDigitsToTheBufferAndNothingToTheHolder) {
  CStringBuffer buffer;
  // The buffer reports success even for an unknown number, because it then holds the digits; the
  // holder reports failure and stays null.
  ASSERT_TRUE(buffer.LoadLocalized(2099));
  EXPECT_STREQ(buffer.Text(), "2099");
  CFStringHolder holder;
  EXPECT_FALSE(holder.LoadLocalized(2099));
  EXPECT_EQ(holder.Get(), nullptr);

  ASSERT_TRUE(buffer.LoadLocalized(1000));
  EXPECT_STREQ(buffer.Text(), "Continue");
  ASSERT_TRUE(holder.LoadLocalized(1000));
  EXPECT_EQ(holder.ToString(), "Continue");
  EXPECT_STREQ(CStringBuffer(1000).Text(), "Continue");
  EXPECT_EQ(CFStringHolder(1000).ToString(), "Continue");
  EXPECT_EQ(CFStringHolder(2099).Get(), nullptr);
}

TEST_F(Localised, TranslationEqualToItsKeyCountsAsMissing) {
  CFStringHolder holder;
  // The table does hold 2015, but its text equals the key, so the holder treats it as not found.
  EXPECT_FALSE(holder.LoadLocalized(2015));
  EXPECT_EQ(holder.Get(), nullptr);
  CStringBuffer buffer;
  ASSERT_TRUE(buffer.LoadLocalized(2015));
  EXPECT_STREQ(buffer.Text(), "2015");
}

TEST_F(Localised, TextOutsideMacRomanLoadsEmptyButSucceeds) {
  CStringBuffer buffer;
  buffer.Assign("before");
  // Loading succeeds although nothing could be converted, where AssignCFString returns false for
  // such text. The earlier "before" shows that the old text is really cleared.
  ASSERT_TRUE(buffer.LoadLocalized(2007));
  EXPECT_STREQ(buffer.Text(), "");
  ASSERT_TRUE(buffer.LoadLocalized(2008));
  EXPECT_STREQ(buffer.Text(), "Caf\x8E \xDB");
  CFStringHolder holder;
  ASSERT_TRUE(holder.LoadLocalized(2007));
  EXPECT_EQ(holder.Length(), 2u);
}

TEST_F(Localised, DamagedOrMissingTableFallsBackToTheBuiltInEnglish) {
  // The first table lacks its closing semicolon. Its entry is for 1000, while the checks ask for
  // numbers it doesn't hold.
  for (const char* table : {"\"1000\" = \"Continue\"", "\xFF\xFE\x00"}) {
    UseTable(table);
    CFStringRef key = CreateStringNumberKey(4242);
    EXPECT_EQ(Units(CopyLocalizedString(key, key)), u"4242") << table;
    CStringBuffer buffer;
    ASSERT_TRUE(buffer.LoadLocalized(4242));
    EXPECT_STREQ(buffer.Text(), "4242");
    ASSERT_TRUE(buffer.LoadLocalized(1002));
    EXPECT_STREQ(buffer.Text(), "Agree") << table;
  }
  std::filesystem::remove_all(app_ + "/Contents/Resources");
  // Set again after the folder is removed, so that the lookups below start from a bundle without
  // tables.
  platform::bundle::SetMainBundlePath(app_);
  CFStringRef key = CreateStringNumberKey(4242);
  CFStringRef fallback = CreateCFString("fallback");
  // With no table holding the key, the second argument comes back as the text; 2012 is still found
  // in the built-in table.
  EXPECT_EQ(Units(CopyLocalizedString(key, fallback)), u"fallback");
  EXPECT_EQ(Units(CopyStringNumberText(2012)), u"Quit");
}

// A key one table lacks comes from the next preferred language, then the development
// region, then the built-in English table; only a number none of them has shows digits.
TEST_F(Localised, EachKeyFallsBackOnItsOwn) {
  UseTable("\"1001\" = \"English 1001\";\n\"1000\" = \"English 1000\";\n");
  testenv::WriteFile(app_ + "/Contents/Resources/fr.lproj/Localizable.strings",
                     "\"1000\" = \"Fran\u00e7ais 1000\";\n\"2007\" = \"Continuer\";");
  testenv::WriteFile(app_ + "/Contents/Resources/de.lproj/Localizable.strings",
                     "\"2007\" = \"Weiter\";");
  struct Case {
    int number;
    std::u16string text;
  };
  ScopedEnv lang("LANG", "fr_FR.UTF-8");
  // LANGUAGE outranks LANG, and de_CH finds de.lproj. So 2007 is "Weiter" although French has it
  // too, 1000 falls to French, 1001 to English, 1003 to the built-in table, and 4242 ends as
  // digits.
  ScopedEnv language("LANGUAGE", "de_CH:fr");
  for (const Case& c :
       {Case{2007, u"Weiter"}, Case{1000, u"Fran\u00e7ais 1000"}, Case{1001, u"English 1001"},
        Case{1003, u"Disagree"}, Case{4242, u"4242"}}) {
    EXPECT_EQ(Units(CopyStringNumberText(c.number)), c.text) << c.number;
  }
  CFStringHolder holder;
  // Built-in text counts as found for the holder; bare digits don't.
  EXPECT_TRUE(holder.LoadLocalized(1003));
  EXPECT_FALSE(holder.LoadLocalized(4242));
}

TEST_F(Localised, PreferredLanguageChoosesTheTable) {
  testenv::WriteFile(app_ + "/Contents/Resources/fr.lproj/Localizable.strings",
                     "\"1000\" = \"Continuer\";");
  // The region is dropped to reach fr.lproj. English also has 1000, as "Continue", so the result
  // shows which table was used.
  ScopedEnv lang("LANG", "fr_BE.UTF-8");
  EXPECT_STREQ(CStringBuffer(1000).Text(), "Continuer");
}
