#include "files/ForkFile.h"

#include <algorithm>

#include "files/BundleResources.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/Fork.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/PathConversion.h"

namespace fs = platform::fs;

namespace {

void ApplyFileChange(const FileInfoChange& change, UInt8* info) {
  if (change.mask & kFileTypeField) fs::SetFileType(info, change.fileType);
  if (change.mask & kFileCreatorField) fs::SetFileCreator(info, change.fileCreator);
  if (change.mask & kFileFlagsField) fs::SetFinderFlags(info, change.finderFlags);
  if (change.mask & kFileLocationField) fs::SetFinderLocation(info, change.location);
  if (change.mask & kFileReservedField) fs::SetFileReservedField(info, change.reservedField);
}

void ApplyFolderChange(const FolderInfoChange& change, UInt8* info) {
  if (change.mask & kFolderBoundsField) fs::SetFolderWindowBounds(info, change.windowBounds);
  if (change.mask & kFolderFlagsField) fs::SetFinderFlags(info, change.finderFlags);
  if (change.mask & kFolderLocationField) fs::SetFinderLocation(info, change.location);
}

fs::Fork::Kind KindOf(bool resource) {
  return resource ? fs::Fork::Kind::kResource : fs::Fork::Kind::kData;
}

}  // namespace

ForkFile::ForkFile() = default;

ForkFile::~ForkFile() {
  if (fork_) fork_->Close();
  if (newFile_) Finish();
}

bool ForkFile::SetPath(const PathString& path) {
  if (newFile_) Finish();
  url_ = PathToURL(path);
  return true;
}

bool ForkFile::SetPath(const HostPath& path) {
  if (newFile_) Finish();
  url_ = PathToURL(path);
  return true;
}

bool ForkFile::CreateNewFile(const PathString& path, const NewFileInfo* info,
                             bool replaceExisting) {
  HostPath host;
  PathToHostPath(path, &host);
  return CreateNewFile(host, info, replaceExisting);
}

bool ForkFile::CreateNewFile(const HostPath& path, const NewFileInfo* info, bool replaceExisting) {
  if (fork_) Close();
  if (newFile_) Finish();
  url_ = PathToURL(path);
  if (!url_) {
    lastStatus_ = paramErr;
    return false;
  }
  lastStatus_ =
      fs::NewFile::Create(path.Bytes(), InitialFinderInfo(info), &newFile_, replaceExisting);
  if (lastStatus_ != noErr) return false;
  newForkOpen_ = false;
  lockWhenFinished_ = info != nullptr && info->locked;
  return true;
}

bool ForkFile::Finish() {
  if (!newFile_) return false;
  lastStatus_ = newFile_->Finish();
  newFile_.reset();
  newForkOpen_ = false;
  if (lockWhenFinished_ && url_) fs::SetLocked(url_->hostPath.Bytes(), true);
  lockWhenFinished_ = false;
  return lastStatus_ == noErr;
}

void ForkFile::SetModeAndDate(std::optional<uint32_t> mode, std::optional<int64_t> modified) {
  if (newFile_) newFile_->SetModeAndDate(mode, modified);
}

void ForkFile::Abandon() {
  if (!newFile_) return;
  newFile_->Abandon();
  newFile_.reset();
  newForkOpen_ = false;
  lockWhenFinished_ = false;
}

bool ForkFile::OpenPlacedResource(const char* name, HostPath* path) {
  lastStatus_ = fnfErr;
  if (name == nullptr) return false;
  std::string hostName;
  if (!fs::ToHostPath(name, &hostName)) return false;
  bool plain = hostName.find('/') == std::string::npos && hostName != "." && hostName != "..";
  std::string folder = plain ? PlacedResourcesFolder() : std::string();
  if (folder.empty()) return false;
  if (fork_) Close();
  if (newFile_) Finish();
  std::string host = fs::HostJoin(folder, hostName);
  std::unique_ptr<fs::Fork> fork;
  lastStatus_ = fs::Fork::Open(host, fs::Fork::Kind::kData, fs::Fork::Access::kRead, &fork);
  if (lastStatus_ != noErr) return false;
  HostPath opened(std::move(host));
  url_ = PathToURL(opened);
  fork_ = std::move(fork);
  if (path != nullptr) *path = std::move(opened);
  return true;
}

void ForkFile::AdvisePlacedResource(const char* name) {
  std::string hostName;
  if (name == nullptr || !fs::ToHostPath(name, &hostName)) return;
  if (hostName.find('/') != std::string::npos) return;
  std::string folder = PlacedResourcesFolder();
  if (folder.empty()) return;
  fs::Fork::AdviseRead(fs::HostJoin(folder, hostName));
}

bool ForkFile::NextBytesInMemory() const { return !fork_ || newForkOpen_ || fork_->InMemory(); }

long ForkFile::ReadAt(uint64_t offset, void* data, long count) const {
  if (!fork_ || newForkOpen_ || (data == nullptr && count > 0)) return -1;
  OSErr status = noErr;
  int64_t got = fork_->ReadAt(offset, data, count, &status);
  return status == noErr ? static_cast<long>(got) : -1;
}

bool ForkFile::InMemoryAt(uint64_t offset) const {
  return !fork_ || newForkOpen_ || fork_->InMemoryAt(offset);
}

void ForkFile::AdviseRange(uint64_t offset, uint64_t length) const {
  if (fork_ && !newForkOpen_) fork_->AdviseRange(offset, length);
}

bool ForkFile::OpenBundleResource(const char* name) {
  if (OpenPlacedResource(name, nullptr)) return true;
  // Something that is there but does not open is what the full look-up would find.
  if (lastStatus_ != fnfErr) return false;
  HostPath path;
  if (!GetBundleResourcePath(path, name)) return false;
  SetPath(path);
  return OpenDataFork(kForkRead);
}

bool ForkFile::OpenDataFork(int access) { return OpenFork(false, access); }

bool ForkFile::OpenResourceFork(int access) { return OpenFork(true, access); }

bool ForkFile::OpenFork(bool resource, int access) {
  if (!url_) return false;
  fs::Fork::Access permission;
  if (access & kForkRead) {
    permission = fs::Fork::Access::kRead;
  } else if (access & kForkWrite) {
    permission = fs::Fork::Access::kWrite;
  } else if (access & kForkReadWrite) {
    permission = fs::Fork::Access::kReadWrite;
  } else {
    return false;
  }
  if (newFile_) {
    // The file being made is written only, one fork after the other.
    if (permission == fs::Fork::Access::kRead) {
      lastStatus_ = permErr;
      return false;
    }
    newForkOpen_ = true;
    newForkIsResource_ = resource;
    newForkPosition_ = 0;
    lastStatus_ = noErr;
    return true;
  }
  if (fork_) Close();
  std::unique_ptr<fs::Fork> fork;
  OSErr status = fs::Fork::Open(url_->hostPath.Bytes(),
                                resource ? fs::Fork::Kind::kResource : fs::Fork::Kind::kData,
                                permission, &fork);
  // No such file: the object's status stays as it was.
  if (status == fnfErr || status == dirNFErr) return false;
  lastStatus_ = status;
  if (status != noErr) return false;
  fork_ = std::move(fork);
  return true;
}

long ForkFile::Write(const void* data, long count) {
  if ((!fork_ && !newForkOpen_) || (data == nullptr && count > 0)) {
    lastStatus_ = paramErr;
    return 0;
  }
  if (count <= 0) return 0;
  if (newForkOpen_) {
    int64_t written =
        newFile_->Write(KindOf(newForkIsResource_), newForkPosition_, data, count, &lastStatus_);
    newForkPosition_ += static_cast<uint64_t>(written);
    return static_cast<long>(written);
  }
  return static_cast<long>(fork_->Write(data, count, &lastStatus_));
}

long ForkFile::Read(void* data, long count) {
  if (!fork_ || (data == nullptr && count > 0)) {
    lastStatus_ = paramErr;
    return 0;
  }
  if (count <= 0) return 0;
  return static_cast<long>(fork_->Read(data, count, &lastStatus_));
}

bool ForkFile::GetOpenedAttributes(uint32_t* mode, int64_t* modified) const {
  if (newForkOpen_ || !fork_ || fork_->KnowsFinderInfo() || fork_->Mode() == 0) return false;
  *mode = fork_->Mode();
  *modified = fork_->Modified();
  return true;
}

bool ForkFile::OpenedForkUnchanged() const { return newForkOpen_ || !fork_ || fork_->Unchanged(); }

long ForkFile::GetForkSize() {
  if (newForkOpen_) return static_cast<long>(newFile_->Size(KindOf(newForkIsResource_)));
  return fork_ ? static_cast<long>(fork_->Size()) : -1;
}

bool ForkFile::SetForkSize(long size) {
  if ((!fork_ && !newForkOpen_) || size < 0) {
    lastStatus_ = paramErr;
    return false;
  }
  if (newForkOpen_) {
    lastStatus_ = newFile_->SetSize(KindOf(newForkIsResource_), size);
    if (lastStatus_ == noErr) newForkPosition_ = static_cast<uint64_t>(size);
    return lastStatus_ == noErr;
  }
  lastStatus_ = fork_->SetSize(size);
  return lastStatus_ == noErr;
}

bool ForkFile::Close() {
  if (newFile_) {
    if (!newForkOpen_) return false;
    newForkOpen_ = false;
    lastStatus_ = noErr;
    return true;
  }
  if (!fork_) return false;
  lastStatus_ = fork_->Close();
  fork_.reset();
  return lastStatus_ == noErr;
}

bool ForkFile::ChangeFinderInfo(const std::function<void(UInt8* info)>& apply) {
  if (!url_) return false;
  if (newFile_) {
    fs::FinderInfo info = newFile_->GetFinderInfo();
    apply(info.data());
    newFile_->SetFinderInfo(info);
    lastStatus_ = noErr;
    return true;
  }
  if (fork_ && fork_->HoldsFinderInfo()) {
    fs::FinderInfo info = fork_->GetFinderInfo();
    apply(info.data());
    fork_->SetFinderInfo(info);
    lastStatus_ = noErr;
    return true;
  }
  lastStatus_ = fs::ModifyFinderInfo(url_->hostPath.Bytes(),
                                     [&](fs::FinderInfo* info) { apply(info->data()); });
  return lastStatus_ == noErr;
}

bool ForkFile::ReadFinderInfo(UInt8* info) {
  if (!url_) return false;
  fs::FinderInfo bytes;
  if (newFile_) {
    bytes = newFile_->GetFinderInfo();
  } else if (fork_ && fork_->KnowsFinderInfo()) {
    bytes = fork_->GetFinderInfo();
  } else {
    lastStatus_ = fs::ReadFinderInfo(url_->hostPath.Bytes(), &bytes);
    if (lastStatus_ != noErr) return false;
  }
  std::copy(bytes.begin(), bytes.end(), info);
  return true;
}

bool ForkFile::SetFileFinderInfo(const FileInfoChange& change) {
  return ChangeFinderInfo([&change](UInt8* info) { ApplyFileChange(change, info); });
}

bool ForkFile::SetFolderFinderInfo(const FolderInfoChange& change) {
  return ChangeFinderInfo([&change](UInt8* info) { ApplyFolderChange(change, info); });
}

bool ForkFile::GetFileFinderInfo(FileInfoChange* info) {
  UInt8 bytes[32];
  if (info == nullptr || !ReadFinderInfo(bytes)) return false;
  info->mask = kAllFileFields;
  info->fileType = fs::FileType(bytes);
  info->fileCreator = fs::FileCreator(bytes);
  info->finderFlags = fs::FinderFlags(bytes);
  info->location = fs::FinderLocation(bytes);
  info->reservedField = fs::FileReservedField(bytes);
  return true;
}

bool ForkFile::GetFolderFinderInfo(FolderInfoChange* info) {
  UInt8 bytes[32];
  if (info == nullptr || !ReadFinderInfo(bytes)) return false;
  info->mask = kAllFolderFields;
  info->windowBounds = fs::FolderWindowBounds(bytes);
  info->finderFlags = fs::FinderFlags(bytes);
  info->location = fs::FinderLocation(bytes);
  return true;
}
