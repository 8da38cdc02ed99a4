#include "install/InstallFolder.h"

#include "files/ForkFile.h"
#include "install/InstallProgress.h"
#include "install/ItemAttributes.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

namespace {

constexpr UInt32 kFolderFlagsMask = 0x02;

// The progress calls the nodes below node make when each is tried and fails: one per
// folder and file reached through folders (what a file holds is never installed).
int ReportingNodes(const InstallItem& node) {
  int count = 0;
  for (const auto& child : node.Children()) {
    ++count;
    if (child->kind == InstallItem::kFolder) count += ReportingNodes(*child);
  }
  return count;
}

// Passes over the nodes below node without trying them, each still counted as progress.
void PassOverChildren(const InstallItem& node) {
  for (int i = ReportingNodes(node); i > 0; --i) ReportInstallProgress();
}

}  // namespace

InstallFolder::InstallFolder() { kind = kFolder; }

bool InstallFolder::Install(const HostPath& destination, int policy) {
  if (!IsUsableName(name, destination)) {
    ReportInstallProgress();
    return true;
  }
  HostPath target = TargetPath(name, destination);
  if (PathExists(target)) {
    if (policy == kNever) {
      // Kept as it is, and entered only when it is a folder itself: through a link the
      // children would land wherever it leads, outside the destination.
      if (IsAliasPath(target)) {
        PassOverChildren(*this);
      } else {
        InstallChildren(target, policy);
      }
      ReportInstallProgress();
      return true;
    }
    DeleteFolder(target, true);
  }
  CreateFolder(target);
  if (IsFolderPath(target)) {
    ForkFile folder;
    folder.SetPath(target);
    FolderInfoChange change;
    change.mask = kFolderFlagsMask;
    change.finderFlags = fdflags;
    folder.SetFolderFinderInfo(change);
    InstallChildren(target, policy);
    ApplyModeAndDate(target, *this);
  } else {
    // Nothing can be made inside a folder that is not there, so its nodes are not tried
    // one by one: with names nested deep each try would cost the length of an ever
    // longer path, and a hostile description could keep the installer busy for hours.
    PassOverChildren(*this);
  }
  ReportInstallProgress();
  return true;
}

void InstallFolder::Parse(XmlNode& node) {
  ReadTextAttribute(node, "name", name);
  long value = 0;
  if (ReadNumberAttribute(node, "fdflags", value)) fdflags = static_cast<UInt16>(value);
  ReadModeAndDate(node, *this);
  ParseChildren(node);
}

void InstallFolder::WriteXml(XmlWriter& writer) {
  writer.WriteText("<install_folder name=\"")
      .WriteEscaped(name.c_str())
      .WriteText("\" fdflags=\"")
      .WriteUnsigned16(fdflags)
      .WriteText("\"");
  WriteModeAndDate(writer, *this);
  writer.WriteText(" >\n");
  WriteChildren(writer);
  writer.WriteText("</install_folder>\n");
}
