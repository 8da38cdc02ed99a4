// The wizard's rules as both faces follow them: the page list, the buttons per
// position, what Continue does and how quitting is met.
#include <gtest/gtest.h>

#include <vector>

#include "ui/WizardFlow.h"

namespace {

using Continue = WizardFlow::ContinueStep;
using Quit = WizardFlow::QuitStep;

TEST(WizardFlow, PagesComeFromSteps) {
  struct Case {
    int steps;
    std::vector<int> pages;
  };
  // Bit n of the steps asks for page n, with n from 1 to 6: 0x60 is 0x20 + 0x40 and gives pages 5
  // and 6. Bits 0 and 7 stand for no page and are ignored. A list left empty that way falls back
  // to page 6, which is otherwise not added by itself: 0x06 gives just 1 and 2.
  const Case cases[] = {
      {0x7E, {1, 2, 3, 4, 5, 6}},
      {0x7F, {1, 2, 3, 4, 5, 6}},
      {0x60, {5, 6}},
      {0x06, {1, 2}},
      {0x01, {6}},
      {0, {6}},
      {0x80 | 0x10, {4}},
  };
  for (const Case& c : cases) EXPECT_EQ(WizardFlow(c.steps).Pages(), c.pages) << c.steps;
}

TEST(WizardFlow, ButtonsAndQuittingAlongTheFullList) {
  struct Expected {
    int page;
    bool back;
    bool forward;
    Continue onContinue;
    Quit onQuit;
  };
  // Going back is off on the first page, and again from the installation on, so a user can't
  // return to pages before it.
  const Expected along[] = {
      {kPageReadMe, false, true, Continue::kAdvance, Quit::kAsk},
      {kPageLicense, true, true, Continue::kAskAgreement, Quit::kAsk},
      {kPageMessage1, true, true, Continue::kAdvance, Quit::kAsk},
      {kPageMessage2, true, true, Continue::kAdvance, Quit::kAsk},
      {kPageInstall, false, false, Continue::kAdvance, Quit::kRefused},
      {kPageFinish, false, true, Continue::kEnd, Quit::kEndNow},
  };
  WizardFlow flow(0x7E);
  for (size_t i = 0; i < std::size(along); ++i) {
    const Expected& e = along[i];
    // The checks come before Advance in each round, as Advance moves the flow to the next page.
    ASSERT_EQ(flow.Current(), e.page);
    EXPECT_EQ(flow.BackActive(), e.back) << e.page;
    EXPECT_EQ(flow.ContinueActive(), e.forward) << e.page;
    EXPECT_EQ(flow.OnContinue(), e.onContinue) << e.page;
    EXPECT_EQ(flow.OnQuit(), e.onQuit) << e.page;
    // Advance is true while a further page follows. On the last page it returns false but still
    // leaves that page, which is why Current is 0 after the loop.
    EXPECT_EQ(flow.Advance(), i + 1 < std::size(along));
  }
  EXPECT_EQ(flow.Current(), 0);
  EXPECT_FALSE(flow.ContinueActive());
}

TEST(WizardFlow, GoBackStopsAtTheFirstPage) {
  WizardFlow flow(0x7E);
  flow.Advance();
  flow.Advance();
  flow.Back();
  EXPECT_EQ(flow.Current(), kPageLicense);
  // The first of these two calls reaches the ReadMe page at position 0; the second has nowhere to
  // go and must leave the position alone.
  flow.Back();
  flow.Back();
  EXPECT_EQ(flow.Current(), kPageReadMe);
  EXPECT_EQ(flow.Position(), 0);
}

TEST(WizardFlow, ShortListsNeverOfferGoBack) {
  // Two pages only, ReadMe and License. The License page offers going back in the full list but
  // not here, even though a page precedes it.
  WizardFlow flow(0x06);
  EXPECT_FALSE(flow.BackActive());
  flow.Advance();
  EXPECT_FALSE(flow.BackActive());
  // The agreement is asked for even where the License page is the last one and no page follows.
  EXPECT_EQ(flow.OnContinue(), Continue::kAskAgreement);
  EXPECT_FALSE(flow.Advance());
}

TEST(WizardFlow, AnEndedWizardQuitsAtOnceExceptDuringTheInstallation) {
  WizardFlow flow(0x7E);
  // The flow still stands on the ReadMe page, where quitting would ask first had End not been
  // called.
  flow.End();
  EXPECT_TRUE(flow.Ended());
  EXPECT_EQ(flow.OnQuit(), Quit::kEndNow);

  // Once the installation has begun nothing stops it halfway, ended or not.
  WizardFlow installing(0x60);
  // Steps 0x60 start on the installation page, so the refusal has to win over the ended state.
  installing.End();
  EXPECT_EQ(installing.OnQuit(), Quit::kRefused);
}

TEST(WizardFlow, PagesNameTheirTexts) {
  EXPECT_STREQ(WizardFlow::Page(kPageReadMe).textFile, "ReadMe.txt");
  EXPECT_STREQ(WizardFlow::Page(kPageLicense).textFile, "License.txt");
  for (int code = kPageReadMe; code <= kPageFinish; ++code) {
    EXPECT_EQ(WizardFlow::Page(code).heading, 2000 + code);
    EXPECT_EQ(WizardFlow::Page(code).continueTitle.number, code == kPageFinish ? 2009 : 2007);
  }
  EXPECT_EQ(WizardFlow::Page(kPageFinish).message.number, 2010);
  // The finish message depends on the number passed: 0 gives the same text as the page's own
  // entry, 1 has a text of its own, and 7 gets a third one.
  EXPECT_EQ(WizardFlow::FinishMessage(0).number, 2010);
  EXPECT_EQ(WizardFlow::FinishMessage(1).number, 2016);
  EXPECT_EQ(WizardFlow::FinishMessage(7).number, 2017);
  // Codes on either side of 1 to 6 are answered with zeros, so a caller can pass the 0 that
  // Current gives after the last page.
  EXPECT_EQ(WizardFlow::Page(0).code, 0);
  EXPECT_EQ(WizardFlow::Page(7).heading, 0);
}

TEST(WizardFlow, SystemCheck) {
  EXPECT_FALSE(WizardFlow::SystemSupported(0));
  EXPECT_FALSE(WizardFlow::SystemSupported(0x101F));
  // The lowest version accepted; the bound is inclusive. A version of 0 counts as unsupported.
  EXPECT_TRUE(WizardFlow::SystemSupported(0x1020));
  EXPECT_TRUE(WizardFlow::SystemSupported(0x1040));
}

}  // namespace
