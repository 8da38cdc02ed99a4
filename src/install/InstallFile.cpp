#include "install/InstallFile.h"

#include <algorithm>

#include "files/HostAttributes.h"
#include "files/Interruption.h"
#include "files/NewForkFile.h"
#include "install/BundleManifest.h"
#include "install/InstallContext.h"
#include "install/ItemAttributes.h"
#include "install/Payload.h"
#include "install/ReceiptRecorder.h"
#include "xml/XmlNode.h"
#include "xml/XmlWriter.h"

namespace {

// File type, creator and Finder flags; the icon position stays as it is.
constexpr UInt32 kFileInfoMask = kFileTypeField | kFileCreatorField | kFileFlagsField;

constexpr char kMissingPayload[] = "a payload file is missing from the bundle";
constexpr char kUnwritablePayload[] =
    "a fork could not be written whole (a damaged payload, or a full disk)";

// The mode and sidecar of a file just put at path, as it is there: the data fork was
// hashed as it was written, the sidecar (written whole at the end) is read back.
void RecordFinished(const HostPath& path, ReceiptObject* object) {
  int64_t modified = 0;
  ReadHostAttributes(path, false, &object->mode, &modified);
  HostPath sidecar = SidecarOf(path);
  bool isLink = false;
  bool isFolder = false;
  if (!sidecar.empty() && DescribePath(sidecar, &isLink, &isFolder) && !isLink && !isFolder) {
    HashFile(sidecar, &object->sidecarHash);
  }
}

}  // namespace

InstallFile::InstallFile() { kind = kFile; }

const PathString& InstallFile::NodeName() const { return name; }

const HostPath& InstallFile::SourcePath() const {
  static const HostPath none;
  return source_ ? source_->path : none;
}

void InstallFile::SetSource(const HostPath& path, long size) {
  source_ = std::make_unique<Source>(Source{path, size});
}

bool InstallFile::Install(InstallContext& context, const HostPath& destination, int policy) {
  if (const char* refusal = RefusalOf(name, destination)) {
    context.FinishNode(NodeOutcome::kFailed, name, destination, refusal);
    return true;
  }
  if (StopRequested()) {
    context.FinishNode(NodeOutcome::kFailed, name, destination, kInterruptedReason);
    return true;
  }
  HostPath target = TargetPath(name, destination);
  // The file is written under a temporary name and put in its place when complete;
  // making it first also tells, with one look-up, whether the name is taken.
  NewForkFile file;
  bool replacing = false;
  bool created = file.Create(target, nullptr);
  if (!created && file.LastStatus() == dupFNErr) {
    if (policy == kNever) {
      context.FinishNode(NodeOutcome::kKept, name, destination, nullptr);
      return true;
    }
    replacing = true;
    created = file.Create(target, nullptr, /*replaceExisting=*/true);
    // A folder in the file's place is deleted as a file would be: when it is empty.
    if (!created && file.LastStatus() == paramErr && IsFolderPath(target) && !IsAliasPath(target) &&
        DeleteFile(target, false) && !PathExists(target)) {
      replacing = false;
      created = file.Create(target, nullptr);
    }
  }
  if (!created) {
    context.FinishNode(NodeOutcome::kFailed, name, destination, DescribeFailure(file.LastStatus()));
    return true;
  }

  FileInfoChange info;
  info.mask = kFileInfoMask;
  info.fileType = file_type;
  info.fileCreator = creator_type;
  info.finderFlags = fdflags;
  // The Finder information is set once, while the first fork that opens is open; it
  // reaches the sidecar together with the resource fork when the file is finished.
  const char* incomplete = nullptr;
  uint64_t bytes = 0;
  uint64_t dataBytes = 0;
  bool infoSet = false;
  // The data fork is hashed for the receipt as it is written.
  ReceiptRecorder* recorder = context.Recorder();
  Sha256 dataHash;
  if (hasData) {
    PayloadStream payload;
    if (payload.Open(dname.c_str(), context.Prefetch()) && file.OpenDataFork()) {
      if (!payload.DecodeInto(file, recorder != nullptr ? &dataHash : nullptr)) {
        incomplete = kUnwritablePayload;
      }
      dataBytes = static_cast<uint64_t>(std::max(0L, file.GetForkSize()));
      bytes += dataBytes;
      file.SetFileFinderInfo(info);
      file.Close();
      infoSet = true;
    } else {
      incomplete = kMissingPayload;
    }
  }
  if (hasResource) {
    PayloadStream payload;
    if (payload.Open(rname.c_str(), context.Prefetch()) && file.OpenResourceFork()) {
      if (!payload.DecodeInto(file) && incomplete == nullptr) incomplete = kUnwritablePayload;
      bytes += static_cast<uint64_t>(std::max(0L, file.GetForkSize()));
      if (!infoSet) file.SetFileFinderInfo(info);
      file.Close();
    } else if (incomplete == nullptr) {
      incomplete = kMissingPayload;
    }
  }
  if (incomplete != nullptr && replacing) {
    // A user's file is replaced only by a complete one.
    file.Abandon();
    context.FinishNode(NodeOutcome::kFailed, name, destination, incomplete);
    return true;
  }
  file.SetModeAndDate(mode, modified);
  if (!file.Finish()) {
    context.FinishNode(NodeOutcome::kFailed, name, destination, DescribeFailure(file.LastStatus()));
    return true;
  }
  if (recorder != nullptr && incomplete == nullptr) {
    ReceiptObject object;
    object.kind = ReceiptObject::Kind::kFile;
    object.size = dataBytes;
    object.dataHash = dataHash.FinishHex();
    object.replaced = replacing;
    object.path = context.ShownPath(target);
    RecordFinished(target, &object);
    recorder->Installed(std::move(object));
  }
  // A new file whose payload let it down is still made, its fork empty.
  context.FinishNode(incomplete != nullptr ? NodeOutcome::kFailed : NodeOutcome::kInstalled, name,
                     destination, incomplete, bytes);
  return true;
}

void InstallFile::ReadAttributes(const XmlNode& node) {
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
  ReadForkSizes(node, &dsize, &rsize);
  ReadModeAndDate(node, *this);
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
  if (hasData) WriteForkSize(writer, "dsize", dsize);
  if (hasResource) WriteForkSize(writer, "rsize", rsize);
  WriteModeAndDate(writer, *this);
  writer.WriteText(" />\n");
}
