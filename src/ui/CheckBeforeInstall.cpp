/*
 * Turns the results of an install check into text: lines on standard error for a run that shows no
 * pages, and Unicode lines for the wizard. CheckBeforeInstall runs a check of its own, while
 * ProblemLines and SpaceLines only read the check they are given. Both reports of problems take
 * their wording from InstallCheck::Describe.
 */
#include "ui/CheckBeforeInstall.h"

#include <array>

#include "install/InstallCheck.h"
#include "package/InstallerPackage.h"
#include "platform/term/StandardStreams.h"
#include "platform/text/TextEncoding.h"
#include "ui/FlowTextLookup.h"

namespace term = platform::term;

namespace {

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  // Bytes that are not UTF-8 give an empty text, so a partly decoded one is never shown.
  if (!platform::text::DecodeUtf8(text, &out)) out.clear();
  return out;
}

}  // namespace

bool CheckBeforeInstall(const InstallerPackage& package) {
  InstallCheck check;
  if (check.Run(package.Items())) return true;
  for (const InstallCheck::Problem& problem : check.Problems()) {
    term::WriteMessage(term::Stream::kError, "Installer: " + InstallCheck::Describe(problem));
  }
  return false;
}

std::u16string ProblemLines(const InstallCheck& check) {
  std::u16string lines;
  for (const InstallCheck::Problem& problem : check.Problems()) {
    if (!lines.empty()) lines += u"\n";
    lines += FromUtf8(InstallCheck::Describe(problem));
  }
  return lines;
}

std::u16string SpaceLines(const InstallCheck& check) {
  int written = 0;
  // Counts the volumes that will get a line, by the same test as the loop below; mount points are
  // added only from two lines on.
  for (const InstallCheck::Volume& volume : check.Volumes()) written += volume.added > 0;
  std::u16string lines;
  for (const InstallCheck::Volume& volume : check.Volumes()) {
    if (volume.added <= 0) continue;
    // The need is rounded up, so that the figure shown does not understate it.
    const std::string needed =
        InstallCheck::FormatBytes(static_cast<uint64_t>(volume.added), /*roundUp=*/true);
    const std::string available = InstallCheck::FormatBytes(volume.available, false);
    // The arguments keep pointers into needed and available, so both strings must outlive the
    // formatting call.
    const std::array<MessageArgument, 2> args{needed.c_str(), available.c_str()};
    if (!lines.empty()) lines += u"\n";
    lines += FormatFlowText(flow_text::kSpaceNeeded, args);
    if (written > 1) lines += u" (" + FromUtf8(volume.mountPoint.Bytes()) + u")";
  }
  return lines;
}
