// How long a kill may land between a replaced file's rename and its sidecar's: a file
// of the given size with Finder information replaces an older one that has a sidecar,
// while a thread watches both names and notes when each changes. Prints the window of
// each round in microseconds, and the time the replacement took.
//
//   replace_window FOLDER [MEGABYTES=200] [ROUNDS=5]
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/Catalog.h"
#include "platform/fs/NewFile.h"

namespace pfs = platform::fs;
using Clock = std::chrono::steady_clock;

namespace {

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool Write(const std::string& path, size_t bytes, uint8_t type) {
  pfs::FinderInfo info{};
  info[0] = type;
  std::unique_ptr<pfs::NewFile> file;
  if (pfs::NewFile::Create(path, info, &file, true) != noErr) return false;
  std::vector<char> block(1 << 20, static_cast<char>(type));
  OSErr status = noErr;
  for (size_t done = 0; done < bytes && status == noErr; done += block.size()) {
    file->Write(pfs::Fork::Kind::kData, done, block.data(), static_cast<int64_t>(block.size()),
                &status);
  }
  return status == noErr && file->Finish() == noErr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: replace_window FOLDER [MEGABYTES=200] [ROUNDS=5]\n");
    return argc < 2 ? 2 : 0;
  }
  const std::string target = std::string(argv[1]) + "/big";
  const std::string sidecar = std::string(argv[1]) + "/._big";
  const size_t bytes = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200) << 20;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  for (int round = 0; round < rounds; ++round) {
    if (!Write(target, bytes, 'a')) return std::perror("old file"), 1;
    const ino_t oldData = InodeOf(target);
    const ino_t oldSidecar = InodeOf(sidecar);
    std::atomic<bool> stop{false};
    Clock::time_point dataAt{};
    Clock::time_point sidecarAt{};
    std::thread watcher([&] {
      bool data = false;
      bool side = false;
      while (!stop.load(std::memory_order_relaxed) && !(data && side)) {
        if (!data && InodeOf(target) != oldData) {
          dataAt = Clock::now();
          data = true;
        }
        if (!side && InodeOf(sidecar) != oldSidecar) {
          sidecarAt = Clock::now();
          side = true;
        }
      }
    });
    Clock::time_point start = Clock::now();
    bool written = Write(target, bytes, 'b');
    Clock::time_point end = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    watcher.join();
    if (!written) return std::perror("new file"), 1;
    auto us = [](Clock::duration d) {
      return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    };
    std::printf("round %d: window %lld us, replacement %lld ms\n", round + 1,
                static_cast<long long>(us(sidecarAt - dataAt)),
                static_cast<long long>(us(end - start) / 1000));
  }
  unlink(target.c_str());
  unlink(sidecar.c_str());
  return 0;
}
