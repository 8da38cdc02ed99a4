// The progress of packing as its author sees it: on a terminal one live line (files and
// bytes done of the total, speed, time left) redrawn in place; anywhere else one line per
// file, flushed as it is written. Safe to call from every packing thread. Not copyable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class BuildProgress {
 public:
  BuildProgress(FILE* out, bool live, int totalFiles, uint64_t totalBytes);
  BuildProgress(const BuildProgress&) = delete;
  BuildProgress& operator=(const BuildProgress&) = delete;

  // Bytes more read by a packer.
  void AddBytes(uint64_t bytes);
  // A file is packed; shown names it.
  void FileDone(const std::string& shown);
  // Ends the live line, so that what follows starts on a line of its own.
  void Finish();

  // "1.5 MB", "12 KB": sizes as people read them.
  static std::string Size(uint64_t bytes);

 private:
  void Draw(const std::string& shown);

  FILE* out_;
  bool live_;
  int totalFiles_;
  uint64_t totalBytes_;
  std::atomic<uint64_t> bytes_{0};
  std::mutex lock_;
  int files_ = 0;
  bool drawn_ = false;
  std::string lastShown_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDraw_{};
};
