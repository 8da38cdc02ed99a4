/*
 * Checks how a bundle's resources are found: where the main bundle lies, which language folders a
 * locale stands for, and how Info.plist values and strings tables are read. The fixture builds a
 * bundle in a temporary folder, makes it the main one and unsets the four locale variables; its
 * tests then write files, set variables for a block and ask the lookups what they see. The main
 * bundle path is shared by the whole process, so the fixture clears it after each test. The parser
 * tests need no bundle and pass their text in directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bundle/InfoPlist.h"
#include "platform/bundle/Languages.h"
#include "platform/bundle/LocalizedStrings.h"
#include "platform/bundle/MainBundle.h"
#include "platform/bundle/StringsTable.h"
#include "support/TestEnv.h"

namespace pb = platform::bundle;
using testenv::ScopedEnv;
using testenv::WriteFile;

namespace {

std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
         "</dict></plist>\n";
}

// A temporary Name.app made the main bundle, with no language preference set.
class Bundle : public ::testing::Test {
 protected:
  void SetUp() override {
    // This Info.plist names no development region, so tests that keep it fall back to English.
    WriteFile(app_ + "/Contents/Info.plist", Plist("<key>CFBundleExecutable</key>"
                                                   "<string>Installer</string>"));
    std::filesystem::create_directories(app_ + "/Contents/Resources");
    pb::SetMainBundlePath(app_);
  }
  void TearDown() override { pb::SetMainBundlePath(""); }
  std::string Resource(const std::string& name) const {
    return app_ + "/Contents/Resources/" + name;
  }

  // Must be declared before app_, whose initialiser is built from it.
  testenv::TempDir dir_;
  std::string app_ = dir_ / "Test.app";
  // This and the three below hold their variables unset for the test. A ScopedEnv in an inner
  // block sets one on top, and the unset state is back when that block ends.
  ScopedEnv language_{"LANGUAGE", std::nullopt};
  ScopedEnv all_{"LC_ALL", std::nullopt};
  ScopedEnv messages_{"LC_MESSAGES", std::nullopt};
  ScopedEnv lang_{"LANG", std::nullopt};
};

// Turns a failed lookup into a marker text, so one comparison tells an absent key from a wrong or
// empty value.
std::u16string Lookup(const pb::StringsTable& table, const std::u16string& key) {
  std::u16string value;
  return table.Lookup(key, &value) ? value : u"<missing>";
}

}  // namespace

TEST(MainBundleLocation, FromTheExecutablesPlace) {
  // The executable's name, MacOS and Contents are stripped only when both folders are there. In
  // the third case MacOS has no Contents above it, so the executable's own folder is the answer.
  EXPECT_EQ(pb::BundleFolderOfExecutable("/x/Name.app/Contents/MacOS/Installer"), "/x/Name.app");
  EXPECT_EQ(pb::BundleFolderOfExecutable("/x/build/tests/platform_tests"), "/x/build/tests");
  EXPECT_EQ(pb::BundleFolderOfExecutable("/x/MacOS/tool"), "/x/MacOS");
  // The test program itself stands outside a bundle: its folder is the bundle.
  pb::SetMainBundlePath("");
  // With the path cleared, the location comes from the running executable; canonical resolves the
  // /proc link to the real file.
  EXPECT_EQ(pb::MainBundlePath(),
            std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// The lists are compared in order, since an earlier name is preferred. The encoding is dropped and
// the locale's own separator comes first: fr_CA.UTF-8 gives fr_CA before fr-CA, while pt-br gives
// pt-BR before pt_BR. Chinese gets a script from its region, or Hans when it has none, and @latin
// gives Latn while @euro adds nothing. An English name such as German leads back to de, and an
// unknown one stands alone.
TEST(Languages, FolderNamesOfALocale) {
  struct Case {
    const char* locale;
    std::vector<std::string> names;
  } cases[] = {
      {"fr_CA.UTF-8", {"fr_CA", "fr-CA", "fr", "French"}},
      {"en", {"en", "English"}},
      {"de_DE@euro", {"de_DE", "de-DE", "de", "German"}},
      {"pt_BR.UTF-8", {"pt_BR", "pt-BR", "pt", "Portuguese"}},
      {"pt-br", {"pt-BR", "pt_BR", "pt", "Portuguese"}},
      {"ja_JP.UTF-8", {"ja_JP", "ja-JP", "ja", "Japanese"}},
      {"zh_CN.UTF-8",
       {"zh_Hans_CN", "zh-Hans-CN", "zh_Hans", "zh-Hans", "zh_CN", "zh-CN", "zh", "Chinese"}},
      {"zh_TW",
       {"zh_Hant_TW", "zh-Hant-TW", "zh_Hant", "zh-Hant", "zh_TW", "zh-TW", "zh", "Chinese"}},
      {"zh-Hant", {"zh-Hant", "zh_Hant", "zh", "Chinese"}},
      {"zh", {"zh_Hans", "zh-Hans", "zh", "Chinese"}},
      {"sr_RS@latin", {"sr_Latn_RS", "sr-Latn-RS", "sr_Latn", "sr-Latn", "sr_RS", "sr-RS", "sr"}},
      {"es_419", {"es_419", "es-419", "es", "Spanish"}},
      {"German", {"German", "de"}},
      {"xx_YY", {"xx_YY", "xx-YY", "xx"}},
      {"Klingon", {"Klingon"}},
      {"C", {}},
      {"C.UTF-8", {}},
      {"POSIX", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pb::LanguageFolderNames(c.locale), c.names) << c.locale;
}

TEST_F(Bundle, PreferredLanguagesComeFromTheEnvironment) {
  using Names = std::vector<std::string>;
  // An empty optional means the variable is unset. LC_ALL goes before LC_MESSAGES and that before
  // LANG, with an empty text counting as unset, as the it_IT case shows. LANGUAGE goes ahead of
  // the locale's own names. In the last case its empty entries are skipped and de gives de and
  // German; de_DE.UTF-8 then adds only de_DE and de-DE, as the other two are already listed.
  struct Case {
    std::optional<std::string> all, messages, lang, language;
    Names folders;
  } cases[] = {
      {{}, {}, {}, {}, {}},
      {{}, {}, {}, "fr", {}},  // no locale is the C locale: LANGUAGE is not looked at
      {{}, {}, "de_DE.UTF-8", {}, {"de_DE", "de-DE", "de", "German"}},
      {{}, "fr_CA.UTF-8", "de_DE.UTF-8", {}, {"fr_CA", "fr-CA", "fr", "French"}},
      {"ja_JP.UTF-8", "fr_CA.UTF-8", "de_DE.UTF-8", {}, {"ja_JP", "ja-JP", "ja", "Japanese"}},
      {"", {}, "it_IT.UTF-8", {}, {"it_IT", "it-IT", "it", "Italian"}},
      {"C", {}, "de_DE.UTF-8", "fr", {}},
      {"POSIX", {}, {}, "fr", {}},
      {{}, {}, "C.UTF-8", "fr", {}},
      {{},
       {},
       "fr_FR.UTF-8",
       "pt_BR:en",
       {"pt_BR", "pt-BR", "pt", "Portuguese", "en", "English", "fr_FR", "fr-FR", "fr", "French"}},
      {{}, {}, "de_DE.UTF-8", "::de", {"de", "German", "de_DE", "de-DE"}},
  };
  for (const auto& c : cases) {
    // All four are set or unset in each round and restored at its end, so no case sees the values
    // of another.
    ScopedEnv all("LC_ALL", c.all);
    ScopedEnv messages("LC_MESSAGES", c.messages);
    ScopedEnv lang("LANG", c.lang);
    ScopedEnv language("LANGUAGE", c.language);
    EXPECT_EQ(pb::PreferredLanguageFolders(), c.folders)
        << c.all.value_or("-") << " " << c.messages.value_or("-") << " " << c.lang.value_or("-")
        << " " << c.language.value_or("-");
  }
}

TEST_F(Bundle, ResourcesAreFoundInOrder) {
  WriteFile(Resource("English.lproj/a.txt"), "english");
  WriteFile(Resource("fr.lproj/a.txt"), "fr");
  WriteFile(Resource("German.lproj/a.txt"), "german");
  WriteFile(Resource("English.lproj/only-english.txt"), "");
  std::filesystem::create_directories(Resource("English.lproj/sub.bundle"));

  std::string path;
  // Starts as true so that the check below proves the call wrote false.
  bool isFolder = true;
  ASSERT_TRUE(pb::FindResource("a.txt", &path, &isFolder));
  EXPECT_EQ(path, Resource("English.lproj/a.txt")) << "development region, English by default";
  EXPECT_FALSE(isFolder);
  {
    // There is no fr_CA or fr-CA folder, so the search goes on to fr.lproj.
    ScopedEnv lang("LANG", "fr_CA.UTF-8");
    ASSERT_TRUE(pb::FindResource("a.txt", &path, &isFolder));
    EXPECT_EQ(path, Resource("fr.lproj/a.txt"));
    // The French folder lacks this file: the fallback is made per file, not per language.
    ASSERT_TRUE(pb::FindResource("only-english.txt", &path, &isFolder));
    EXPECT_EQ(path, Resource("English.lproj/only-english.txt"));
  }
  {
    ScopedEnv lang("LANG", "de");
    ASSERT_TRUE(pb::FindResource("a.txt", &path, &isFolder));
    EXPECT_EQ(path, Resource("German.lproj/a.txt"));
  }
  // Folders named as desktops name languages today.
  WriteFile(Resource("zh-Hans.lproj/a.txt"), "zh");
  WriteFile(Resource("pt-BR.lproj/a.txt"), "pt");
  for (const auto& [locale, folder] :
       {std::pair{"zh_CN.UTF-8", "zh-Hans"}, std::pair{"pt_BR.UTF-8", "pt-BR"}}) {
    ScopedEnv lang("LANG", locale);
    ASSERT_TRUE(pb::FindResource("a.txt", &path, &isFolder));
    EXPECT_EQ(path, Resource(std::string(folder) + ".lproj/a.txt"));
    // Gives every match, the preferred language first and the development region last. The French
    // and German copies exist too but are left out, since neither language is asked for.
    EXPECT_EQ(pb::FindResources("a.txt"),
              (std::vector<std::string>{Resource(std::string(folder) + ".lproj/a.txt"),
                                        Resource("English.lproj/a.txt")}));
  }
  // A file directly in Resources goes before those in language folders, so the same name now gives
  // another path.
  WriteFile(Resource("a.txt"), "unlocalised");
  ASSERT_TRUE(pb::FindResource("a.txt", &path, &isFolder));
  EXPECT_EQ(path, Resource("a.txt"));
  ASSERT_TRUE(pb::FindResource("sub.bundle", &path, &isFolder));
  EXPECT_TRUE(isFolder);

  EXPECT_FALSE(pb::FindResource("missing.txt", &path, &isFolder));
  // The file really exists one level above Resources, so the relative names below fail because
  // they lead out of it and not because nothing is there.
  WriteFile(app_ + "/Contents/secret", "");
  for (const char* name : {"../secret", "/etc/passwd", "x/../../secret", ""}) {
    EXPECT_FALSE(pb::FindResource(name, &path, &isFolder)) << name;
  }
}

TEST_F(Bundle, DevelopmentRegionComesFromInfoPlist) {
  WriteFile(app_ + "/Contents/Info.plist",
            Plist("<key>CFBundleDevelopmentRegion</key><string>de</string>"));
  // SetUp made this bundle the main one with a different Info.plist; it is set again after the
  // rewrite so that the new values are the ones in force.
  pb::SetMainBundlePath(app_);
  WriteFile(Resource("German.lproj/a.txt"), "");
  WriteFile(Resource("English.lproj/a.txt"), "");
  std::string path;
  // Null is accepted for the folder flag when the caller does not need it. The region de reaches
  // German.lproj through the same alternative names as a locale.
  ASSERT_TRUE(pb::FindResource("a.txt", &path, nullptr));
  EXPECT_EQ(path, Resource("German.lproj/a.txt"));
  std::string region;
  ASSERT_TRUE(pb::GetInfoString("CFBundleDevelopmentRegion", &region));
  EXPECT_EQ(region, "de");
}

TEST(InfoPlist, ReadsStringValuesAndRejectsWhatIsNoPlist) {
  pb::InfoPlist plist;
  ASSERT_TRUE(
      plist.Parse(Plist("<key>A</key><string>x &amp; y</string>"
                        "<key>N</key><integer>3</integer>"
                        "<key>B</key><string></string>")));
  std::string value;
  ASSERT_TRUE(plist.GetString("A", &value));
  EXPECT_EQ(value, "x & y");
  // Only string values are given: an integer is refused rather than turned into text, while the
  // empty string below counts as found.
  EXPECT_FALSE(plist.GetString("N", &value));
  ASSERT_TRUE(plist.GetString("B", &value));
  EXPECT_EQ(value, "");
  // The same object is parsed again, so a failed parse must also drop the earlier value of A. The
  // last text is well-formed XML whose top value is an array, not a dictionary.
  for (const char* bad : {"", "<plist><dict><key>A</key>", "not xml", "<plist><array/></plist>"}) {
    EXPECT_FALSE(plist.Parse(bad)) << bad;
    EXPECT_FALSE(plist.GetString("A", &value));
  }
}

// A key without a value stands for itself, bare words need no quotes, and the last of two equal
// keys wins. \U takes hexadecimal digits, and \101 is octal for 65, the letter A. Without a byte
// order mark the bytes are read as UTF-8, so C3 A9 is found as U+00E9.
TEST(StringsTable, ClassicSyntax) {
  pb::StringsTable table;
  ASSERT_TRUE(
      table.Parse("/* A comment */\n"
                  "\"1000\" = \"Continue\";\n"
                  "// line comment\n"
                  "\"2001\"=\"Line\\nTab\\tQuote\\\" Backslash\\\\ Euro\\U20AC\";\n"
                  "bare = word.value;\n"
                  "\"self\";\n"
                  "\"caf\xC3\xA9\" = \"octal \\101\";\n"
                  "\"dup\" = \"first\"; \"dup\" = \"second\";"));
  EXPECT_EQ(Lookup(table, u"1000"), u"Continue");
  EXPECT_EQ(Lookup(table, u"2001"), u"Line\nTab\tQuote\" Backslash\\ Euro\u20AC");
  EXPECT_EQ(Lookup(table, u"bare"), u"word.value");
  EXPECT_EQ(Lookup(table, u"self"), u"self");
  EXPECT_EQ(Lookup(table, u"caf\u00E9"), u"octal A");
  EXPECT_EQ(Lookup(table, u"dup"), u"second");
  EXPECT_EQ(Lookup(table, u"absent"), u"<missing>");

  pb::StringsTable braced;
  ASSERT_TRUE(braced.Parse("{ \"a\" = \"b\"; }"));
  EXPECT_EQ(Lookup(braced, u"a"), u"b");
  pb::StringsTable empty;
  // A table with no entries is valid, unlike a damaged one, which also has size 0 but fails to
  // parse.
  ASSERT_TRUE(empty.Parse("  /* nothing */ "));
  EXPECT_EQ(empty.Size(), 0u);
}

TEST(StringsTable, EncodingsByByteOrderMark) {
  // Writes the byte order mark and then each unit in that order: U+65E5 becomes E5 65 in little
  // endian and 65 E5 in big endian.
  auto utf16 = [](bool little, const std::u16string& text) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      bytes += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return bytes;
  };
  const std::u16string text = u"\"k\" = \"\u65E5\u672C\";";
  for (const std::string& bytes :
       {utf16(true, text), utf16(false, text),
        std::string("\xEF\xBB\xBF\"k\" = \"\xE6\x97\xA5\xE6\x9C\xAC\";")}) {
    pb::StringsTable table;
    ASSERT_TRUE(table.Parse(bytes));
    EXPECT_EQ(Lookup(table, u"k"), u"\u65E5\u672C");
  }
}

// Parsing is all or nothing: in the junk case the first entry is complete, yet the table ends up
// empty.
TEST(StringsTable, DamagedTablesHoldNothing) {
  for (const std::string& bad : {
           std::string("\"a\" = \"b\""),          // no ';'
           std::string("\"a\" = \"b"),            // string never ends
           std::string("\"a\" \"b\";"),           // no '='
           std::string("/* never closed"),        // comment never ends
           std::string("\"a\" = \"b\"; junk ="),  // trailing half entry
           std::string("\"a\" = \"\\U\";"),       // \U without digits
           std::string("\"a\" = \"\xFF\";"),      // not UTF-8
           std::string("\xFF\xFE\x22"),           // odd UTF-16
           std::string("{ \"a\" = \"b\";"),       // brace never closed
           std::string("\"a\" = \"b\"; }"),       // brace never opened
       }) {
    pb::StringsTable table;
    EXPECT_FALSE(table.Parse(bad)) << bad;
    EXPECT_EQ(table.Size(), 0u) << bad;
  }
}

TEST_F(Bundle, LocalizedStringsAreReadOnceUntilForgotten) {
  WriteFile(Resource("English.lproj/Localizable.strings"), "\"1000\" = \"Continue\";");
  WriteFile(Resource("fr.lproj/Localizable.strings"), "\"1000\" = \"Continuer\";");
  std::u16string value;
  ASSERT_TRUE(pb::LookupLocalizedString("Localizable", u"1000", &value));
  EXPECT_EQ(value, u"Continue");
  EXPECT_FALSE(pb::LookupLocalizedString("Localizable", u"9999", &value));
  EXPECT_FALSE(pb::LookupLocalizedString("Missing", u"1000", &value));
  {
    // A change of language is seen at once, without forgetting what was cached for English.
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    ASSERT_TRUE(pb::LookupLocalizedString("Localizable", u"1000", &value));
    EXPECT_EQ(value, u"Continuer");
  }
  WriteFile(Resource("English.lproj/Localizable.strings"), "\"1000\" = \"Go on\";");
  // The file has changed but the table read earlier still answers, until the cache is forgotten.
  ASSERT_TRUE(pb::LookupLocalizedString("Localizable", u"1000", &value));
  EXPECT_EQ(value, u"Continue");
  pb::ForgetCachedStrings();
  ASSERT_TRUE(pb::LookupLocalizedString("Localizable", u"1000", &value));
  EXPECT_EQ(value, u"Go on");

  // The closing semicolon is missing, so the whole table is refused. Once the cache is forgotten,
  // the lookup fails instead of giving the earlier text.
  WriteFile(Resource("English.lproj/Localizable.strings"), "\"1000\" = broken");
  pb::ForgetCachedStrings();
  EXPECT_FALSE(pb::LookupLocalizedString("Localizable", u"1000", &value));
}

TEST_F(Bundle, BundleWithoutContentsKeepsResourcesAtItsTop) {
  std::string flat = dir_ / "flat";
  WriteFile(flat + "/English.lproj/x.txt", "");
  // The trailing slash is dropped from the stored path. With no Contents folder, the bundle's top
  // serves as its resources folder, and language folders are searched there in the same way.
  pb::SetMainBundlePath(flat + "/");
  EXPECT_EQ(pb::MainBundlePath(), flat);
  EXPECT_EQ(pb::ResourcesPath(), flat);
  std::string path;
  ASSERT_TRUE(pb::FindResource("x.txt", &path, nullptr));
  EXPECT_EQ(path, flat + "/English.lproj/x.txt");
}
