// Lines a long job writes as it goes and reads back at its end, kept on the disk rather
// than in memory: in an unseen file of a folder the caller chooses (ScratchFile.h of
// platform/fs), made once a block of them is waiting, so that a short job never makes
// one. Where none can be made, the lines stay in memory. Not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/PathString.h"

namespace platform::fs {
class ScratchFile;
}

class SpoolFile {
 public:
  // The file is made in folder (empty: everything stays in memory).
  explicit SpoolFile(HostPath folder);
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Adds text (whole lines, each ended by '\n').
  void Append(std::string_view text);
  // How many bytes were appended; cutting back to such a size drops what came after.
  uint64_t Size() const { return written_ + pending_.size(); }
  void Truncate(uint64_t size);
  // Calls each with every line in order, without its '\n', until it returns false.
  // False when the spool cannot be read back whole: a write or a read failed.
  bool ForEachLine(const std::function<bool(std::string_view line)>& each) const;

 private:
  void Flush();

  HostPath folder_;
  std::unique_ptr<platform::fs::ScratchFile> file_;
  bool noFile_ = false;  // none could be made: everything stays in pending_
  bool failed_ = false;  // a write failed: the file lacks lines
  uint64_t written_ = 0;
  std::string pending_;
};
