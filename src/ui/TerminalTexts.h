// The texts only the terminal face of the wizard shows: how to press its buttons, the
// pager's prompt, the progress line and the unattended run's lines. Keys 3000 to 3099.
#pragma once

#include "ui/WizardFlow.h"

namespace terminal_text {
// Key names in the button hints.
inline constexpr FlowText kReturnKey{3000, "Return"};
// The quit key's hint on the wizard's pages (it asks the quit question).
inline constexpr FlowText kQuitKey{3001, "Quit"};
// The pager's prompt; %d is the part of the text shown so far, in percent.
inline constexpr FlowText kMore{3002, "-- More (%d%%): Space or Return for more, q to quit --"};
// The progress line: percent, nodes installed, nodes in all.
inline constexpr FlowText kProgress{3003, "%d%% (%d of %d)"};
// An unattended run of a package with a license that was not accepted.
inline constexpr FlowText kLicenseNotAccepted{
    3004,
    "This package has a software license: accept it with --accept-license to install "
    "it unattended."};
// An unattended run that accepted the license; the license's first line follows.
inline constexpr FlowText kLicenseAccepted{3005, "License accepted with --accept-license:"};
// When administrator rights are all the installation lacks: the question, and the
// button that goes on through sudo.
inline constexpr FlowText kAskForRights{
    3006, "Administrator rights are needed. Go on through sudo, which asks for your password?"};
inline constexpr FlowText kUseSudo{3007, "Use sudo"};
}  // namespace terminal_text
