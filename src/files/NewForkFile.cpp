/*
 * Gives a file under construction the streamed interface of a fork. The platform NewFile wants the
 * fork's kind and an offset with each write, so this class keeps both, and opening or closing a
 * fork changes only its own members. The file takes its place in Finish, which also ends any open
 * fork.
 */
#include "files/NewForkFile.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/Fork.h"
#include "platform/fs/NewFile.h"

namespace fs = platform::fs;

namespace {

fs::Fork::Kind KindOf(bool resource) {
  return resource ? fs::Fork::Kind::kResource : fs::Fork::Kind::kData;
}

}  // namespace

NewForkFile::NewForkFile() = default;

NewForkFile::~NewForkFile() {
  // Destruction completes the file, so a caller that gives up must call Abandon first.
  if (file_) Finish();
}

bool NewForkFile::Create(const PathString& path, const NewFileInfo* info, bool replaceExisting) {
  HostPath host;
  // If the conversion leaves host not absolute, the other Create refuses it with paramErr.
  PathToHostPath(path, &host);
  return Create(host, info, replaceExisting);
}

bool NewForkFile::Create(const HostPath& path, const NewFileInfo* info, bool replaceExisting) {
  // Finish still needs the old path_, so the new one is stored only afterwards.
  if (file_) Finish();
  path_ = path;
  if (!path.IsAbsolute()) {
    path_ = HostPath();
    lastStatus_ = paramErr;
    return false;
  }
  lastStatus_ = fs::NewFile::Create(path.Bytes(), InitialFinderInfo(info), &file_, replaceExisting);
  if (lastStatus_ != noErr) return false;
  forkOpen_ = false;
  // Only noted here, because the path does not lead to the new file until Finish.
  lockWhenFinished_ = info != nullptr && info->locked;
  return true;
}

bool NewForkFile::Finish() {
  if (!file_) return false;
  lastStatus_ = file_->Finish();
  file_.reset();
  forkOpen_ = false;
  if (lockWhenFinished_) fs::SetLocked(path_.Bytes(), true);
  lockWhenFinished_ = false;
  return lastStatus_ == noErr;
}

void NewForkFile::Abandon() {
  if (!file_) return;
  file_->Abandon();
  file_.reset();
  forkOpen_ = false;
  lockWhenFinished_ = false;
}

void NewForkFile::SetModeAndDate(std::optional<uint32_t> mode, std::optional<int64_t> modified) {
  if (file_) file_->SetModeAndDate(mode, modified);
}

bool NewForkFile::OpenFork(bool resource) {
  if (!file_) return false;
  // An open fork implies a file: this is set only when file_ exists, and Finish and Abandon clear
  // both. Write and the size calls rely on that and test forkOpen_ alone.
  forkOpen_ = true;
  forkIsResource_ = resource;
  position_ = 0;
  lastStatus_ = noErr;
  return true;
}

long NewForkFile::Write(const void* data, long count) {
  if (!forkOpen_ || (data == nullptr && count > 0)) {
    lastStatus_ = paramErr;
    return 0;
  }
  if (count <= 0) return 0;
  int64_t written = file_->Write(KindOf(forkIsResource_), position_, data, count, &lastStatus_);
  // Moves by what was written, not by what was asked: at 100, a write of 50 that manages 30 leaves
  // the position at 130.
  position_ += static_cast<uint64_t>(written);
  return static_cast<long>(written);
}

long NewForkFile::GetForkSize() {
  return forkOpen_ ? static_cast<long>(file_->Size(KindOf(forkIsResource_))) : -1;
}

bool NewForkFile::SetForkSize(long size) {
  if (!forkOpen_ || size < 0) {
    lastStatus_ = paramErr;
    return false;
  }
  lastStatus_ = file_->SetSize(KindOf(forkIsResource_), size);
  // A failed cut leaves the position where it was.
  if (lastStatus_ == noErr) position_ = static_cast<uint64_t>(size);
  return lastStatus_ == noErr;
}

bool NewForkFile::Close() {
  if (!forkOpen_) return false;
  forkOpen_ = false;
  lastStatus_ = noErr;
  return true;
}

bool NewForkFile::SetFileFinderInfo(const FileInfoChange& change) {
  if (!file_) return false;
  // The change is applied to a copy, so fields outside its mask keep their values when the copy is
  // handed back.
  fs::FinderInfo info = file_->GetFinderInfo();
  ApplyFileChange(change, info.data());
  file_->SetFinderInfo(info);
  lastStatus_ = noErr;
  return true;
}

bool NewForkFile::GetFileFinderInfo(FileInfoChange* info) {
  if (!file_ || info == nullptr) return false;
  *info = FileInfoOf(file_->GetFinderInfo().data());
  return true;
}
