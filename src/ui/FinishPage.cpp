/*
 * Works out the optional lines of the finish page from what the package holds after its
 * installation. FinishPage::Of leaves all of them empty when nothing was installed, and otherwise
 * fills in each one that has something to tell. The lines that name a folder or an application go
 * through Line, which drops the whole sentence when the name is empty or is not UTF-8.
 */
#include "ui/FinishPage.h"

#include <array>

#include "install/InstallItem.h"
#include "package/InstallerPackage.h"
#include "platform/text/TextEncoding.h"
#include "ui/FlowTextLookup.h"

namespace {

bool IsUtf8(const std::string& text) {
  std::u16string units;
  return platform::text::DecodeUtf8(text, &units);
}

std::u16string Line(const FlowText& text, const std::string& argument) {
  if (argument.empty() || !IsUtf8(argument)) return std::u16string();
  const std::array<MessageArgument, 1> args{argument.c_str()};
  return FormatFlowText(text, args);
}

// The folder of the first application the package installed: the folder of its first
// part when that is a folder, else the folder the parts went into.
std::string ApplicationFolder(const InstallerPackage& package) {
  // An application without parts or without a planned folder is passed over, so a later one can
  // still supply the folder.
  for (const auto& item : package.Items()) {
    HostPath folder;
    if (item->location != InstallItem::kApplication || item->children.empty() ||
        !item->PlannedFolder(&folder) || folder.empty()) {
      continue;
    }
    const InstallItem& first = *item->children[0];
    // With a planned folder /opt, a first part that is a folder named Tool gives /opt/Tool; a
    // first part of another kind gives /opt.
    if (first.kind == InstallItem::kFolder) folder = folder.JoinMacRoman(first.NodeName());
    return folder.Bytes();
  }
  return std::string();
}

}  // namespace

FinishPage FinishPage::Of(const InstallerPackage& package, bool installed) {
  FinishPage page;
  if (!installed) return page;
  page.folderLine = Line(flow_text::kFinishedFolder, ApplicationFolder(package));
  const DesktopOutcome& desktop = package.DesktopResult();
  page.pathLine = Line(flow_text::kCommandsOffPath, desktop.commandsOffPath.Bytes());
  page.openTitle = Line(flow_text::kOpenApplication, InstalledApplicationName(desktop));
  if (!package.ReceiptProblems().empty()) page.receiptLine = LookupFlowText(flow_text::kNoReceipt);
  return page;
}
