// Payload files: each holds one fork of one file as a single zlib stream (RFC 1950,
// default level), with no framing of its own. Names come from one process-wide
// counter: data1.dat, data2.dat ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "files/PathString.h"

class PayloadSource;
class ForkFile;
class NewForkFile;
class PayloadArchive;
class PayloadDecoder;
class PayloadPrefetch;
struct PrefetchJob;
class Sha256;

// The most decoded bytes a payload's decoding hands on at once: the fork is written in
// blocks of this size.
constexpr size_t kPayloadBlock = 256 * 1024;

// Adds 1 to the counter and gives "data<N>.dat" for the new value.
std::string NextPayloadName();
// Sets the counter back so that the next name is data1.dat.
void ResetPayloadNames();

// An open payload of the running bundle, decoded into a fork in bounded blocks so
// that no fork is ever held in memory whole. The preferred decoder reads it first
// (PayloadDecoder.h); a stream it refuses is read again by zlib, the reference, from
// the start. During an installation the payloads are decoded ahead on helper threads
// (PayloadPrefetch.h) and only written here; the outcome is the same. Not copyable.
class PayloadStream {
 public:
  // Takes the next bytes of a fork; false stops the decoding.
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;
  // Drops what the sink was given so far, as the reference decoder starts again; false
  // stops the decoding.
  using Restart = std::function<bool()>;

  // Reads the payloads of payloads, which must outlive the stream.
  explicit PayloadStream(const PayloadSource& payloads);
  ~PayloadStream();
  PayloadStream(const PayloadStream&) = delete;
  PayloadStream& operator=(const PayloadStream&) = delete;

  // Finds and opens the payload called name, taking it from prefetch when that has it
  // decoded ahead; false when it is missing or unreadable.
  bool Open(const char* name, PayloadPrefetch* prefetch = nullptr);
  // Opens the payload only where payloads are placed (BundleResources::OpenPlaced),
  // as a helper thread may; *placed is false when only a full look-up can find it.
  // In a bundle whose payloads are archived (PayloadArchive.h), both read the entry of
  // the name from the archive; it is placed.
  bool OpenPlaced(const char* name, bool* placed);
  // Tells the host that the payload called name of payloads will be read soon.
  static void Advise(const PayloadSource& payloads, const char* name);
  // Whether the open payload's first bytes are in memory (ForkFile::NextBytesInMemory).
  bool InMemory() const;
  // Decodes the whole stream into the open fork of a file being made, from its current
  // position. True when
  // the stream was complete and valid (its Adler-32 included), every byte was written
  // and, in a bundle with a manifest, the payload file's SHA-256 is the one listed.
  // Otherwise false, and the fork is left empty. With a digest, the bytes written into
  // the fork are hashed into it as they are written.
  bool DecodeInto(NewForkFile& fork, Sha256* digest = nullptr);
  // The same decoding into sink; false when the stream was not complete and valid or
  // the sink or restart stopped it.
  bool DecodeTo(const Sink& sink, const Restart& restart);
  void Close();

 private:
  bool Reopen();
  // Opens name's entry of the bundle's archive.
  bool OpenEntry(const char* name);
  // Up to count bytes more of the open payload; -1 on failure.
  long ReadSource(uint8_t* data, long count);
  bool DecodeWith(PayloadDecoder& decoder, const Sink& sink);
  // Reads the rest of the payload into hash and compares it with the manifest's.
  bool MatchesManifest(Sha256& hash, bool atEnd);

  const PayloadSource& payloads_;
  std::string name_;
  bool placedOnly_ = false;  // opened by OpenPlaced, and reopened the same way
  bool checked_ = false;     // the bundle has a manifest
  std::string expected_;     // the payload's hash there; empty: not listed
  std::unique_ptr<ForkFile> source_;
  // An archived payload: the archive, and the entry's place and the position in it.
  std::shared_ptr<const PayloadArchive> archive_;
  uint64_t entryOffset_ = 0;
  uint64_t entryLength_ = 0;
  uint64_t entryPosition_ = 0;
  std::shared_ptr<PrefetchJob> job_;  // the payload as decoded ahead, if it was
};
