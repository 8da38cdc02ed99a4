// The sheet that asks for agreement to the license before the wizard goes past its
// license page. The license text itself is on the wizard's page; the sheet shows two
// lines and the Disagree and Agree buttons. Made afresh for every question. Agree is
// the default button (Return) and has the keyboard focus at first; Disagree is the
// cancel button (Escape). The quit command goes to the wizard the sheet comes out of.
#pragma once

#include "framework/AppWindow.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"

class LicenseDialog : public AppWindow {
 public:
  // Answers of Run.
  static constexpr int kAgree = 1;
  static constexpr int kDisagree = 0;
  static constexpr int kNoAnswer = -1;

  LicenseDialog() = default;
  ~LicenseDialog() override;

  // Shows the sheet on parent and waits for the answer: kAgree, kDisagree, or kNoAnswer
  // when the sheet cannot be created or its run ends without a button. The sheet is
  // gone when this returns.
  int Run(WindowRef parent);

  bool Build() override;
  bool Command(UInt32 code, EventRef& event) override;

 private:
  // Wraps the two lines and widens the buttons as their texts need, growing the sheet.
  void FitTexts();

  StaticText message_;
  StaticText message2_;
  PushButton disagree_;
  PushButton agree_;
};
