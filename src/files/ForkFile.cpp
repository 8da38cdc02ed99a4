#include "files/ForkFile.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "files/DeleteTree.h"
#include "platform/bundle/MainBundle.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/CatalogIterator.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/Fork.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/PathConversion.h"

namespace fs = platform::fs;

namespace {

constexpr size_t kCopyBufferSize = 262144;
constexpr OSType kBusyFileType = FourCC("bzy ");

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

void SetFlag(fs::FinderInfo* info, UInt16 flag, bool on) {
  UInt16 flags = fs::FinderFlags(info->data());
  flags = on ? static_cast<UInt16>(flags | flag) : static_cast<UInt16>(flags & ~flag);
  fs::SetFinderFlags(info->data(), flags);
}

// Copying: one buffer for every fork of the whole copy.
class Copier {
 public:
  Copier() : buffer_(kCopyBufferSize) {}

  // Copies the object at source to target (which does not exist yet). *created tells
  // whether target was made, so that a failure can take it back.
  OSErr Copy(const std::string& source, const fs::CatalogInfo& info, const std::string& target,
             bool* created) {
    *created = false;
    fs::FinderInfo finder;
    if (OSErr status = fs::ReadFinderInfo(source, &finder)) return status;
    // The copy is new to the Finder.
    SetFlag(&finder, kHasBeenInited, false);
    switch (info.kind) {
      case fs::ObjectKind::kFile:
        return CopyFile(source, info, finder, target, created);
      case fs::ObjectKind::kFolder:
        return CopyFolder(source, info, finder, target, created);
      case fs::ObjectKind::kLink:
        return CopyLink(source, info, finder, target, created);
      case fs::ObjectKind::kOther:
        break;
    }
    return paramErr;
  }

 private:
  OSErr CopyFork(const std::string& source, const std::string& target, fs::Fork::Kind kind,
                 const fs::FinderInfo* finder) {
    std::unique_ptr<fs::Fork> in;
    if (OSErr status = fs::Fork::Open(source, kind, fs::Fork::Access::kRead, &in)) return status;
    if (kind == fs::Fork::Kind::kResource && in->Size() == 0) return in->Close();
    std::unique_ptr<fs::Fork> out;
    if (OSErr status = fs::Fork::Open(target, kind, fs::Fork::Access::kWrite, &out)) {
      return status;
    }
    OSErr status = noErr;
    for (;;) {
      int64_t got = in->Read(buffer_.data(), static_cast<int64_t>(buffer_.size()), &status);
      if (status != noErr || got == 0) break;
      if (out->Write(buffer_.data(), got, &status) != got) {
        if (status == noErr) status = ioErr;
        break;
      }
    }
    // The resource fork's sidecar takes the final Finder information with its head.
    if (finder != nullptr && out->HoldsFinderInfo()) out->SetFinderInfo(*finder);
    OSErr closed = out->Close();
    in->Close();
    return status != noErr ? status : closed;
  }

  OSErr CopyFile(const std::string& source, const fs::CatalogInfo& info,
                 const fs::FinderInfo& finder, const std::string& target, bool* created) {
    // Marked busy until its forks are complete.
    fs::FinderInfo busy = finder;
    fs::SetFileType(busy.data(), kBusyFileType);
    if (OSErr status = fs::CreateFile(target, busy)) return status;
    *created = true;
    if (OSErr status = CopyFork(source, target, fs::Fork::Kind::kData, nullptr)) return status;
    if (OSErr status = CopyFork(source, target, fs::Fork::Kind::kResource, &finder)) {
      return status;
    }
    OSErr status = fs::ModifyFinderInfo(target, [&](fs::FinderInfo* i) { *i = finder; });
    if (status != noErr) return status;
    return Finish(target, info);
  }

  OSErr CopyFolder(const std::string& source, const fs::CatalogInfo& info,
                   const fs::FinderInfo& finder, const std::string& target, bool* created) {
    if (OSErr status = fs::CreateFolder(target)) return status;
    *created = true;
    if (!fs::IsZero(finder)) {
      OSErr status = fs::ModifyFinderInfo(target, [&](fs::FinderInfo* i) { *i = finder; });
      if (status != noErr) return status;
    }
    fs::CatalogIterator entries;
    if (OSErr status = entries.Open(source, /*followLink=*/false)) return status;
    std::string name;
    fs::ObjectKind kind;
    OSErr status;
    while ((status = entries.Next(&name, &kind)) == noErr) {
      std::string child = fs::HostJoin(source, name);
      fs::CatalogInfo childInfo;
      if ((status = fs::GetCatalogInfo(child, &childInfo)) != noErr) break;
      bool childCreated;
      status = Copy(child, childInfo, fs::HostJoin(target, name), &childCreated);
      if (status != noErr) break;
    }
    entries.Close();
    if (status != errFSNoMoreItems) return status;
    return Finish(target, info);
  }

  OSErr CopyLink(const std::string& source, const fs::CatalogInfo& info,
                 const fs::FinderInfo& finder, const std::string& target, bool* created) {
    std::string linkTarget;
    if (OSErr status = fs::ReadLink(source, &linkTarget)) return status;
    if (OSErr status = fs::CreateLink(linkTarget, target)) return status;
    *created = true;
    if (!fs::IsZero(finder)) {
      OSErr status = fs::ModifyFinderInfo(target, [&](fs::FinderInfo* i) { *i = finder; });
      if (status != noErr) return status;
    }
    return fs::SetTimes(target, info.modified, info.accessed);
  }

  // Permissions (a locked source gives a locked copy) and dates, once the contents
  // are complete.
  static OSErr Finish(const std::string& target, const fs::CatalogInfo& info) {
    if (OSErr status = fs::SetPermissions(target, info.permissions)) return status;
    return fs::SetTimes(target, info.modified, info.accessed);
  }

  std::vector<char> buffer_;
};

// The main bundle's resources folder, worked out once for each main bundle: an
// installation opens every payload there. A resource that is not found there is looked
// up in full, so a folder that has changed since costs only the look-up.
std::string CachedResourcesFolder() {
  struct Cache {
    std::mutex lock;
    std::string bundle;
    std::string resources;
  };
  static auto* cache = new Cache;
  std::string bundle = platform::bundle::MainBundlePath();
  std::lock_guard<std::mutex> hold(cache->lock);
  if (bundle.empty()) return std::string();
  if (bundle != cache->bundle) {
    cache->bundle = bundle;
    cache->resources = platform::bundle::ResourcesPath();
  }
  return cache->resources;
}

fs::Fork::Kind KindOf(bool resource) {
  return resource ? fs::Fork::Kind::kResource : fs::Fork::Kind::kData;
}

// The Finder information a new file starts with.
fs::FinderInfo InitialFinderInfo(const NewFileInfo* info) {
  NewFileInfo defaults;
  const NewFileInfo& settings = info != nullptr ? *info : defaults;
  fs::FinderInfo finder{};
  fs::SetFileType(finder.data(), settings.type);
  fs::SetFileCreator(finder.data(), settings.creator);
  // Invisibility is part of the Finder information the file is made with.
  SetFlag(&finder, kIsInvisible, settings.invisible);
  return finder;
}

}  // namespace

bool CreateFile(const PathString& path, const NewFileInfo* info, bool replaceExisting) {
  HostPath host;
  return PathToHostPath(path, &host) && CreateFile(host, info, replaceExisting);
}

bool CreateFile(const HostPath& path, const NewFileInfo* info, bool replaceExisting) {
  if (!path.IsAbsolute()) return false;
  const std::string& host = path.Bytes();
  fs::CatalogInfo existing;
  if (fs::GetCatalogInfo(host, &existing) == noErr) {
    fs::CatalogInfo target;
    bool folder =
        existing.kind == fs::ObjectKind::kFolder ||
        (existing.kind == fs::ObjectKind::kLink && fs::GetTargetInfo(host, &target) == noErr &&
         target.kind == fs::ObjectKind::kFolder);
    if (folder || !replaceExisting) return false;
    if (!DeleteFile(path, false)) return false;
  }
  if (fs::CreateFile(host, InitialFinderInfo(info)) != noErr) return false;
  if (info != nullptr && info->locked) fs::SetLocked(host, true);
  return true;
}

bool SetFileInvisible(const FSRef& file, bool invisible) {
  if (file.hostPath.empty()) return false;
  return fs::ModifyFinderInfo(file.hostPath.Bytes(), [invisible](fs::FinderInfo* info) {
           SetFlag(info, kIsInvisible, invisible);
         }) == noErr;
}

bool SetFileLocked(const FSRef& file, bool locked) {
  if (file.hostPath.empty()) return false;
  return fs::SetLocked(file.hostPath.Bytes(), locked) == noErr;
}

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
  std::string folder = plain ? CachedResourcesFolder() : std::string();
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
  std::string folder = CachedResourcesFolder();
  if (folder.empty()) return;
  fs::Fork::AdviseRead(fs::HostJoin(folder, hostName));
}

bool ForkFile::NextBytesInMemory() const { return !fork_ || newForkOpen_ || fork_->InMemory(); }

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

bool CopyObject(const PathString& source, const PathString& destinationFolder) {
  HostPath from;
  HostPath into;
  return PathToHostPath(source, &from) && PathToHostPath(destinationFolder, &into) &&
         CopyObject(from, into);
}

bool CopyObject(const HostPath& sourcePath, const HostPath& destinationPath) {
  if (!sourcePath.IsAbsolute() || !destinationPath.IsAbsolute()) return false;
  const std::string& from = sourcePath.Bytes();
  const std::string& into = destinationPath.Bytes();
  fs::CatalogInfo info;
  fs::CatalogInfo folder;
  if (fs::GetCatalogInfo(from, &info) != noErr) return false;
  if (fs::GetTargetInfo(into, &folder) != noErr || folder.kind != fs::ObjectKind::kFolder) {
    return false;
  }
  std::string name(fs::HostBaseName(from));
  std::string resolvedSource;
  if (name == "." || name == ".." || name == "/") {
    if (fs::CanonicalPath(from, &resolvedSource) != noErr) return false;
    name = std::string(fs::HostBaseName(resolvedSource));
    if (name == "/") return false;
  }
  if (info.kind == fs::ObjectKind::kFolder) {
    // Never into itself or one of its own sub-folders.
    std::string realSource;
    std::string realDestination;
    if (fs::CanonicalPath(from, &realSource) != noErr ||
        fs::CanonicalPath(into, &realDestination) != noErr) {
      return false;
    }
    if (realDestination == realSource ||
        realDestination.compare(0, realSource.size() + 1, realSource + "/") == 0) {
      return false;
    }
  }
  std::string target = fs::HostJoin(into, name);
  fs::CatalogInfo existing;
  if (fs::GetCatalogInfo(target, &existing) == noErr) return false;

  Copier copier;
  bool created = false;
  OSErr status = copier.Copy(from, info, target, &created);
  if (status != noErr && created) DeleteAnything(target);
  return status == noErr;
}

bool MoveObject(const PathString& source, const PathString& destinationFolder) {
  HostPath from;
  HostPath into;
  return PathToHostPath(source, &from) && PathToHostPath(destinationFolder, &into) &&
         MoveObject(from, into);
}

bool MoveObject(const HostPath& sourcePath, const HostPath& destinationPath) {
  if (!sourcePath.IsAbsolute() || !destinationPath.IsAbsolute()) return false;
  const std::string& from = sourcePath.Bytes();
  const std::string& into = destinationPath.Bytes();
  std::string_view name = fs::HostBaseName(from);
  if (name == "." || name == ".." || name == "/") return false;
  fs::CatalogInfo info;
  fs::CatalogInfo folder;
  if (fs::GetCatalogInfo(from, &info) != noErr || fs::GetTargetInfo(into, &folder) != noErr ||
      folder.kind != fs::ObjectKind::kFolder || info.volumeID != folder.volumeID) {
    return false;
  }
  return fs::RenameObject(from, fs::HostJoin(into, name)) == noErr;
}
