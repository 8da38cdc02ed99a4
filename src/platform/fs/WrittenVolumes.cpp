#include "platform/fs/WrittenVolumes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {
namespace {

struct Volume {
  dev_t device;
  int fd;
};

struct Volumes {
  std::mutex lock;
  std::vector<Volume> list;
  // A file system was written on that no descriptor holds (none could be opened):
  // the next flush flushes every file system, as it cannot name that one.
  bool unheld = false;
  // Counts the flushes, so that a thread's memory of the last file system it noted
  // does not outlive the list it was noted in.
  std::atomic<uint64_t> flushes{0};
};

Volumes& State() {
  static auto* volumes = new Volumes;
  return *volumes;
}

// The file system this thread noted last, and in which list: most files of a run are
// made on one, so the list's lock is taken once per thread and flush.
struct LastNoted {
  uint64_t flushes = UINT64_MAX;
  dev_t device = 0;
};
thread_local LastNoted lastNoted;

}  // namespace

void NoteWrittenVolume(int folderFd) {
  struct stat st;
  if (fstat(folderFd, &st) != 0) return;
  Volumes& v = State();
  const uint64_t flushes = v.flushes.load(std::memory_order_acquire);
  if (lastNoted.flushes == flushes && lastNoted.device == st.st_dev) return;
  std::lock_guard<std::mutex> hold(v.lock);
  bool known = false;
  for (const Volume& volume : v.list) known = known || volume.device == st.st_dev;
  if (!known) {
    // A descriptor of its own: the errors a flush reports are those met since it was
    // opened, and those of writes that come after it.
    int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      v.unheld = true;
      return;
    }
    v.list.push_back(Volume{st.st_dev, fd});
  }
  lastNoted.flushes = v.flushes.load(std::memory_order_relaxed);
  lastNoted.device = st.st_dev;
}

OSErr FlushWrittenVolumes() {
  Volumes& v = State();
  std::vector<Volume> list;
  bool unheld = false;
  {
    std::lock_guard<std::mutex> hold(v.lock);
    list.swap(v.list);
    std::swap(unheld, v.unheld);
    v.flushes.fetch_add(1, std::memory_order_release);
  }
  // What no descriptor holds still reaches the disk, though a write error there
  // cannot be told apart from the others' now.
  if (unheld) sync();
  int first = 0;
  for (const Volume& volume : list) {
    if (syncfs(volume.fd) != 0 && first == 0) first = errno;
    close(volume.fd);
  }
  return StatusFromErrno(first);
}

}  // namespace platform::fs
