#include "ui/LicenseDialog.h"

#include "platform/gui/ControlManager.h"
#include "platform/gui/WindowManager.h"
#include "strings/Localized.h"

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

// left, top, right, bottom as the window's layout gives them.
constexpr Rect Bounds(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  return Rect{top, left, bottom, right};
}

void UseBigSystemFont(AppControl& control) {
  ControlFontStyleRec style;
  style.flags = kControlUseFontMask;
  style.font = kControlFontBigSystemFont;
  platform::gui::SetControlFontStyle(control.GetControlRef(), &style);
}

}  // namespace

LicenseDialog::~LicenseDialog() { Dispose(); }

int LicenseDialog::Run(WindowRef parent) {
  if (!Create(kLeft, kTop, kWidth, kHeight, kSheetFlags, parent)) return kNoAnswer;
  return RunModal();
}

bool LicenseDialog::Build() {
  // The fallbacks apply only when the strings cannot be asked at all.
  Rect r = Bounds(20, 20, 460, 59);
  message_.CreateWithCFString(this, kMessageCode, &r, CopyStringNumberText(kStringMessage, ""));
  r = Bounds(20, 89, 460, 105);
  message2_.CreateWithCFString(this, kMessage2Code, &r, CopyStringNumberText(kStringMessage2, ""));
  r = Bounds(274, 125, 374, 145);
  disagree_.CreateWithCFString(this, kDisagreeCode, &r,
                               CopyStringNumberText(kStringDisagree, "Disagree"));
  r = Bounds(386, 125, 486, 145);
  agree_.CreateWithCFString(this, kAgreeCode, &r, CopyStringNumberText(kStringAgree, "Agree"));

  UseBigSystemFont(message_);
  UseBigSystemFont(message2_);
  UseBigSystemFont(disagree_);
  UseBigSystemFont(agree_);
  platform::gui::SetWindowDefaultButton(GetWindowRef(), agree_.GetControlRef());
  platform::gui::SetWindowCancelButton(GetWindowRef(), disagree_.GetControlRef());
  return true;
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
      return false;
  }
}
