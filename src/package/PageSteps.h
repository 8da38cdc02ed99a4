// The wizard's pages, the one table of them: each page's code (1 to 6, the order the
// wizard shows them in), its name in the builder's command line and listings, its bit of
// the steps setting, and the text of the bundle it shows, if any.
#pragma once

#include <span>

#include "install/ItemKeywords.h"
#include "package/BundleLayout.h"

inline constexpr int kPageReadMe = 1;
inline constexpr int kPageLicense = 2;
inline constexpr int kPageMessage1 = 3;
inline constexpr int kPageMessage2 = 4;
inline constexpr int kPageInstall = 5;
inline constexpr int kPageFinish = 6;

inline constexpr int kStepReadMe = 0x02;
inline constexpr int kStepLicense = 0x04;
inline constexpr int kStepMessage1 = 0x08;
inline constexpr int kStepMessage2 = 0x10;
inline constexpr int kStepInstall = 0x20;
inline constexpr int kStepFinish = 0x40;
// Every page.
inline constexpr int kStepAll =
    kStepReadMe | kStepLicense | kStepMessage1 | kStepMessage2 | kStepInstall | kStepFinish;

struct WizardPageEntry {
  int code;
  int step;
  // In Contents/Resources; null for a page that shows no text of the bundle.
  const char* textFile;
};

// Every page, in code order.
std::span<const WizardPageEntry> WizardPages();
// The text a page shows, or null (also for a code that is no page's).
const char* PageTextFile(int code);
// Each page's name and bit, in code order.
std::span<const Keyword> PageKeywords();
