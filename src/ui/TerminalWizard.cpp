/*
 * Plays the wizard on a text terminal, one key press at a time. Run shows the splash, turns away a
 * system that is too old and hands over to RunPages, which draws the page flow_ points at and
 * turns keys into steps of that flow until it has ended. Questions are loops around Prompt, which
 * shows one line of hints and returns a key; Prompt also sets linesShown_ back to 0, the count by
 * which the pager knows that the screen is full. RunInstallationOnly is the path without
 * questions: check, install, report.
 */
#include "ui/TerminalWizard.h"

#include <algorithm>
#include <array>

#include "install/InstallCheck.h"
#include "package/InstalledPackages.h"
#include "package/InstallerPackage.h"
#include "platform/bundle/MainBundle.h"
#include "platform/system/Elevation.h"
#include "platform/system/SystemVersion.h"
#include "platform/term/LocaleText.h"
#include "platform/text/TextEncoding.h"
#include "ui/CheckBeforeInstall.h"
#include "ui/FlowTextLookup.h"
#include "ui/ProgressLine.h"
#include "ui/ResourceText.h"
#include "ui/TerminalText.h"
#include "ui/TerminalTexts.h"

using platform::term::Key;

namespace {

// The alerts' messages are cut to what a 256-byte buffer holds, as in the windows.
constexpr size_t kErrorBufferSize = 256;

// One button as the prompt names it: its title and the key that presses it.
std::u16string Button(std::u16string_view title, std::u16string_view key) {
  return std::u16string(title) + u" [" + std::u16string(key) + u"]";
}
std::u16string Button(const FlowText& title, std::u16string_view key) {
  return Button(LookupFlowText(title), key);
}

std::u16string ReturnKey() { return LookupFlowText(terminal_text::kReturnKey); }

// letter has to be a lower-case ASCII letter: the capital is reckoned from it, so 'q' matches Q as
// well.
bool IsKey(const Key& key, char letter) {
  return key.kind == Key::Kind::kCharacter &&
         (key.character == static_cast<char32_t>(letter) ||
          key.character == static_cast<char32_t>(letter - 'a' + 'A'));
}

// The title line of the splash: the bundle's name as its Info.plist gives it, or else
// the name of its folder.
std::u16string SplashTitle() {
  std::string name;
  if (!platform::bundle::GetInfoString("CFBundleName", &name) || name.empty()) {
    const std::string path = platform::bundle::MainBundlePath();
    // Without a slash find_last_of gives npos, and npos + 1 wraps round to 0, so the whole path
    // serves as the name.
    name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) {
      name.resize(name.size() - 4);
    }
  }
  std::u16string title;
  if (!platform::text::DecodeUtf8(name, &title)) title.clear();
  return title;
}

}  // namespace

std::u16string TerminalWizard::FinishText(const InstallerPackage& package, bool installed) {
  const int failed = installed ? package.FailedNodes() : 0;
  const std::array<MessageArgument, 1> args{failed};
  return FormatFlowText(WizardFlow::FinishMessage(failed), args);
}

TerminalWizard::TerminalWizard(InstallerPackage& package, platform::term::Terminal& terminal)
    : package_(package), terminal_(terminal), flow_(package.settings.steps) {}

TerminalWizard::~TerminalWizard() = default;

// Returns 0 when the pages were not reached, because the splash was quit or the system is too old,
// and 1 once RunPages has run, even if the user quit there; the installation's own result is in
// installSucceeded.
int TerminalWizard::Run() {
  installSucceeded = false;
  if (!RunSplash()) return 0;
  SInt32 version = 0;
  platform::system::GetSystemVersion(&version);
  if (!WizardFlow::SystemSupported(version)) {
    ShowOldSystemAlert(terminal_);
    return 0;
  }
  RunPages();
  return 1;
}

namespace {

// An alert as lines: its title in bold, its message under it.
void SayAlert(platform::term::Terminal& terminal, const std::u16string& title,
              const std::u16string& message) {
  terminal.Control("\x1b[1m");
  terminal.Write(title);
  terminal.Control("\x1b[0m");
  terminal.Write(u"\n" + message + u"\n");
}

}  // namespace

void TerminalWizard::ShowOldSystemAlert(platform::term::Terminal& terminal) {
  const std::array<MessageArgument, 1> args{WizardFlow::kOldestSystemShown};
  SayAlert(terminal, LookupFlowText(flow_text::kOldSystemTitle),
           FormatFlowText(flow_text::kOldSystemMessage, args, kErrorBufferSize));
}

void TerminalWizard::SayDamaged(platform::term::Terminal& terminal) {
  SayAlert(terminal, LookupFlowText(flow_text::kDamagedTitle),
           LookupFlowText(flow_text::kDamagedMessage));
}

bool TerminalWizard::RunSplash() {
  const std::u16string title = SplashTitle();
  if (!title.empty()) {
    Say(title, true);
    Say(u"");
  }
  const std::u16string hints =
      Button(flow_text::kSplashQuit, u"q") + u"   " + Button(flow_text::kContinue, ReturnKey());
  for (;;) {
    const Key key = Prompt(hints);
    if (key.kind == Key::Kind::kReturn) return true;
    // End of input has to count as Quit: with input closed no other key can come, and the loop
    // would not end.
    if (IsKey(key, 'q') || key.kind == Key::Kind::kEscape || key.kind == Key::Kind::kInterrupt ||
        key.kind == Key::Kind::kEndOfInput) {
      return false;
    }
  }
}

// Each pass draws the current page if show is set, then reads one key. A key that moves nothing
// clears show, so the next pass puts up the hints alone; a pass left by continue keeps show true,
// so the page the flow has moved to is drawn.
void TerminalWizard::RunPages() {
  bool show = true;
  while (!flow_.Ended()) {
    const WizardPage& page = WizardFlow::Page(flow_.Current());
    if (show) {
      if (page.installs) {
        const CheckOutcome outcome = CheckBeforeInstalling();
        if (outcome == CheckOutcome::kGoBack && flow_.Position() > 0) {
          // Back on the page before; out when the installation was the first.
          flow_.Back();
          continue;
        }
        if (outcome != CheckOutcome::kPassed) {
          // Reached by kQuit, by kElevated, whose rerun under sudo is already over, and by kGoBack
          // on the first page.
          flow_.End();
          continue;
        }
      }
      // False means that the pager was quit and has ended the flow, so the loop's own test stops
      // the run.
      if (!ShowPage(page)) continue;
      if (page.installs) {
        if (!ConfirmOverInstalled()) {
          flow_.End();
          continue;
        }
        RunInstallation();
        if (!flow_.Advance()) flow_.End();
        continue;
      }
    }
    show = true;
    const Key key = Prompt(PageHints());
    if (key.kind == Key::Kind::kReturn && flow_.ContinueActive()) {
      switch (flow_.OnContinue()) {
        case WizardFlow::ContinueStep::kAskAgreement:
          switch (AskAgreement()) {
            case Agreement::kAgreed:
              if (!flow_.Advance()) flow_.End();
              break;
            case Agreement::kDisagreed:
              // Back on the license page: its text is shown again.
              break;
            case Agreement::kQuit:
              // AskAgreement has already had the quit confirmed, so the flow is ended here without
              // going through Quit, which could ask again.
              flow_.End();
              break;
          }
          break;
        case WizardFlow::ContinueStep::kEnd:
          flow_.End();
          break;
        case WizardFlow::ContinueStep::kAdvance:
          if (!flow_.Advance()) flow_.End();
          break;
      }
    } else if (IsKey(key, 'o') && page.finishes && !finish_.openTitle.empty()) {
      // Opened once the run has ended, as Close would end it.
      package_.openChosen = true;
      flow_.End();
    } else if (IsKey(key, 'b') && flow_.BackActive()) {
      flow_.Back();
    } else if (IsKey(key, 'q') || key.kind == Key::Kind::kInterrupt ||
               key.kind == Key::Kind::kEndOfInput) {
      Quit();
      show = false;
    } else {
      show = false;
    }
  }
}

void TerminalWizard::Quit() {
  switch (flow_.OnQuit()) {
    case WizardFlow::QuitStep::kRefused:
      break;
    case WizardFlow::QuitStep::kEndNow:
      flow_.End();
      break;
    case WizardFlow::QuitStep::kAsk:
      if (ConfirmQuit()) flow_.End();
      break;
  }
}

// Names Back, the open button and Return under the conditions RunPages tests for their keys, so
// the two have to change together. On a finishing page q is not named, though RunPages still takes
// it.
std::u16string TerminalWizard::PageHints() const {
  const WizardPage& page = WizardFlow::Page(flow_.Current());
  std::u16string hints;
  if (flow_.BackActive()) hints += Button(flow_text::kBack, u"b") + u"   ";
  if (page.finishes && !finish_.openTitle.empty())
    hints += Button(finish_.openTitle, u"o") + u"   ";
  if (flow_.ContinueActive()) hints += Button(page.continueTitle, ReturnKey()) + u"   ";
  if (!page.finishes) hints += Button(terminal_text::kQuitKey, u"q");
  while (!hints.empty() && hints.back() == u' ') hints.pop_back();
  return hints;
}

bool TerminalWizard::ShowPage(const WizardPage& page) {
  Say(u"");
  if (page.heading != 0) {
    Say(LookupFlowText(FlowText{page.heading, nullptr}), true);
    Say(u"");
  }
  if (page.textFile != nullptr && !ShowTextFile(page.textFile)) return false;
  if (page.finishes) {
    Say(FinishText(package_, installSucceeded));
    // Has to be filled before this page's first prompt: PageHints and RunPages both look at
    // openTitle to decide whether o does anything.
    finish_ = FinishPage::Of(package_, installSucceeded);
    for (const std::u16string& line : {finish_.folderLine, finish_.pathLine, finish_.receiptLine}) {
      if (!line.empty()) Say(line);
    }
  } else if (page.message.number != 0) {
    Say(LookupFlowText(page.message));
  }
  if (flow_.ContinueInstalls()) {
    InstallCheck check;
    // Run for its space figures; its verdict is left aside here, since CheckBeforeInstalling runs
    // a check of its own when the installing page comes up.
    check.Run(package_.Items());
    const std::u16string space = SpaceLines(check);
    if (!space.empty()) {
      Say(u"");
      Say(space);
    }
  }
  return true;
}

TerminalWizard::CheckOutcome TerminalWizard::CheckBeforeInstalling() {
  InstallCheck check;
  if (check.Run(package_.Items())) return CheckOutcome::kPassed;
  Say(u"");
  Say(LookupFlowText(flow_text::kCannotInstallTitle), true);
  Say(ProblemLines(check));
  namespace sys = platform::system;
  // Sudo is offered when missing rights are the sole problem, the caller has supplied rerunArgs
  // and sudo is there; if one of these fails, the wizard goes back after showing the problems.
  if (!check.OnlyRightsMissing() || rerunArgs.empty() || !sys::HasElevator(sys::Elevator::kSudo)) {
    return CheckOutcome::kGoBack;
  }
  Say(u"");
  Say(LookupFlowText(terminal_text::kAskForRights));
  const std::u16string hints = Button(terminal_text::kUseSudo, u"s") + u"   " +
                               Button(flow_text::kBack, u"b") + u"   " +
                               Button(terminal_text::kQuitKey, u"q");
  for (;;) {
    const Key key = Prompt(hints);
    if (IsKey(key, 's')) {
      // The terminal is lent out around the child, which may ask for a password there, and taken
      // back before the wizard goes on. The child's result stays in elevatedStatus.
      terminal_.Lend(true);
      elevatedStatus = sys::RunElevated(sys::Elevator::kSudo, rerunArgs);
      terminal_.Lend(false);
      return CheckOutcome::kElevated;
    }
    if (IsKey(key, 'b') || key.kind == Key::Kind::kEscape) return CheckOutcome::kGoBack;
    if (IsKey(key, 'q') || key.kind == Key::Kind::kInterrupt ||
        key.kind == Key::Kind::kEndOfInput) {
      return CheckOutcome::kQuit;
    }
  }
}

// Returns 0 when the check stops the installation and 1 when it was attempted; whether it worked
// is in installSucceeded. A newer installed version is not asked about, as RunPages is what calls
// ConfirmOverInstalled.
int TerminalWizard::RunInstallationOnly() {
  installSucceeded = false;
  InstallCheck check;
  if (!check.Run(package_.Items())) {
    Say(LookupFlowText(flow_text::kCannotInstallTitle), true);
    Say(ProblemLines(check));
    return 0;
  }
  Say(LookupFlowText(FlowText{WizardFlow::Page(kPageInstall).heading, nullptr}), true);
  RunInstallation();
  if (flow_.Has(kPageFinish)) Say(FinishText(package_, installSucceeded));
  return 1;
}

// Counts on from the lines put out since the last prompt, so the page's heading is part of the
// first screenful: with 24 rows the pager comes up after 23 lines in all. Output that is not a
// terminal is not paged.
bool TerminalWizard::ShowTextFile(const char* name) {
  const std::u16string text = ReadResourceCharacters(name);
  if (text.empty()) return true;
  const std::vector<std::u16string> paragraphs = SplitLines(text);
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    for (const std::u16string& line : WrapParagraph(paragraphs[i], terminal_.Columns())) {
      // A screenful leaves the last row to the pager's prompt, and holds one line at
      // least however small the terminal is.
      if (terminal_.OutputIsTerminal() && linesShown_ >= std::max(terminal_.Rows() - 1, 1)) {
        // The percentage goes by paragraphs, not wrapped lines: held at index 30 of 120 it says
        // 25. i stays below the size, so 100 is not reached.
        if (!More(static_cast<int>(i * 100 / paragraphs.size()))) return false;
      }
      terminal_.Write(line + u"\n");
      ++linesShown_;
    }
  }
  return true;
}

bool TerminalWizard::More(int percent) {
  const std::array<MessageArgument, 1> args{percent};
  const std::u16string prompt = FormatFlowText(terminal_text::kMore, args, 256);
  for (;;) {
    const Key key = Prompt(prompt, true);
    if (key.kind == Key::Kind::kReturn || key.kind == Key::Kind::kSpace) return true;
    if (IsKey(key, 'q') || key.kind == Key::Kind::kInterrupt ||
        key.kind == Key::Kind::kEndOfInput) {
      // A declined quit falls back into the loop and brings the pager's prompt up again; the text
      // goes on with Return or Space alone.
      if (ConfirmQuit()) {
        flow_.End();
        return false;
      }
    }
  }
}

void TerminalWizard::RunInstallation() {
  ProgressLine progress(terminal_, package_.CountNodes());
  // Points at a local object, so it is set back to null below before progress goes out of scope.
  progress_ = &progress;
  InstallContext context;
  context.SetProgress([this] { InstallProgress(); });
  // The installation cannot be quit: Ctrl-C typed meanwhile is a key no one reads, and
  // what was typed answers nothing after it. SIGINT from elsewhere stops the
  // installation after the object being written and ends the run, as in any other run.
  terminal_.HoldInterrupts(true);
  installSucceeded = package_.InstallAll(context);
  progress.Finish();
  progress_ = nullptr;
  terminal_.HoldInterrupts(false);
  terminal_.DiscardTypeAhead();
}

void TerminalWizard::InstallProgress() {
  if (progress_ != nullptr) progress_->Step();
}

TerminalWizard::Agreement TerminalWizard::AskAgreement() {
  Say(u"");
  Say(LookupFlowText(flow_text::kLicenseMessage));
  const std::u16string hints =
      Button(flow_text::kAgree, u"a") + u"   " + Button(flow_text::kDisagree, u"d");
  for (;;) {
    const Key key = Prompt(hints);
    // Agreement is typed, never a default: Return agrees to nothing here. Escape is
    // the sheet's cancel button, Disagree.
    if (IsKey(key, 'a')) return Agreement::kAgreed;
    if (IsKey(key, 'd') || key.kind == Key::Kind::kEscape) return Agreement::kDisagreed;
    if (IsKey(key, 'q') || key.kind == Key::Kind::kInterrupt ||
        key.kind == Key::Kind::kEndOfInput) {
      if (ConfirmQuit()) return Agreement::kQuit;
    }
  }
}

// With no version installed it passes silently, and other kinds except a downgrade pass after a
// notice. A downgrade needs y; on false RunPages ends the flow with no second question.
bool TerminalWizard::ConfirmOverInstalled() {
  const InstalledVersion installed = CompareWithInstalled();
  if (installed.kind == InstalledVersion::Kind::kNone) return true;
  Say(VersionNotice(installed));
  if (installed.kind != InstalledVersion::Kind::kDowngrade) return true;
  const std::u16string hints =
      Button(flow_text::kInstallOlder, u"y") + u"   " + Button(flow_text::kSplashQuit, u"q");
  for (;;) {
    const Key key = Prompt(hints);
    if (IsKey(key, 'y')) return true;
    if (IsKey(key, 'q') || key.kind == Key::Kind::kEscape || key.kind == Key::Kind::kInterrupt ||
        key.kind == Key::Kind::kEndOfInput) {
      return false;
    }
  }
}

// Return and q quit, and so does another Ctrl-C or the end of input, which keeps closed input from
// looping here for ever. Only c or Escape goes back; other keys ask again.
bool TerminalWizard::ConfirmQuit() {
  Say(u"");
  Say(LookupFlowText(flow_text::kQuitTitle), true);
  Say(LookupFlowText(flow_text::kQuitMessage));
  const std::u16string hints = Button(flow_text::kQuestionDefault, ReturnKey()) + u"   " +
                               Button(flow_text::kQuestionCancel, u"c");
  for (;;) {
    const Key key = Prompt(hints);
    if (key.kind == Key::Kind::kReturn || IsKey(key, 'q') || key.kind == Key::Kind::kInterrupt ||
        key.kind == Key::Kind::kEndOfInput) {
      return true;
    }
    if (IsKey(key, 'c') || key.kind == Key::Kind::kEscape) return false;
  }
}

Key TerminalWizard::Prompt(const std::u16string& hints, bool erase) {
  // One column is kept free, so 80 columns show at most 79 and the line does not run on to the
  // next row, where a carriage return could not reach its start. A width of 0 or less leaves the
  // hints uncut.
  const int columns = terminal_.Columns();
  // One line, so that erasing it erases all of it.
  const std::u16string shown = columns > 0 ? platform::term::FitToWidth(hints, columns - 1) : hints;
  terminal_.Control("\x1b[7m");
  terminal_.Write(shown);
  terminal_.Control("\x1b[0m");
  Key key = terminal_.ReadKey();
  while (key.kind == Key::Kind::kResize) {
    // Drawn again to fit the new width.
    if (terminal_.CanRedraw()) {
      terminal_.Write(std::string_view("\r"));
      terminal_.Control("\x1b[K\x1b[7m");
      terminal_.Write(platform::term::FitToWidth(hints, terminal_.Columns() - 1));
      terminal_.Control("\x1b[0m");
    }
    key = terminal_.ReadKey();
  }
  // The pager's prompt gives way to the text it holds back, where it can be erased; the
  // buttons stay on their line, as a record of the way through the pages.
  if (erase && terminal_.CanRedraw()) {
    terminal_.Write(std::string_view("\r"));
    terminal_.Control("\x1b[K");
  } else {
    terminal_.Write(std::string_view("\n"));
  }
  linesShown_ = 0;
  return key;
}

// Empty text gives one blank line, since SplitLines and WrapParagraph each return one empty line
// for it.
void TerminalWizard::Say(std::u16string_view text, bool bold) {
  for (const std::u16string& paragraph : SplitLines(text)) {
    for (const std::u16string& line : WrapParagraph(paragraph, terminal_.Columns())) {
      if (bold) terminal_.Control("\x1b[1m");
      terminal_.Write(line);
      if (bold) terminal_.Control("\x1b[0m");
      terminal_.Write(std::string_view("\n"));
      ++linesShown_;
    }
  }
}
