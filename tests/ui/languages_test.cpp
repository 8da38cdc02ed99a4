// The installer in the user's language, as a bundle made by mkinstaller carries it (all
// the shipped tables): under a table of locales, every control, the license sheet and
// the quit question show the texts of the language the desktop asks for, key by key,
// and every title fits its control. Screenshots in German and Japanese are written as
// test artifacts (build/artifacts/languages/).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WizardFixture.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/TestDriver.h"
#include "ui/LicenseDialog.h"
#include "ui/SplashWindow.h"

namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using platform::gui::AlertButton;
using testenv::ScopedEnv;
using uitest::ShippedText;
using uitest::TestWizard;
using uitest::Waiting;

constexpr OSType kAgree = FourCC("bLok");

struct Locale {
  const char* name;
  std::optional<std::string> all, lang, language;
  const char* folder;  // the shipped table whose texts must show
};

const Locale kLocales[] = {
    {"ja_JP", {}, "ja_JP.UTF-8", {}, "ja"},
    {"pt_BR", {}, "pt_BR.UTF-8", {}, "pt-BR"},
    {"zh_CN", {}, "zh_CN.UTF-8", {}, "zh-Hans"},
    {"de_DE", {}, "de_DE.UTF-8", {}, "de"},
    {"LC_ALL=C beats LANGUAGE", "C", {}, "fr", "English"},
    {"LANGUAGE first", {}, "fr_FR.UTF-8", "ru:fr", "ru"},
    {"es_ES", {}, "es_ES.UTF-8", {}, "es"},
    {"fr_FR", {}, "fr_FR.UTF-8", {}, "fr"},
    {"it_IT", {}, "it_IT.UTF-8", {}, "it"},
    {"a language nobody shipped", {}, "sv_SE.UTF-8", {}, "English"},
};

std::string ArtifactFolder() {
  fs::path dir = fs::path(TEST_BINARY_DIR) / "artifacts" / "languages";
  fs::create_directories(dir);
  return dir.string();
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The visible controls of one window: all inside the window, none on another, and their
// texts fit: buttons on one line within their width, static texts within their height at
// their width.
void ExpectFits(WindowRef window, const std::string& where) {
  Rect frame;
  ASSERT_EQ(gui::GetWindowBounds(window, &frame), noErr);
  std::vector<std::pair<Rect, std::string>> placed;
  for (ControlRef control : gui::GetWindowControls(window)) {
    if (!gui::IsControlVisible(control)) continue;
    Rect at;
    ASSERT_EQ(gui::GetControlBounds(control, &at), noErr);
    const std::string name = uitest::ControlText(control);
    EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= frame.right - frame.left &&
                at.bottom <= frame.bottom - frame.top)
        << where << ": " << name << " runs outside the window";
    for (const auto& [other, otherName] : placed) {
      EXPECT_FALSE(Overlap(at, other)) << where << ": " << name << " covers " << otherName;
    }
    placed.push_back({at, name});
    const OSType kind = gui::GetControlKind(control);
    if (kind != kControlKindPushButton && kind != kControlKindStaticText &&
        kind != kControlKindCheckBox) {
      continue;
    }
    Rect bounds, best;
    ASSERT_EQ(gui::GetControlBounds(control, &bounds), noErr);
    ASSERT_EQ(gui::GetBestControlRect(control, &best), noErr);
    const std::string text = uitest::ControlText(control);
    if (kind != kControlKindStaticText) {
      EXPECT_GE(bounds.right - bounds.left, best.right - best.left) << where << ": " << text;
    } else {
      EXPECT_GE(bounds.bottom - bounds.top, best.bottom - best.top) << where << ": " << text;
    }
    EXPECT_GE(bounds.left, 0) << where << ": " << text;
  }
}

// Three items that cannot be installed, for the longest outcome of the finish page, and
// an application with a desktop entry, for the folder it went into and the choice of
// opening it below that text.
std::string FullestFinishItems() {
  const std::string refused = "<install_file name=\"._sidecar\" />\n";
  return "<install_item location=\"application\" domain=\"current_user\">\n" + refused + refused +
         refused +
         "<install_folder name=\"Hello\" >\n<install_file name=\"hello\" mode=\"493\" />\n"
         "</install_folder>\n</install_item>\n"
         "<desktop_entry item=\"1\" resource=\"desktop/entry1.desktop\" "
         "name=\"org.example.Hello.desktop\" />\n";
}

class LanguagesTest : public uitest::WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // The shipped tables, as mkinstaller gives them to every bundle.
    for (const auto& entry : fs::directory_iterator(fs::path(TEST_SOURCE_DIR) / "resources")) {
      fs::copy(entry.path(), fs::path(bundle_.resources()) / entry.path().filename(),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    bundle_.WriteResource("desktop/entry1.desktop",
                          "[Desktop Entry]\nType=Application\nName=Hello\nExec=Hello/hello\n");
    platform::bundle::SetMainBundlePath(bundle_.app());
  }

  ScopedEnv all_{"LC_ALL", std::nullopt};
  ScopedEnv messages_{"LC_MESSAGES", std::nullopt};
  ScopedEnv lang_{"LANG", std::nullopt};
  ScopedEnv language_{"LANGUAGE", std::nullopt};
};

// What the windows showed, for one locale.
struct Shown {
  std::vector<std::string> wizardTexts;  // heading, Continue, Go Back on each page
  std::vector<std::string> sheetTexts;
  platform::gui::OpenAlertInfo question;
};

// Walks a full wizard (read-me to finish), reading its texts, answering the license sheet
// with Agree and the quit question with Cancel; screenshots go to shotPrefix when given.
void WalkWizard(TestWizard& wizard, const std::string& where, const std::string& shotPrefix,
                Shown* shown) {
  auto record = [&](const char* page) {
    shown->wizardTexts.push_back(uitest::ControlText(wizard.heading().GetControlRef()));
    shown->wizardTexts.push_back(uitest::ControlText(wizard.continueButton().GetControlRef()));
    shown->wizardTexts.push_back(uitest::ControlText(wizard.backButton().GetControlRef()));
    ExpectFits(wizard.GetWindowRef(), where + " " + page);
  };
  record("read-me");
  if (!shotPrefix.empty()) {
    EXPECT_TRUE(gui::RenderWindowToPng(wizard.GetWindowRef(), shotPrefix + "-readme.png"));
  }
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  record("license");

  // The sheet is found as the focused window of its width: longer texts make it taller.
  Waiting sheet([&]() {
    WindowRef window = gui::GetUserFocusWindow();
    Rect r;
    if (window == nullptr || window == wizard.GetWindowRef() ||
        gui::GetWindowBounds(window, &r) != noErr || r.right - r.left != 506 ||
        !gui::IsWindowVisible(window)) {
      return false;
    }
    for (OSType code : {FourCC("sMsg"), FourCC("sMs2"), FourCC("bLno"), kAgree}) {
      shown->sheetTexts.push_back(uitest::ControlText(uitest::FindControl(window, code)));
    }
    ExpectFits(window, where + " license sheet");
    if (!shotPrefix.empty()) {
      // The sheet drawn where it hangs: at the top of the wizard, centred.
      const std::string sheetShot = shotPrefix + "-sheet-only.png";
      gui::RenderWindowToPng(window, sheetShot);
      gui::RenderWindowToPng(wizard.GetWindowRef(), shotPrefix + "-license-sheet.png");
      QImage composed(QString::fromStdString(shotPrefix + "-license-sheet.png"));
      QImage alone(QString::fromStdString(sheetShot));
      QPainter painter(&composed);
      painter.fillRect(composed.rect(), QColor(0, 0, 0, 40));
      painter.drawImage((composed.width() - alone.width()) / 2, 0, alone);
      painter.end();
      composed.save(QString::fromStdString(shotPrefix + "-license-sheet.png"));
      fs::remove(sheetShot);
    }
    return gui::ClickControl(uitest::FindControl(window, kAgree));
  });
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  EXPECT_TRUE(sheet.done()) << where;
  record("first message");

  auto answer = uitest::AnswerNextAlert(AlertButton::kCancel, &shown->question);
  if (!shotPrefix.empty()) {
    Waiting shot([&]() {
      if (!gui::GetOpenAlert(nullptr)) return false;
      gui::RenderOpenAlertToPng(shotPrefix + "-quit-question.png");
      return true;
    });
    gui::PressQuitShortcut(wizard.GetWindowRef());
  } else {
    gui::PressQuitShortcut(wizard.GetWindowRef());
  }
  EXPECT_TRUE(answer->done()) << where;

  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  record("second message");
  // The page before the installation says the space it needs and the space there is.
  EXPECT_TRUE(gui::IsControlVisible(wizard.spaceLine().GetControlRef())) << where;
  if (!shotPrefix.empty()) {
    gui::RenderWindowToPng(wizard.GetWindowRef(), shotPrefix + "-before-install.png");
  }
  // The installation runs and moves on to the finish page by itself. From the second
  // language on the package is installed already, and the installation page says so
  // above its bar first.
  wizard.onProgress = [&](int) {
    if (wizard.progressCalls == 1) ExpectFits(wizard.GetWindowRef(), where + " installing");
  };
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  wizard.onProgress = nullptr;
  EXPECT_GE(wizard.progressCalls, 1) << where;
  record("finish");
  EXPECT_TRUE(gui::IsControlVisible(wizard.openBox().GetControlRef())) << where;
  if (!shotPrefix.empty()) {
    gui::RenderWindowToPng(wizard.GetWindowRef(), shotPrefix + "-finish.png");
  }
}

std::vector<std::string> ExpectedWizardTexts(const std::string& folder) {
  auto text = [&](int number) { return ShippedText(folder, number); };
  return {text(2001), text(2007), text(2008), text(2002), text(2007),
          text(2008), text(2003), text(2007), text(2008), text(2004),
          text(2007), text(2008), text(2006), text(2009), text(2008)};
}

TEST_F(LanguagesTest, WindowsSpeakTheDesktopsLanguage) {
  for (const Locale& locale : kLocales) {
    SCOPED_TRACE(locale.name);
    ScopedEnv all("LC_ALL", locale.all);
    ScopedEnv lang("LANG", locale.lang);
    ScopedEnv language("LANGUAGE", locale.language);
    const std::string folder = locale.folder;
    const bool shots = folder == "de" || folder == "ja";
    const std::string prefix = shots ? ArtifactFolder() + "/" + folder : std::string();

    LoadPackage(0x7E, FullestFinishItems());
    Shown shown;
    {
      TestWizard wizard(&package_);
      ASSERT_TRUE(wizard.Open());
      wizard.Show(true);
      WalkWizard(wizard, locale.name, prefix, &shown);
    }
    EXPECT_EQ(shown.wizardTexts, ExpectedWizardTexts(folder));
    EXPECT_EQ(shown.sheetTexts,
              (std::vector<std::string>{ShippedText(folder, 1000), ShippedText(folder, 1001),
                                        ShippedText(folder, 1003), ShippedText(folder, 1002)}));
    EXPECT_EQ(shown.question.title, ShippedText(folder, 1004));
    EXPECT_EQ(shown.question.message, ShippedText(folder, 1005));
    EXPECT_EQ(shown.question.buttons,
              (std::vector<std::string>{ShippedText(folder, 2012), ShippedText(folder, 2011)}));

    SplashWindow splash;
    Waiting look([&]() {
      if (!gui::IsWindowVisible(splash.GetWindowRef())) return false;
      EXPECT_EQ(uitest::ControlText(splash.ContinueButton().GetControlRef()),
                ShippedText(folder, 2007));
      EXPECT_EQ(uitest::ControlText(splash.QuitButton().GetControlRef()),
                ShippedText(folder, 2015));
      ExpectFits(splash.GetWindowRef(), std::string(locale.name) + " splash");
      if (shots) gui::RenderWindowToPng(splash.GetWindowRef(), prefix + "-splash.png");
      return gui::ClickControl(splash.QuitButton().GetControlRef());
    });
    EXPECT_EQ(splash.Run(), SplashWindow::kQuit);
  }
}

// The finish page at its fullest, in every language: the outcome of an installation
// that could not install three items, the receipt that could not be kept, the folder the
// application went into and the choice of opening it, all apart and inside the window.
TEST_F(LanguagesTest, TheFullestFinishPageFitsInEveryLanguage) {
  // A file where the receipts' folder would be keeps any receipt from being written.
  testenv::WriteFile(bundle_.env().home() + "/.local/share/installer", "in the way");
  for (const Locale& locale : kLocales) {
    SCOPED_TRACE(locale.name);
    ScopedEnv all("LC_ALL", locale.all);
    ScopedEnv lang("LANG", locale.lang);
    ScopedEnv language("LANGUAGE", locale.language);
    LoadPackage(0x60, FullestFinishItems());
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open());
    wizard.Show(true);
    gui::ProcessPendingEvents();
    ASSERT_TRUE(wizard.installSucceeded);
    ASSERT_FALSE(package_.ReceiptProblems().empty());
    EXPECT_TRUE(gui::IsControlVisible(wizard.openBox().GetControlRef()));
    ExpectFits(wizard.GetWindowRef(), std::string(locale.name) + " fullest finish");
    if (std::string_view(locale.folder) == "de") {
      gui::RenderWindowToPng(wizard.GetWindowRef(), ArtifactFolder() + "/de-fullest-finish.png");
    }
  }
}

// A translation that lacks some keys shows English for those alone.
TEST_F(LanguagesTest, MissingKeysComeFromTheDevelopmentRegion) {
  bundle_.WriteResource("fr.lproj/Localizable.strings",
                        "\"2001\" = \"Lisez-moi\";\n\"2007\" = \"Continuer\";\n");
  platform::bundle::SetMainBundlePath(bundle_.app());
  ScopedEnv lang("LANG", "fr_FR.UTF-8");
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  EXPECT_EQ(uitest::ControlText(wizard.heading().GetControlRef()), "Lisez-moi");
  EXPECT_EQ(uitest::ControlText(wizard.continueButton().GetControlRef()), "Continuer");
  EXPECT_EQ(uitest::ControlText(wizard.backButton().GetControlRef()), ShippedText("English", 2008));
  // Without any table of the bundle's, the built-in English still speaks.
  fs::remove_all(bundle_.resources() + "/English.lproj");
  platform::bundle::SetMainBundlePath(bundle_.app());
  TestWizard english(&package_);
  ASSERT_TRUE(english.Open());
  EXPECT_EQ(uitest::ControlText(english.backButton().GetControlRef()),
            ShippedText("English", 2008));
}

// Titles far longer than their designed places still fit: buttons grow (the right-hand
// pair keeps its right edge), headings wrap and push the text view down.
TEST_F(LanguagesTest, LongTextsGrowTheirControls) {
  auto strings = uitest::DefaultStrings();
  strings[2001] = std::string(30, 'W') + " " + std::string(30, 'W') + " " + std::string(30, 'W');
  strings[2007] = "Continue with a very long title";
  strings[2008] = "Go back to where you came from";
  bundle_.WriteStrings(strings);
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  ExpectFits(wizard.GetWindowRef(), "long texts");
  Rect cont, back, heading, text;
  gui::GetControlBounds(wizard.continueButton().GetControlRef(), &cont);
  gui::GetControlBounds(wizard.backButton().GetControlRef(), &back);
  gui::GetControlBounds(wizard.heading().GetControlRef(), &heading);
  gui::GetControlBounds(wizard.textView().GetControlRef(), &text);
  EXPECT_EQ(cont.right, 540);
  EXPECT_GT(cont.right - cont.left, 80);
  EXPECT_EQ(back.right, cont.left - 12);
  EXPECT_EQ(heading.top, 20);
  EXPECT_GT(heading.bottom, 36);
  EXPECT_GE(text.top, heading.bottom);
  EXPECT_EQ(text.bottom, 284);
  // Short titles keep the designed places.
  bundle_.WriteStrings(uitest::DefaultStrings());
  TestWizard plain(&package_);
  ASSERT_TRUE(plain.Open());
  gui::GetControlBounds(plain.continueButton().GetControlRef(), &cont);
  gui::GetControlBounds(plain.heading().GetControlRef(), &heading);
  gui::GetControlBounds(plain.textView().GetControlRef(), &text);
  EXPECT_EQ(cont.left, 460);
  EXPECT_LT(heading.bottom, 44);
  EXPECT_EQ(text.top, 44);
}

}  // namespace
