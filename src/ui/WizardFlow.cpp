/*
 * Keeps the wizard's position in the list of pages a package selects and answers from it what the
 * buttons and a quit request may do. The constructor fixes the list; after that only Advance, Back
 * and End change the state, and the other methods derive their answers from it. What sets one page
 * apart from another lies in the flags MakePage gives it, so the rules test those flags.
 */
#include "ui/WizardFlow.h"

#include <algorithm>

#include "package/PageSteps.h"

namespace {

WizardPage MakePage(int code, int heading) {
  WizardPage page;
  page.code = code;
  page.heading = heading;
  page.textFile = PageTextFile(code);
  page.asksAgreement = code == kPageLicense;
  page.installs = code == kPageInstall;
  page.finishes = code == kPageFinish;
  if (page.finishes) {
    page.continueTitle = flow_text::kClose;
    page.message = flow_text::kFinished;
  }
  return page;
}

// Page() indexes this table by code - 1, so the entries must stay in the order of the page codes.
const WizardPage kPages[] = {
    MakePage(kPageReadMe, 2001),   MakePage(kPageLicense, 2002), MakePage(kPageMessage1, 2003),
    MakePage(kPageMessage2, 2004), MakePage(kPageInstall, 2005), MakePage(kPageFinish, 2006),
};

const WizardPage kNoPage{};

}  // namespace

WizardFlow::WizardFlow(int steps) : pages_(PagesFor(steps)) {}

std::vector<int> WizardFlow::PagesFor(int steps) {
  std::vector<int> pages;
  for (const WizardPageEntry& page : WizardPages()) {
    if (steps & page.step) pages.push_back(page.code);
  }
  // Keeps the list from ever being empty, so a new flow always has a current page.
  if (pages.empty()) pages.push_back(kPageFinish);
  return pages;
}

const WizardPage& WizardFlow::Page(int code) {
  if (code < kPageReadMe || code > kPageFinish) return kNoPage;
  return kPages[code - 1];
}

FlowText WizardFlow::FinishMessage(int failedNodes) {
  if (failedNodes <= 0) return Page(kPageFinish).message;
  return failedNodes == 1 ? flow_text::kOneFailed : flow_text::kSomeFailed;
}

int WizardFlow::Current() const {
  // Past the end this gives 0, for which Page() returns the blank page with no flags set.
  if (position_ < 0 || position_ >= static_cast<int>(pages_.size())) return 0;
  return pages_[position_];
}

bool WizardFlow::Has(int code) const {
  return std::find(pages_.begin(), pages_.end(), code) != pages_.end();
}

bool WizardFlow::BackActive() const {
  const int n = static_cast<int>(pages_.size());
  // With all six pages, Go Back works at positions 1 to 3; with one or two pages it never does.
  return position_ > 0 && position_ < n - 2;
}

bool WizardFlow::ContinueActive() const {
  // The position is tested as well because the blank page past the end does not install and would
  // otherwise leave Continue active.
  return position_ < static_cast<int>(pages_.size()) && !Page(Current()).installs;
}

WizardFlow::ContinueStep WizardFlow::OnContinue() const {
  const WizardPage& page = Page(Current());
  if (page.asksAgreement) return ContinueStep::kAskAgreement;
  if (page.finishes) return ContinueStep::kEnd;
  return ContinueStep::kAdvance;
}

bool WizardFlow::ContinueInstalls() const {
  const int next = position_ + 1;
  return next < static_cast<int>(pages_.size()) && Page(pages_[next]).installs;
}

bool WizardFlow::Advance() {
  // May step one past the last page, where Current() is 0.
  ++position_;
  return position_ < static_cast<int>(pages_.size());
}

void WizardFlow::Back() {
  if (position_ > 0) --position_;
}

WizardFlow::QuitStep WizardFlow::OnQuit() const {
  // Tested before ended_, so a quit request on the installation page is refused even after End().
  if (Page(Current()).installs) return QuitStep::kRefused;
  if (ended_ || Page(Current()).finishes) return QuitStep::kEndNow;
  return QuitStep::kAsk;
}
