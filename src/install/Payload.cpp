/*
 * Streams packed forks back out: a payload is opened by name, decoded block by block and handed to
 * a sink, and its packed bytes are hashed where a digest is expected. An open stream draws on a
 * claimed prefetch job, an archive entry or a payload file. ReadSource and Reopen hide the
 * difference between the last two from the decoding loop, while a job goes its own way in
 * DecodeInto. Buffers and decoders belong to the thread, not the stream, so a sink must not decode
 * another payload on the same thread.
 */
#include "install/Payload.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/BundleResources.h"
#include "files/ForkFile.h"
#include "files/NewForkFile.h"
#include "install/BundleManifest.h"
#include "install/PayloadArchive.h"
#include "install/PayloadDecoder.h"
#include "install/PayloadPrefetch.h"
#include "install/PayloadSource.h"

namespace {

int payloadCounter = 0;

// Block sizes of the streaming decoder: memory stays bounded whatever a fork's size,
// and the fork is written in large blocks.
constexpr size_t kInputChunk = 256 * 1024;
constexpr size_t kOutputChunk = kPayloadBlock;

// The decoders and blocks of one thread, kept from one fork to the next: setting them
// up costs more than decoding a small fork.
struct DecodeBuffers {
  // A failed allocation leaves null here instead of throwing; DecodeWith tests both blocks before
  // it uses them.
  std::unique_ptr<uint8_t[]> input{new (std::nothrow) uint8_t[kInputChunk]};
  std::unique_ptr<uint8_t[]> output{new (std::nothrow) uint8_t[kOutputChunk]};
  std::unique_ptr<PayloadDecoder> zlib;
  std::unique_ptr<PayloadDecoder> isal;
};

DecodeBuffers& Buffers() {
  thread_local DecodeBuffers buffers;
  return buffers;
}

PayloadDecoder* Decoder(PayloadDecoder::Kind kind) {
  DecodeBuffers& buffers = Buffers();
  std::unique_ptr<PayloadDecoder>& decoder =
      kind == PayloadDecoder::Kind::kIsal ? buffers.isal : buffers.zlib;
  if (!decoder) decoder = PayloadDecoder::Make(kind);
  return decoder.get();
}

}  // namespace

// Counts up before use, so the first name after a reset is data1.dat. The counter has no lock.
std::string NextPayloadName() {
  ++payloadCounter;
  return "data" + std::to_string(payloadCounter) + ".dat";
}

void ResetPayloadNames() { payloadCounter = 0; }

PayloadStream::PayloadStream(const PayloadSource& payloads) : payloads_(payloads) {}

PayloadStream::~PayloadStream() { Close(); }

bool PayloadStream::Open(const char* name, PayloadPrefetch* prefetch) {
  Close();
  if (name == nullptr) return false;
  if (prefetch != nullptr) {
    bool opened = false;
    job_ = prefetch->Claim(name, &opened);
    if (job_) {
      // A claimed job settles the matter: if its payload could not be opened, Open fails without
      // trying the archive or the file itself. A name that was not claimed goes on below.
      if (!opened) job_.reset();
      return opened;
    }
  }
  if (payloads_.Archived()) return OpenEntry(name);
  name_ = name;
  placedOnly_ = false;
  if (!Reopen()) return false;
  checked_ = ExpectedResourceHash(source_->Path(), &expected_);
  return true;
}

bool PayloadStream::OpenPlaced(const char* name, bool* placed) {
  Close();
  *placed = true;
  if (name == nullptr) return false;
  if (payloads_.Archived()) return OpenEntry(name);
  name_ = name;
  placedOnly_ = true;
  source_ = std::make_unique<ForkFile>();
  HostPath path;
  // On failure *placed turns false for fnfErr alone, which lets the caller tell a payload that is
  // not there from one that cannot be opened. The status must be read before source_ is dropped.
  if (!payloads_.Resources().OpenPlaced(name, source_.get(), &path)) {
    *placed = source_->LastStatus() != fnfErr;
    source_.reset();
    return false;
  }
  checked_ = ExpectedResourceHash(path, &expected_);
  return true;
}

bool PayloadStream::OpenEntry(const char* name) {
  archive_ = payloads_.Archive(&checked_);
  PayloadArchive::Entry entry;
  // A failed lookup drops the archive again, since a set archive_ is what marks the stream as open
  // on an entry.
  if (!archive_ || !archive_->GetEntry(PayloadArchive::EntryNumber(name), &entry)) {
    archive_.reset();
    return false;
  }
  entryOffset_ = entry.offset;
  entryLength_ = entry.length;
  entryPosition_ = 0;
  expected_ = checked_ ? EntryHashHex(entry) : std::string();
  return true;
}

void PayloadStream::Advise(const PayloadSource& payloads, const char* name) {
  if (!payloads.Archived()) {
    payloads.Resources().AdvisePlaced(name);
    return;
  }
  bool checked = false;
  std::shared_ptr<const PayloadArchive> archive = payloads.Archive(&checked);
  PayloadArchive::Entry entry;
  if (name != nullptr && archive && archive->GetEntry(PayloadArchive::EntryNumber(name), &entry)) {
    archive->AdviseRange(entry.offset, entry.length);
  }
}

bool PayloadStream::InMemory() const {
  if (archive_) return archive_->InMemoryAt(entryOffset_ + entryPosition_);
  // A stream without a source of its own, such as one on a prefetch job, counts as in memory.
  return !source_ || source_->NextBytesInMemory();
}

// Gives the bytes read, 0 at the end and -1 on failure. An archive read is cut to what is left of
// the entry, so it cannot run into its neighbour: an entry of 307200 bytes read in chunks of
// 262144 gives 262144, 45056 and then 0.
long PayloadStream::ReadSource(uint8_t* data, long count) {
  if (archive_) {
    const uint64_t left = entryLength_ - entryPosition_;
    const long want = static_cast<long>(std::min<uint64_t>(left, static_cast<uint64_t>(count)));
    long got = want == 0 ? 0 : archive_->ReadAt(entryOffset_ + entryPosition_, data, want);
    // The archive was checked to hold every entry whole: a short read is a fault.
    if (got != want) return -1;
    entryPosition_ += static_cast<uint64_t>(got);
    return got;
  }
  long got = source_->Read(data, count);
  return source_->LastStatus() != noErr ? -1 : got;
}

bool PayloadStream::Reopen() {
  if (archive_) {
    entryPosition_ = 0;
    return true;
  }
  source_ = std::make_unique<ForkFile>();
  const BundleResources& resources = payloads_.Resources();
  // The second reading uses the same kind of lookup as the first, so a stream from OpenPlaced does
  // not turn to the wider one.
  bool opened = placedOnly_ ? resources.OpenPlaced(name_.c_str(), source_.get(), nullptr)
                            : resources.Open(name_.c_str(), source_.get());
  if (opened) return true;
  source_.reset();
  return false;
}

// May be called repeatedly, as each member is tested or simply reset. An unfinished job is handed
// back to the prefetcher here.
void PayloadStream::Close() {
  if (job_) PayloadPrefetch::Release(std::move(job_));
  job_.reset();
  if (source_) source_->Close();
  source_.reset();
  archive_.reset();
}

bool PayloadStream::DecodeWith(PayloadDecoder& decoder, const Sink& sink) {
  DecodeBuffers& buffers = Buffers();
  if (!buffers.input || !buffers.output) return false;
  decoder.Restart();
  const uint8_t* input = nullptr;
  size_t inputSize = 0;
  bool atEnd = false;
  Sha256 hash;
  for (;;) {
    // Refilled once the decoder has used up its input, because input points into this very block.
    // After the end the loop still runs with no input, so that the decoder can give out what it
    // holds.
    if (inputSize == 0 && !atEnd) {
      long got = ReadSource(buffers.input.get(), static_cast<long>(kInputChunk));
      if (got < 0) return false;
      if (checked_) hash.Update(buffers.input.get(), static_cast<size_t>(got));
      atEnd = got == 0;
      input = buffers.input.get();
      inputSize = static_cast<size_t>(got);
    }
    size_t produced = 0;
    PayloadDecoder::Result result =
        decoder.Decode(&input, &inputSize, buffers.output.get(), kOutputChunk, &produced);
    if (produced > 0 && !sink(buffers.output.get(), produced)) return false;
    // The sink has had all the output by the time the hash is compared, so its data must not be
    // kept when this gives false.
    if (result == PayloadDecoder::Result::kEnd) return !checked_ || MatchesManifest(hash, atEnd);
    if (result == PayloadDecoder::Result::kError) return false;
    // The payload ended before its stream did.
    if (atEnd && inputSize == 0 && produced == 0) return false;
  }
}

bool PayloadStream::MatchesManifest(Sha256& hash, bool atEnd) {
  // Bytes after the stream's end count too: the whole file is what the manifest lists.
  DecodeBuffers& buffers = Buffers();
  while (!atEnd) {
    long got = ReadSource(buffers.input.get(), static_cast<long>(kInputChunk));
    if (got < 0) return false;
    hash.Update(buffers.input.get(), static_cast<size_t>(got));
    atEnd = got == 0;
  }
  // With checking on, a payload without an expected hash fails rather than passing unchecked.
  return !expected_.empty() && hash.FinishHex() == expected_;
}

bool PayloadStream::DecodeTo(const Sink& sink, const Restart& restart) {
  // A prefetch job alone is not enough here; DecodeInto handles that case before calling.
  if (!source_ && !archive_) return false;
  PayloadDecoder* first = Decoder(PayloadDecoder::Preferred());
  bool complete = first != nullptr && DecodeWith(*first, sink);
  if (!complete && (first == nullptr || first->kind() != PayloadDecoder::Kind::kZlib)) {
    // zlib is the reference: a stream the fast decoder refuses gets a second reading.
    PayloadDecoder* reference = Decoder(PayloadDecoder::Kind::kZlib);
    // The order matters: restart discards what the sink took from the first try, Reopen goes back
    // to the first packed byte, and then decoding begins afresh. Any failure of the first try
    // leads here, a refused write or a hash mismatch included.
    complete = reference != nullptr && restart() && Reopen() && DecodeWith(*reference, sink);
  }
  return complete;
}

// Fills the fork from whichever source is open. The digest covers the decoded bytes, unlike
// expected_, which is compared with the packed ones. A job is used up by one call, while a file or
// entry stays open until Close.
bool PayloadStream::DecodeInto(NewForkFile& fork, Sha256* digest) {
  if (!job_ && !source_ && !archive_) return false;
  bool complete = false;
  if (job_) {
    complete = PayloadPrefetch::WriteInto(*job_, fork, digest);
    Close();
  } else {
    Sink sink = [&fork, digest](const uint8_t* data, size_t size) {
      long count = static_cast<long>(size);
      if (digest != nullptr) digest->Update(data, size);
      return fork.Write(data, count) == count;
    };
    complete = DecodeTo(sink, [&fork, digest] {
      // Bytes from the failed first try are already in the digest, so it starts over together with
      // the emptied fork.
      if (digest != nullptr) *digest = Sha256();
      return fork.SetForkSize(0);
    });
  }
  // Part of the data may have been written before the failure showed, so the fork is emptied
  // rather than left half filled.
  if (!complete) fork.SetForkSize(0);
  return complete;
}
