#include "install/InstallFile.h"

#include "files/ForkFile.h"
#include "install/InstallProgress.h"
#include "install/ItemAttributes.h"
#include "install/Payload.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

namespace {

// File type, creator and Finder flags; the icon position stays as it is.
constexpr UInt32 kFileInfoMask = 0x07;

}  // namespace

InstallFile::InstallFile() { kind = kFile; }

bool InstallFile::Install(const HostPath& destination, int policy) {
  if (!IsUsableName(name, destination)) {
    ReportInstallProgress();
    return true;
  }
  HostPath target = TargetPath(name, destination);
  // The file is made empty with type and creator '????' and kept open while its forks
  // are written; making it first also tells, with one look-up, whether the name is taken.
  ForkFile file;
  bool created = file.CreateNewFile(target, nullptr);
  if (!created && file.LastStatus() == dupFNErr) {
    if (policy == kNever) {
      ReportInstallProgress();
      return true;
    }
    DeleteFile(target, false);
    created = file.CreateNewFile(target, nullptr);
  }
  if (created) {
    FileInfoChange info;
    info.mask = kFileInfoMask;
    info.fileType = file_type;
    info.fileCreator = creator_type;
    info.finderFlags = fdflags;

    // The Finder information is set once, while the first fork that opens is open; it
    // reaches the sidecar together with the resource fork when the file is finished.
    bool infoSet = false;
    if (hasData) {
      PayloadStream payload;
      if (payload.Open(dname.c_str()) && file.OpenDataFork(kForkWrite)) {
        payload.DecodeInto(file);
        file.SetFileFinderInfo(info);
        file.Close();
        infoSet = true;
      }
    }
    if (hasResource) {
      PayloadStream payload;
      if (payload.Open(rname.c_str()) && file.OpenResourceFork(kForkWrite)) {
        payload.DecodeInto(file);
        if (!infoSet) file.SetFileFinderInfo(info);
        file.Close();
      }
    }
    if (file.Finish()) ApplyModeAndDate(target, *this);
  }
  ReportInstallProgress();
  return true;
}

void InstallFile::Parse(XmlNode& node) {
  ReadTextAttribute(node, "name", name);
  long value = 0;
  // Four-char codes from 0x80000000 up are written unsigned; keeping the low 32 bits
  // reads every code back as written.
  if (ReadNumberAttribute(node, "file_type", value)) file_type = static_cast<OSType>(value);
  if (ReadNumberAttribute(node, "creator_type", value)) {
    creator_type = static_cast<OSType>(value);
  }
  if (ReadNumberAttribute(node, "fdflags", value)) fdflags = static_cast<UInt16>(value);
  if (ReadTextAttribute(node, "dname", dname)) hasData = true;
  if (ReadTextAttribute(node, "rname", rname)) hasResource = true;
  ReadModeAndDate(node, *this);
  ParseChildren(node);
}

void InstallFile::WriteXml(XmlWriter& writer) {
  writer.WriteText("<install_file name=\"")
      .WriteEscaped(name.c_str())
      .WriteText("\" file_type=\"")
      .WriteUnsigned(file_type)
      .WriteText("\" creator_type=\"")
      .WriteUnsigned(creator_type)
      .WriteText("\" fdflags=\"")
      .WriteUnsigned16(fdflags)
      .WriteText("\"");
  if (hasData) writer.WriteText(" dname=\"").WriteEscaped(dname.c_str()).WriteText("\"");
  if (hasResource) writer.WriteText(" rname=\"").WriteEscaped(rname.c_str()).WriteText("\"");
  WriteModeAndDate(writer, *this);
  writer.WriteText(" />\n");
}
