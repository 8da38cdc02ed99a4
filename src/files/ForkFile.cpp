/*
 * Opens one fork at a time of the file named by url_ and passes reads, writes and size changes on
 * to a platform Fork, reporting through the return value and lastStatus_. A path must be set
 * before a fork can be opened. Finder information takes one of two routes: through the open fork
 * when that fork has it, otherwise to the file by its path.
 */
#include "files/ForkFile.h"

#include <algorithm>

#include "platform/fs/Catalog.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/Fork.h"
#include "platform/fs/PathConversion.h"

namespace fs = platform::fs;

ForkFile::ForkFile() = default;

ForkFile::~ForkFile() {
  // The status of this Close is lost, so a caller that must know whether its data was written
  // calls Close itself.
  if (fork_) fork_->Close();
}

bool ForkFile::SetPath(const PathString& path) {
  url_ = PathToURL(path);
  return true;
}

bool ForkFile::SetPath(const HostPath& path) {
  url_ = PathToURL(path);
  return true;
}

bool ForkFile::NextBytesInMemory() const { return !fork_ || fork_->InMemory(); }

long ForkFile::ReadAt(uint64_t offset, void* data, long count) const {
  if (!fork_ || (data == nullptr && count > 0)) return -1;
  OSErr status = noErr;
  // The status goes to a local, not to lastStatus_, so threads reading at the same time do not
  // write to a shared member.
  int64_t got = fork_->ReadAt(offset, data, count, &status);
  return status == noErr ? static_cast<long>(got) : -1;
}

bool ForkFile::InMemoryAt(uint64_t offset) const { return !fork_ || fork_->InMemoryAt(offset); }

void ForkFile::AdviseRange(uint64_t offset, uint64_t length) const {
  if (fork_) fork_->AdviseRange(offset, length);
}

bool ForkFile::OpenToRead(const HostPath& path) {
  // Close writes lastStatus_, so it has to come before the fnfErr set below. OpenFork leaves that
  // value alone when nothing is found, which is how the caller gets to see it.
  if (fork_) Close();
  SetPath(path);
  lastStatus_ = fnfErr;
  return OpenDataFork(kForkRead);
}

bool ForkFile::OpenDataFork(int access) { return OpenFork(false, access); }

bool ForkFile::OpenResourceFork(int access) { return OpenFork(true, access); }

bool ForkFile::OpenFork(bool resource, int access) {
  if (!url_) return false;
  fs::Fork::Access permission;
  // The flags are tested in this order and the first match wins: kForkRead | kForkWrite (0x06)
  // opens for reading only. Both directions need kForkReadWrite by itself.
  if (access & kForkRead) {
    permission = fs::Fork::Access::kRead;
  } else if (access & kForkWrite) {
    permission = fs::Fork::Access::kWrite;
  } else if (access & kForkReadWrite) {
    permission = fs::Fork::Access::kReadWrite;
  } else {
    return false;
  }
  // From here on the earlier fork is gone even if the new one fails to open; a missing path or a
  // bad access value returns before this and leaves it open.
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
  if (!fork_ || (data == nullptr && count > 0)) {
    lastStatus_ = paramErr;
    return 0;
  }
  // An empty write succeeds without touching lastStatus_, which may still hold an earlier error.
  if (count <= 0) return 0;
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
  // Neither output is written when this returns false.
  if (!fork_ || fork_->KnowsFinderInfo() || fork_->Mode() == 0) return false;
  *mode = fork_->Mode();
  *modified = fork_->Modified();
  return true;
}

bool ForkFile::OpenedForkUnchanged() const { return !fork_ || fork_->Unchanged(); }

long ForkFile::GetForkSize() { return fork_ ? static_cast<long>(fork_->Size()) : -1; }

bool ForkFile::SetForkSize(long size) {
  if (!fork_ || size < 0) {
    lastStatus_ = paramErr;
    return false;
  }
  lastStatus_ = fork_->SetSize(size);
  return lastStatus_ == noErr;
}

bool ForkFile::Close() {
  if (!fork_) return false;
  lastStatus_ = fork_->Close();
  // The fork is dropped even when closing it failed, so a second Close returns false and cannot
  // retry.
  fork_.reset();
  return lastStatus_ == noErr;
}

bool ForkFile::ChangeFinderInfo(const std::function<void(UInt8* info)>& apply) {
  if (!url_) return false;
  // On this route success means only that the fork took the change; it is written later, when the
  // fork is closed.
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
  // The fork is asked first because changes handed to it may not be on the disk yet.
  if (fork_ && fork_->KnowsFinderInfo()) {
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
  // The null test comes first, so a null info leaves lastStatus_ as it was.
  if (info == nullptr || !ReadFinderInfo(bytes)) return false;
  *info = FileInfoOf(bytes);
  return true;
}

bool ForkFile::GetFolderFinderInfo(FolderInfoChange* info) {
  UInt8 bytes[32];
  if (info == nullptr || !ReadFinderInfo(bytes)) return false;
  *info = FolderInfoOf(bytes);
  return true;
}
