/*
 * Builds and runs the two-button sheet that asks for agreement to the license. Run creates the
 * sheet, gives it its parent's title and waits in the modal loop. Build makes the controls and
 * gives each button a code; Command turns that code into the answer that ends the loop.
 */
#include "ui/LicenseDialog.h"

#include "platform/gui/ControlManager.h"
#include "platform/gui/WindowManager.h"
#include "strings/Localized.h"
#include "ui/FittingLayout.h"

namespace {

constexpr UInt32 kSheetFlags = 0x200000;
constexpr short kLeft = 100, kTop = 100, kWidth = 506, kHeight = 165;

constexpr UInt32 kMessageCode = FourCC("sMsg");
constexpr UInt32 kMessage2Code = FourCC("sMs2");
constexpr UInt32 kDisagreeCode = FourCC("bLno");
constexpr UInt32 kAgreeCode = FourCC("bLok");

constexpr int kStringMessage = 1000;
constexpr int kStringMessage2 = 1001;
constexpr int kStringAgree = 1002;
constexpr int kStringDisagree = 1003;

// The designed places; longer translations move what is below them down and make the
// sheet taller.
constexpr Rect kMessageBounds = MakeRect(20, 20, 460, 59);
constexpr Rect kMessage2Bounds = MakeRect(20, 89, 460, 105);
// The buttons stand 12 apart, and the right one ends 20 short of the sheet's width of 506 and
// height of 165.
constexpr Rect kDisagreeBounds = MakeRect(274, 125, 374, 145);
constexpr Rect kAgreeBounds = MakeRect(386, 125, 486, 145);

}  // namespace

// Disposed of here while the control members still exist; they are destroyed after this body and
// before the base class.
LicenseDialog::~LicenseDialog() { Dispose(); }

int LicenseDialog::Run(WindowRef parent) {
  // A sheet that could not be created gives kNoAnswer, so the caller can tell it from Disagree.
  if (!Create(kLeft, kTop, kWidth, kHeight, kSheetFlags, parent)) return kNoAnswer;
  // Named as the page it asks about.
  if (platform::text::StringRef title = platform::gui::CopyWindowTitleAsCFString(parent)) {
    platform::gui::SetWindowTitleWithCFString(GetWindowRef(), title);
  }
  return RunModal();
}

bool LicenseDialog::Build() {
  // The fallbacks apply only when the strings cannot be asked at all.
  message_.CreateWithCFString(this, kMessageCode, &kMessageBounds,
                              CopyStringNumberText(kStringMessage, ""));
  message2_.CreateWithCFString(this, kMessage2Code, &kMessage2Bounds,
                               CopyStringNumberText(kStringMessage2, ""));
  disagree_.CreateWithCFString(this, kDisagreeCode, &kDisagreeBounds,
                               CopyStringNumberText(kStringDisagree, "Disagree"));
  agree_.CreateWithCFString(this, kAgreeCode, &kAgreeBounds,
                            CopyStringNumberText(kStringAgree, "Agree"));

  // The fonts are set before FitTexts, because the sizes it measures depend on them.
  message_.UseBigSystemFont();
  message2_.UseBigSystemFont();
  disagree_.UseBigSystemFont();
  agree_.UseBigSystemFont();
  FitTexts();
  platform::gui::SetWindowDefaultButton(GetWindowRef(), agree_.GetControlRef());
  platform::gui::SetWindowCancelButton(GetWindowRef(), disagree_.GetControlRef());
  return true;
}

void LicenseDialog::FitTexts() {
  constexpr int kGap = 12;
  // If the message needs a height of 70, it ends at 90 and the second line moves from 89 to 102.
  // With its designed height of 16 that line ends at 118, so the buttons move from 125 to 130 and
  // shift is 5.
  int bottom = FitTextDownward(message_, kMessageBounds, 0);
  bottom = FitTextDownward(message2_, kMessage2Bounds,
                           TopBelow(kMessage2Bounds.top, bottom, kGap) - kMessage2Bounds.top);
  const int shift = TopBelow(kAgreeBounds.top, bottom, kGap) - kAgreeBounds.top;
  // Agree comes first because the row is given from right to left; a wider Agree pushes Disagree
  // to the left.
  FitButtonsRightAligned(
      {{&agree_, MovedDown(kAgreeBounds, shift)}, {&disagree_, MovedDown(kDisagreeBounds, shift)}});
  // Growing the sheet by the buttons' own shift keeps the margin below them; the width stays as
  // designed.
  if (shift > 0) platform::gui::SizeWindow(GetWindowRef(), kWidth, kHeight + shift);
}

bool LicenseDialog::Command(UInt32 code, EventRef& /*event*/) {
  switch (code) {
    case kDisagreeCode:
      EndModal(kDisagree);
      return true;
    case kAgreeCode:
      EndModal(kAgree);
      return true;
    default:
      // False reports the command as not handled here, and the sheet stays open.
      return false;
  }
}
