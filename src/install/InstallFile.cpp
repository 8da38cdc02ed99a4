#include "install/InstallFile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/CopyObject.h"
#include "files/HostAttributes.h"
#include "files/Interruption.h"
#include "files/NewForkFile.h"
#include "install/BundleManifest.h"
#include "install/InstallContext.h"
#include "install/ItemAttributes.h"
#include "install/Payload.h"
#include "install/PayloadPrefetch.h"
#include "install/ReceiptRecorder.h"
#include "xml/XmlNode.h"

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

std::string_view InstallFile::NodeName() const { return Name(); }

// The block of fields_: three sizes, the top bit of the first telling whether the rare
// fields follow the names; the three names, each followed by a NUL; then, where there
// are any, the resource fork's size, the packing size and the source path (its size,
// then its bytes and a NUL). Held unaligned, and read with memcpy.
namespace {

constexpr uint32_t kRareBit = 0x80000000u;
constexpr size_t kHeaderBytes = 3 * sizeof(uint32_t);

uint32_t SizeAt(const char* block, int index) {
  uint32_t size = 0;
  std::memcpy(&size, block + index * sizeof(uint32_t), sizeof size);
  return size;
}

// The start of each name, and of the rare fields.
const char* NameAt(const char* block, int index) {
  const char* at = block + kHeaderBytes;
  for (int i = 0; i < index; ++i) at += (SizeAt(block, i) & ~kRareBit) + 1;
  return at;
}

std::string_view ViewAt(const char* block, int index) {
  if (block == nullptr) return std::string_view("", 0);
  return std::string_view(NameAt(block, index), SizeAt(block, index) & ~kRareBit);
}

}  // namespace

std::string_view InstallFile::Name() const { return ViewAt(fields_.get(), 0); }
std::string_view InstallFile::DataName() const { return ViewAt(fields_.get(), 1); }
std::string_view InstallFile::ResourceName() const { return ViewAt(fields_.get(), 2); }

InstallFile::Rare InstallFile::RareFields() const {
  Rare rare;
  const char* block = fields_.get();
  if (block == nullptr || (SizeAt(block, 0) & kRareBit) == 0) return rare;
  const char* at = NameAt(block, 3);
  uint32_t sourceSize = 0;
  std::memcpy(&rare.resourceSize, at, sizeof rare.resourceSize);
  at += sizeof rare.resourceSize;
  std::memcpy(&rare.packingSize, at, sizeof rare.packingSize);
  at += sizeof rare.packingSize;
  std::memcpy(&sourceSize, at, sizeof sourceSize);
  rare.sourcePath = std::string_view(at + sizeof sourceSize, sourceSize);
  return rare;
}

void InstallFile::Store(std::string_view name, std::string_view dataName,
                        std::string_view resourceName, const Rare& rare) {
  const std::string_view names[3] = {name, dataName, resourceName};
  const bool hasRare = rare.resourceSize != -1 || rare.packingSize != 0 || !rare.sourcePath.empty();
  if (!hasRare && name.empty() && dataName.empty() && resourceName.empty()) {
    fields_.reset();
    return;
  }
  size_t bytes = kHeaderBytes;
  for (std::string_view part : names) bytes += part.size() + 1;
  if (hasRare) {
    bytes += sizeof rare.resourceSize + sizeof rare.packingSize + sizeof(uint32_t) +
             rare.sourcePath.size() + 1;
  }
  // The new block is made whole before the old one goes: the views may point into it.
  std::unique_ptr<char[]> block(new char[bytes]);
  char* at = block.get() + kHeaderBytes;
  for (int i = 0; i < 3; ++i) {
    uint32_t size = static_cast<uint32_t>(names[i].size());
    if (i == 0 && hasRare) size |= kRareBit;
    std::memcpy(block.get() + i * sizeof(uint32_t), &size, sizeof size);
    names[i].copy(at, names[i].size());
    at += names[i].size();
    *at++ = '\0';
  }
  if (hasRare) {
    const uint32_t sourceSize = static_cast<uint32_t>(rare.sourcePath.size());
    std::memcpy(at, &rare.resourceSize, sizeof rare.resourceSize);
    at += sizeof rare.resourceSize;
    std::memcpy(at, &rare.packingSize, sizeof rare.packingSize);
    at += sizeof rare.packingSize;
    std::memcpy(at, &sourceSize, sizeof sourceSize);
    at += sizeof sourceSize;
    rare.sourcePath.copy(at, rare.sourcePath.size());
    at[rare.sourcePath.size()] = '\0';
  }
  fields_ = std::move(block);
}

void InstallFile::SetName(std::string_view name) {
  Store(name, DataName(), ResourceName(), RareFields());
}

void InstallFile::SetDataName(std::string_view name) {
  Store(Name(), name, ResourceName(), RareFields());
}

void InstallFile::SetResourceName(std::string_view name) {
  Store(Name(), DataName(), name, RareFields());
}

void InstallFile::SetNames(std::string_view name, std::string_view dataName,
                           std::string_view resourceName) {
  Store(name, dataName, resourceName, RareFields());
}

int64_t InstallFile::ResourceSize() const { return RareFields().resourceSize; }

void InstallFile::SetResourceSize(int64_t size) {
  Rare rare = RareFields();
  rare.resourceSize = size;
  Store(Name(), DataName(), ResourceName(), rare);
}

HostPath InstallFile::SourcePath() const { return HostPath(std::string(RareFields().sourcePath)); }

long InstallFile::PackingSize() const { return RareFields().packingSize; }

void InstallFile::SetSource(const HostPath& path, long size) {
  Rare rare = RareFields();
  rare.sourcePath = path.Bytes();
  rare.packingSize = size;
  Store(Name(), DataName(), ResourceName(), rare);
}

// What became of a file once it was made: its node's outcome and, for one that is
// complete, its receipt.
struct InstallFile::Made {
  NodeOutcome outcome = NodeOutcome::kInstalled;
  const char* reason = nullptr;
  uint64_t bytes = 0;
  bool recorded = false;
  ReceiptObject object;
  // Made on a worker: a payload was not where payloads are placed, so nothing was made
  // and the file is made again in its turn, where the full look-up may be done.
  bool lookUp = false;
  // Made on a worker: its data payload was on the disk only.
  bool cold = false;
  // Where the user's work that was at the file's place went, when it was kept.
  HostPath savedCopy;
};

namespace {

// A file inside a folder being built, made on a worker and told in its turn.
class MadeFile : public TreeWorkers::Node {
 public:
  MadeFile(const InstallFile& file, InstallContext& context, const HostPath& destination,
           HostPath target, int policy)
      : file_(file),
        context_(context),
        destination_(destination),
        target_(std::move(target)),
        policy_(policy),
        recorder_(context.Recorder()) {}
  void Make() override {
    // Nothing more is started once a stop was asked for, as on the installing thread.
    if (StopRequested()) {
      made_.outcome = NodeOutcome::kFailed;
      made_.reason = kInterruptedReason;
      return;
    }
    file_.Make(target_, policy_, context_.Payloads(), nullptr, recorder_, /*onWorker=*/true,
               &made_);
    if (made_.cold) context_.NotePayloadsCold();
  }
  void Tell() override {
    if (made_.lookUp) {
      made_ = InstallFile::Made();
      file_.Make(target_, policy_, context_.Payloads(), nullptr, recorder_, /*onWorker=*/false,
                 &made_);
    }
    file_.Tell(context_, destination_, target_, made_);
  }

 private:
  const InstallFile& file_;
  InstallContext& context_;
  HostPath destination_;
  HostPath target_;
  int policy_;
  const ReceiptRecorder* recorder_;
  InstallFile::Made made_;
};

}  // namespace

bool InstallFile::Install(InstallContext& context, const HostPath& destination, int policy) {
  if (const char* refusal = RefusalOf(Name(), destination)) {
    context.FinishNode(NodeOutcome::kFailed, Name(), destination, refusal);
    return true;
  }
  if (StopRequested()) {
    context.FinishNode(NodeOutcome::kFailed, Name(), destination, kInterruptedReason);
    return true;
  }
  HostPath target = TargetPath(Name(), destination);
  if (context.Deferring()) {
    // Its payloads are decoded on the worker that makes it.
    if (PayloadPrefetch* prefetch = context.Prefetch()) {
      if (hasData) prefetch->Pass(DataName());
      if (hasResource) prefetch->Pass(ResourceName());
    }
    if (context.PayloadsCold()) {
      if (hasData) PayloadStream::Advise(context.Payloads(), DataName().data());
      if (hasResource) PayloadStream::Advise(context.Payloads(), ResourceName().data());
    }
    context.Defer(
        std::make_unique<MadeFile>(*this, context, destination, std::move(target), policy),
        /*make=*/true, destination);
    return true;
  }
  Made made;
  Make(target, policy, context.Payloads(), context.Prefetch(), context.Recorder(), false, &made);
  Tell(context, destination, target, made);
  return true;
}

void InstallFile::Make(const HostPath& target, int policy, const PayloadSource& payloads,
                       PayloadPrefetch* prefetch, const ReceiptRecorder* recorder, bool onWorker,
                       Made* made) const {
  const bool hashing = recorder != nullptr;
  auto fail = [made](const char* reason) {
    made->outcome = NodeOutcome::kFailed;
    made->reason = reason;
  };
  // A worker opens the payloads only where they are placed, and before anything is
  // made, so that a file whose payload needs the full look-up is left to its turn.
  PayloadStream data(payloads);
  PayloadStream resource(payloads);
  bool dataOpened = false;
  bool resourceOpened = false;
  if (onWorker) {
    bool placed = true;
    if (hasData) dataOpened = data.OpenPlaced(DataName().data(), &placed);
    if (placed && hasResource) resourceOpened = resource.OpenPlaced(ResourceName().data(), &placed);
    if (!placed) {
      made->lookUp = true;
      return;
    }
    made->cold = dataOpened && !data.InMemory();
  }
  // The file is written under a temporary name and put in its place when complete;
  // making it first also tells, with one look-up, whether the name is taken.
  NewForkFile file;
  bool replacing = false;
  bool created = file.Create(target, nullptr);
  if (!created && file.LastStatus() == dupFNErr) {
    if (policy == kNever) {
      made->outcome = NodeOutcome::kKept;
      return;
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
  if (!created) return fail(DescribeFailure(file.LastStatus()));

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
  Sha256 dataHash;
  if (hasData) {
    if (!onWorker) dataOpened = data.Open(DataName().data(), prefetch);
    if (dataOpened && file.OpenDataFork()) {
      if (!data.DecodeInto(file, hashing ? &dataHash : nullptr)) incomplete = kUnwritablePayload;
      dataBytes = static_cast<uint64_t>(std::max(0L, file.GetForkSize()));
      bytes += dataBytes;
      file.SetFileFinderInfo(info);
      file.Close();
      infoSet = true;
    } else {
      incomplete = kMissingPayload;
    }
    data.Close();
  }
  if (hasResource) {
    if (!onWorker) resourceOpened = resource.Open(ResourceName().data(), prefetch);
    if (resourceOpened && file.OpenResourceFork()) {
      if (!resource.DecodeInto(file) && incomplete == nullptr) incomplete = kUnwritablePayload;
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
    return fail(incomplete);
  }
  file.SetModeAndDate(mode, modified);
  // What the user made or changed at the name since an earlier installation is kept
  // beside the package's file, under a name of its own.
  if (replacing && recorder != nullptr && recorder->HoldsUsersWork(target) &&
      !ReceiptRecorder::SaveUsersWork(target, target.Parent(), &made->savedCopy)) {
    file.Abandon();
    return fail("the changed file there could not be kept aside, so it was not replaced");
  }
  if (!file.Finish()) {
    if (!made->savedCopy.empty()) MoveObjectAs(made->savedCopy, target);
    made->savedCopy = HostPath();
    return fail(DescribeFailure(file.LastStatus()));
  }
  if (hashing && incomplete == nullptr) {
    made->recorded = true;
    ReceiptObject& object = made->object;
    object.kind = ReceiptObject::Kind::kFile;
    object.size = dataBytes;
    object.dataHash = dataHash.FinishHex();
    object.replaced = replacing;
    RecordFinished(target, &object);
  }
  // A new file whose payload let it down is still made, its fork empty.
  made->outcome = incomplete != nullptr ? NodeOutcome::kFailed : NodeOutcome::kInstalled;
  made->reason = incomplete;
  made->bytes = bytes;
}

void InstallFile::Tell(InstallContext& context, const HostPath& destination, const HostPath& target,
                       Made& made) const {
  ReceiptRecorder* recorder = context.Recorder();
  if (!made.savedCopy.empty() && recorder != nullptr) {
    recorder->NoteSaved(
        ReceiptRecorder::SavedCopy{context.ShownPath(target), context.ShownPath(made.savedCopy)});
  }
  if (made.recorded) {
    if (recorder != nullptr) {
      made.object.path = context.ShownPath(target);
      recorder->Installed(std::move(made.object));
    }
  }
  context.TellNode(made.outcome, Name(), destination, made.reason, made.bytes);
}

void InstallFile::ReadAttributes(const XmlNode& node) {
  std::string name(Name());
  std::string dataName(DataName());
  std::string resourceName(ResourceName());
  ReadTextAttribute(node, "name", name);
  long value = 0;
  // Four-char codes from 0x80000000 up are written unsigned; keeping the low 32 bits
  // reads every code back as written.
  if (ReadNumberAttribute(node, "file_type", value)) file_type = static_cast<OSType>(value);
  if (ReadNumberAttribute(node, "creator_type", value)) {
    creator_type = static_cast<OSType>(value);
  }
  if (ReadNumberAttribute(node, "fdflags", value)) fdflags = static_cast<UInt16>(value);
  if (ReadTextAttribute(node, "dname", dataName)) hasData = true;
  if (ReadTextAttribute(node, "rname", resourceName)) hasResource = true;
  Rare rare = RareFields();
  ReadForkSizes(node, &dsize, &rare.resourceSize);
  Store(name, dataName, resourceName, rare);
  ReadModeAndDate(node, *this);
}
