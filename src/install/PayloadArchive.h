// The payload archive: every payload of a bundle in one file, Resources/payloads.dat,
// so that a tree of many small files costs one file of the bundle instead of one per
// fork. Each payload is the same zlib stream a payload file holds; payload dataN.dat
// is entry N. A description says that its bundle has this form (InstallerPackage.h);
// a bundle without it keeps one file per payload.
//
// Layout, integers little-endian:
//   head      16 bytes: the magic "INSTPAYS", the version (u32, 1), four zero bytes
//   payloads  the streams, one after the other in the order of their numbers
//   index     count entries of 48 bytes: offset (u64), length (u64), SHA-256 (32 bytes)
//             of the payload's bytes
//   tail      24 bytes: count (u64), the index's offset (u64), the magic "INSTPIDX"
// The tail ends the file, the index ends where the tail starts, and every payload lies
// between head and index, entries in ascending order and never overlapping. The
// SHA-256 of head, index and tail, together, is the index hash: a description of a
// bundle with a manifest carries it, so that the manifest vouches for the description,
// the description for the index and the index for every payload, and no payload needs
// the whole archive read to be checked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/PathString.h"

class ForkFile;

class PayloadArchive {
 public:
  static constexpr const char* kFileName = "payloads.dat";
  static constexpr uint32_t kVersion = 1;
  static constexpr size_t kHeadSize = 16;
  static constexpr size_t kEntrySize = 48;
  static constexpr size_t kTailSize = 24;
  static constexpr char kHeadMagic[9] = "INSTPAYS";
  static constexpr char kTailMagic[9] = "INSTPIDX";

  struct Entry {
    uint64_t offset = 0;
    uint64_t length = 0;
    std::array<uint8_t, 32> hash{};
  };

  // Reads size bytes at offset into data; false when they cannot all be had.
  using Reader = std::function<bool(uint64_t offset, void* data, size_t size)>;

  // The layout of an archive of fileSize bytes, checked whole: head, tail and every
  // entry as the layout above says. indexHash gets the index hash in lower-case
  // hexadecimal. False, with why, for anything else; memory stays bounded whatever
  // the count.
  static bool Check(const Reader& read, uint64_t fileSize, uint64_t* count, uint64_t* indexOffset,
                    std::string* indexHash, std::string* why);

  // The entry number of a payload name: N for "dataN.dat" (decimal, no leading zero);
  // 0 for any other name.
  static uint64_t EntryNumber(std::string_view name);

  // Opens and checks the archive at path; false, with why, when it is not one.
  bool Open(const HostPath& path, std::string* why);
  PayloadArchive();
  ~PayloadArchive();
  PayloadArchive(const PayloadArchive&) = delete;
  PayloadArchive& operator=(const PayloadArchive&) = delete;

  uint64_t Count() const { return count_; }
  const std::string& IndexHash() const { return indexHash_; }
  // Entry number (1 to Count()); false when there is none or it cannot be read, or it
  // no longer lies inside the payloads. Safe on several threads at once.
  bool GetEntry(uint64_t number, Entry* entry) const;
  // Up to count bytes at offset, -1 on failure; as ForkFile::ReadAt. Safe on several
  // threads at once.
  long ReadAt(uint64_t offset, void* data, long count) const;
  bool InMemoryAt(uint64_t offset) const;
  void AdviseRange(uint64_t offset, uint64_t length) const;

 private:
  std::unique_ptr<ForkFile> file_;
  uint64_t count_ = 0;
  uint64_t indexOffset_ = 0;
  std::string indexHash_;
};

// The SHA-256 of an entry in lower-case hexadecimal, as the manifest writes hashes.
std::string EntryHashHex(const PayloadArchive::Entry& entry);
