/*
 * Serves the wizard's page data from two constant tables in static storage, one tying page codes
 * to step bits and text files, the other tying names to the same bits.
 */
#include "package/PageSteps.h"

namespace {

constexpr WizardPageEntry kPages[] = {
    {kPageReadMe, kStepReadMe, kReadMeFile}, {kPageLicense, kStepLicense, kLicenseFile},
    {kPageMessage1, kStepMessage1, nullptr}, {kPageMessage2, kStepMessage2, nullptr},
    {kPageInstall, kStepInstall, nullptr},   {kPageFinish, kStepFinish, nullptr},
};

constexpr Keyword kNames[] = {
    {"readme", kStepReadMe},     {"license", kStepLicense}, {"message1", kStepMessage1},
    {"message2", kStepMessage2}, {"install", kStepInstall}, {"finish", kStepFinish},
};
// Compares lengths only: a new page needs its row at the same place in both tables.
static_assert(std::size(kNames) == std::size(kPages));

}  // namespace

std::span<const WizardPageEntry> WizardPages() { return kPages; }

const char* PageTextFile(int code) {
  for (const WizardPageEntry& page : kPages) {
    if (page.code == code) return page.textFile;
  }
  return nullptr;
}

std::span<const Keyword> PageKeywords() { return kNames; }
