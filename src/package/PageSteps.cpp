#include "package/PageSteps.h"

namespace {

constexpr Keyword kPages[] = {
    {"readme", kStepReadMe},     {"license", kStepLicense}, {"message1", kStepMessage1},
    {"message2", kStepMessage2}, {"install", kStepInstall}, {"finish", kStepFinish},
};

}  // namespace

std::span<const Keyword> PageKeywords() { return kPages; }
