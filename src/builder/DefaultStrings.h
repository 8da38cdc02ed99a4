// The default English strings table (resources/English.lproj/Localizable.strings),
// built into mkinstaller so that it can give every bundle the table wherever it runs.
#pragma once

#include <string_view>

std::string_view DefaultEnglishStrings();
