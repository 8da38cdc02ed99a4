// Comparing system strings as the system's "numeric" comparison does: runs of decimal
// digits compare by their value, everything else unit by unit.
#pragma once

#include <string_view>

namespace platform::text {

// Negative, zero or positive as a sorts before, with or after b. "2015" equals "2015"
// and "02015"; "a9" sorts before "a10".
int CompareNumerically(std::u16string_view a, std::u16string_view b);

}  // namespace platform::text
