// The names the windows go by on the desktop and for screen readers: the bundle's name,
// alone or with the page the window shows ("Example — Software License Agreement").
#pragma once

#include <string>
#include <string_view>

#include "platform/text/SystemString.h"

// The bundle's CFBundleName; without one, its folder's name without ".app"; "Installer"
// without a bundle.
std::u16string BundleName();

// The bundle's name, then " — " and the page's name when there is one.
platform::text::StringRef WindowTitle(std::u16string_view page);
