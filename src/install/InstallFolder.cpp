#include "install/InstallFolder.h"

#include "files/ForkFile.h"
#include "install/InstallProgress.h"
#include "install/ItemAttributes.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

namespace {

constexpr UInt32 kFolderFlagsMask = 0x02;

}  // namespace

InstallFolder::InstallFolder() { kind = kFolder; }

bool InstallFolder::Install(const PathString& destination, int policy) {
  if (!IsUsableName(name, destination)) {
    ReportInstallProgress();
    return true;
  }
  PathString target;
  JoinPath(target, name.c_str(), destination);
  if (PathExists(target)) {
    if (policy == kNever) {
      // Kept as it is, and entered only when it is a folder itself: through a link the
      // children would land wherever it leads, outside the destination.
      if (!IsAliasPath(target)) InstallChildren(target, policy);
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
  }
  InstallChildren(target, policy);
  ReportInstallProgress();
  return true;
}

void InstallFolder::Parse(XmlNode& node) {
  ReadTextAttribute(node, "name", name);
  long value = 0;
  if (ReadNumberAttribute(node, "fdflags", value)) fdflags = static_cast<UInt16>(value);
  ParseChildren(node);
}

void InstallFolder::WriteXml(XmlWriter& writer) {
  writer.WriteText("<install_folder name=\"")
      .WriteEscaped(name.c_str())
      .WriteText("\" fdflags=\"")
      .WriteUnsigned16(fdflags)
      .WriteText("\" >\n");
  WriteChildren(writer);
  writer.WriteText("</install_folder>\n");
}
