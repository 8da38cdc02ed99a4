// The progress of packing as its author sees it: on a terminal that can redraw, one live
// line (files and bytes done of the total, speed, time left, the last file's name)
// redrawn in place within the terminal's width; anywhere else (a pipe, a file, a
// terminal whose TERM is "dumb") one plain line per file, flushed as it is written.
// Names are shown with their control characters escaped. Safe to call from every
// packing thread. Not copyable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/term/LiveLine.h"

class BuildProgress {
 public:
  // Progress written to out; it is live only when out is the standard error stream and
  // that stream is a terminal that can redraw.
  BuildProgress(FILE* out, int totalFiles, uint64_t totalBytes);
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
  platform::term::LiveLine line_;
  bool live_;
  int totalFiles_;
  uint64_t totalBytes_;
  std::atomic<uint64_t> bytes_{0};
  std::mutex lock_;
  int files_ = 0;
  std::string lastShown_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDraw_{};
};
