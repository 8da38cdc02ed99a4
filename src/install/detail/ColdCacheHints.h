// Whether the payloads come from a cold cache, and the hints that then tell the host of
// those ahead. Once a payload is found to be on the disk only, the host is told of the
// payloads up to kReadAhead beyond the one a helper starts, so that their reads are
// under way before a helper gets to them: each helper reads one payload at a time. A
// payload that was not announced and is in memory says that the cache is warm again.
// From a warm cache this costs nothing but a look at each payload's first page.
// Guarded by the prefetch's lock, except Announce.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PayloadSource;

class ColdCacheHints {
 public:
  // Payloads by their index among those the installation asks for: from, up to to.
  struct Range {
    size_t from = 0;
    size_t to = 0;
  };

  // Whether the payload at index was announced to the host.
  bool Announced(size_t index) const { return index < announced_; }
  // The payloads to announce as a helper starts the one at index, of count: each is
  // announced once, by the helper that gets there first. None from a warm cache.
  Range Take(size_t index, size_t count);
  // Tells the host that the payloads of range, of payloads, will be read (without the
  // lock).
  static void Announce(const PayloadSource& payloads, const std::vector<const char*>& names,
                       Range range);
  // What opening a payload found: whether it opened, whether it was in memory, and
  // whether it had been announced.
  void Saw(bool opened, bool inMemory, bool announced);

 private:
  bool cold_ = false;     // the last payloads looked at were not in memory
  size_t announced_ = 0;  // payloads before this one were announced to the host
};
