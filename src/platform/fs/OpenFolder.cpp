#include "platform/fs/OpenFolder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/fs/PathConversion.h"
#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {

struct OpenFolder::Descriptor {
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() { close(fd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

namespace {

using Shared = std::shared_ptr<const OpenFolder::Descriptor>;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Anchors a run holds at first: enough for any real tree, in a process's usual 1024
// descriptors.
constexpr size_t kFirstMostAnchors = 256;
// A path holds at most about 2048 folders; descriptors kept for the rest of the process.
constexpr size_t kDeepestAnchors = PATH_MAX / 2 + 64;
constexpr rlim_t kSpareDescriptors = 256;

// How many anchors the process may hold once a tree is deeper than the first limit:
// each level of it held open keeps the walks short, so the limit on descriptors is
// raised toward its hard limit as far as that takes.
size_t RaisedMostAnchors() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return kFirstMostAnchors;
  const rlim_t wanted = kDeepestAnchors + kSpareDescriptors;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return kDeepestAnchors;
  if (limit.rlim_cur <= kFirstMostAnchors + kSpareDescriptors) return kFirstMostAnchors;
  return std::min<size_t>(kDeepestAnchors, limit.rlim_cur - kSpareDescriptors);
}

struct Anchored {
  uint64_t id;
  std::string path;
  Shared descriptor;
};

struct Anchors {
  std::mutex lock;
  std::vector<Anchored> list;
  uint64_t lastId = 0;
  size_t most = kFirstMostAnchors;
  bool raised = false;
};

Anchors& State() {
  static auto* anchors = new Anchors;
  return *anchors;
}

// How many bytes of path root covers when path is root or lies below it; 0 otherwise.
size_t Covers(std::string_view root, std::string_view path) {
  if (path.substr(0, root.size()) != root) return 0;
  if (path.size() == root.size()) return root.size();
  if (root == "/") return 1;
  return path[root.size()] == '/' ? root.size() + 1 : 0;
}

// The anchor at or above path made last (anchors nest as the folders they hold, so the
// deepest), and what of path lies below it.
Shared Deepest(std::string_view path, std::string_view* rest) {
  Anchors& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  for (auto it = a.list.rbegin(); it != a.list.rend(); ++it) {
    if (size_t covered = Covers(it->path, path)) {
      *rest = path.substr(covered);
      return it->descriptor;
    }
  }
  return nullptr;
}

OSErr StatusOfStep(int error) {
  // A link, or anything but a folder, where a folder was to be entered.
  return error == ELOOP || error == ENOTDIR ? dirNFErr : StatusFromErrno(error);
}

// Goes down from base through the components of rest, never following a link.
OSErr Descend(Shared base, std::string_view rest, Shared* out) {
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string name(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") return paramErr;
    int fd = openat(base->fd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0) return StatusOfStep(errno);
    base = std::make_shared<const OpenFolder::Descriptor>(fd);
  }
  *out = std::move(base);
  return noErr;
}

OSErr Reach(const std::string& folder, bool followLast, Shared* out) {
  if (folder.empty()) return paramErr;
  // A path reached step by step has no length limit of its own; it keeps the host's,
  // so that what cannot be named cannot be made either.
  if (folder.size() >= PATH_MAX) return bdNamErr;
  std::string_view rest;
  if (Shared base = Deepest(folder, &rest)) return Descend(std::move(base), rest, out);
  if (!followLast && folder != "/") {
    Shared parent;
    if (OSErr status = Reach(HostDirName(folder), true, &parent)) return status;
    return Descend(std::move(parent), HostBaseName(folder), out);
  }
  int fd = open(folder.c_str(), kFolderFlags);
  if (fd < 0) return StatusFromErrno(errno);
  *out = std::make_shared<const OpenFolder::Descriptor>(fd);
  return noErr;
}

}  // namespace

OSErr OpenFolder::Open(const std::string& folder) {
  descriptor_.reset();
  return Reach(folder, true, &descriptor_);
}

OSErr OpenFolder::OpenParentOf(const std::string& path, std::string* name) {
  descriptor_.reset();
  std::string_view base = HostBaseName(path);
  if (base.empty() || base == "." || base == ".." || base == "/") return paramErr;
  if (path.size() >= PATH_MAX) return bdNamErr;
  *name = std::string(base);
  return Open(HostDirName(path));
}

bool OpenFolder::OpenAnchoredParentOf(const std::string& path, std::string* name) {
  descriptor_.reset();
  std::string_view base = HostBaseName(path);
  if (base.empty() || base == "." || base == ".." || base == "/") return false;
  const std::string folder = HostDirName(path);
  std::string_view rest;
  Shared anchor = Deepest(folder, &rest);
  if (anchor == nullptr || !rest.empty()) return false;
  *name = std::string(base);
  descriptor_ = std::move(anchor);
  return true;
}

int OpenFolder::Fd() const { return descriptor_ != nullptr ? descriptor_->fd : -1; }

OSErr FolderAnchor::Anchor(const std::string& path, bool followLink) {
  Release();
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  Shared descriptor;
  if (OSErr status = Reach(folder, followLink, &descriptor)) return status;
  Anchors& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  if (a.list.size() >= a.most && !a.raised) {
    a.raised = true;
    a.most = RaisedMostAnchors();
  }
  // Beyond the limit the folder was only opened and checked; it closes again.
  if (a.list.size() < a.most) {
    id_ = ++a.lastId;
    a.list.push_back(Anchored{id_, std::move(folder), std::move(descriptor)});
  }
  return noErr;
}

void FolderAnchor::Release() {
  if (id_ == 0) return;
  Anchors& a = State();
  std::lock_guard<std::mutex> hold(a.lock);
  for (auto it = a.list.begin(); it != a.list.end(); ++it) {
    if (it->id == id_) {
      a.list.erase(it);
      break;
    }
  }
  id_ = 0;
}

}  // namespace platform::fs
