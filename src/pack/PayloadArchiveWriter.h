// Writes a payload archive (install/PayloadArchive.h) while packing threads compress
// its payloads in any order: each payload goes into the file in the order of its
// number, written straight through by the thread whose payload is next and held in
// memory by the others until it is. What is held at once stays within a budget: a
// thread over it waits until its payload is next, which the one packing the next
// payload never does, so packing always moves. The file is written from start to end
// once, its hash taken as it goes. Not copyable.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/PathString.h"
#include "install/BundleManifest.h"

class PayloadArchiveWriter {
 public:
  // The most bytes of payloads that are not next that are held at once.
  static constexpr size_t kDefaultBudget = 64 * 1024 * 1024;

  explicit PayloadArchiveWriter(size_t budget = kDefaultBudget);
  ~PayloadArchiveWriter();
  PayloadArchiveWriter(const PayloadArchiveWriter&) = delete;
  PayloadArchiveWriter& operator=(const PayloadArchiveWriter&) = delete;

  // Makes the archive at path, where nothing may be; false when it cannot be made.
  bool Create(const HostPath& path);

  // One payload being written, by one thread.
  class Payload {
   public:
    bool Write(const void* data, size_t size);
    // The payload is complete; false when the archive failed.
    bool Close();

   private:
    friend class PayloadArchiveWriter;
    // Once the payload is next, writes what was held and goes straight through after.
    bool TakeTurnLocked();
    PayloadArchiveWriter* owner_ = nullptr;
    uint64_t number_ = 0;
    bool direct_ = false;  // written straight into the file
    std::string held_;     // what was written before it was next
    Sha256 hash_;
    uint64_t offset_ = 0;
    uint64_t length_ = 0;
  };

  // Starts payload number (dataN.dat is number N); false when the archive failed.
  bool Begin(uint64_t number, Payload* payload);
  // Gives up the archive: a payload will not come, or packing stops. Threads waiting
  // for their turn are let go, and every call after fails.
  void Fail();
  // Writes the index and the tail once payloads 1 to N have all been written (and
  // nothing else), and closes the file. indexHash and fileHash get the index hash and
  // the whole file's SHA-256; false when a payload is missing or anything failed.
  bool Finish(uint64_t* count, std::string* indexHash, std::string* fileHash);
  const HostPath& Path() const { return path_; }

 private:
  struct Held {
    std::string bytes;
    std::array<uint8_t, 32> hash;
  };
  bool WriteLocked(const void* data, size_t size);
  bool AddEntryLocked(uint64_t offset, uint64_t length, const std::string& hashHex);
  // Writes the held payloads that are next, in order.
  bool DrainLocked();

  size_t budget_;
  HostPath path_;
  FILE* file_ = nullptr;
  std::mutex lock_;
  std::condition_variable turn_;  // next_ moved, or the archive failed
  bool failed_ = false;
  uint64_t next_ = 1;  // the number of the payload that goes into the file next
  uint64_t end_ = 0;   // bytes written into the file
  size_t heldBytes_ = 0;
  std::map<uint64_t, Held> closed_;  // complete, waiting for their turn
  std::vector<uint8_t> index_;
  Sha256 fileHash_;
};
