// The wizard's pages as the steps setting selects them: each page's name in the builder's
// command line and listings, and its bit of steps. The wizard shows the selected pages in
// this order.
#pragma once

#include <span>

#include "install/ItemKeywords.h"

inline constexpr int kStepReadMe = 0x02;
inline constexpr int kStepLicense = 0x04;
inline constexpr int kStepMessage1 = 0x08;
inline constexpr int kStepMessage2 = 0x10;
inline constexpr int kStepInstall = 0x20;
inline constexpr int kStepFinish = 0x40;
// Every page.
inline constexpr int kStepAll =
    kStepReadMe | kStepLicense | kStepMessage1 | kStepMessage2 | kStepInstall | kStepFinish;

// Each page's name and bit.
std::span<const Keyword> PageKeywords();
