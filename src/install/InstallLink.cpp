#include "install/InstallLink.h"

#include <cstdint>

#include "files/HostAttributes.h"
#include "install/InstallProgress.h"
#include "install/ItemAttributes.h"
#include "xml/XmlWriter.h"

InstallLink::InstallLink() { kind = kLink; }

bool InstallLink::Install(const HostPath& destination, int policy) {
  if (!IsUsableName(name, destination) || target.empty()) {
    ReportInstallProgress();
    return true;
  }
  HostPath path = TargetPath(name, destination);
  bool made = MakeLink(path, target);
  if (!made && PathExists(path) && policy != kNever) {
    // What is there goes (a link itself, never what it leads to), then the link is made.
    bool removed = IsFolderPath(path) && !IsAliasPath(path) ? DeleteFolder(path, true)
                                                            : DeleteFile(path, false);
    made = removed && MakeLink(path, target);
  }
  if (made) ApplyModeAndDate(path, *this);
  ReportInstallProgress();
  return true;
}

void InstallLink::Parse(XmlNode& node) {
  ReadTextAttribute(node, "name", name);
  ReadTextAttribute(node, "target", target);
  ReadModeAndDate(node, *this);
  ParseChildren(node);
}

void InstallLink::WriteXml(XmlWriter& writer) {
  writer.WriteText("<install_link name=\"")
      .WriteEscaped(name.c_str())
      .WriteText("\" target=\"")
      .WriteEscaped(target.c_str())
      .WriteText("\"");
  WriteModeAndDate(writer, *this);
  writer.WriteText(" />\n");
}

bool InstallLink::ReadFromDisk(const HostPath& path) {
  PathString text;
  PathString stored = GetLastComponent(path, false);
  if (stored.empty() || !ReadLinkText(path, &text) || text.empty()) return false;
  uint32_t bits = 0;
  int64_t date = 0;
  if (ReadHostAttributes(path, false, &bits, &date)) modified = date;
  name = stored;
  target = text;
  return true;
}
