// A payload file in any bytes, decoded every way the program has: the one-shot
// Uncompress, and the streaming decoder that installs a fork from the bundle's
// data1.dat, once preferring zlib and once preferring ISA-L. zlib is the reference:
// whatever it decodes, both streaming runs must write exactly, and a stream it refuses
// must leave the zlib run's fork empty. A run that reports a stream incomplete must
// leave its fork empty. The input is also compressed and must decode back.
//
// ISA-L accepts a few streams that zlib refuses (Huffman code sets that zlib finds
// incomplete or over-subscribed, with a matching Adler-32). Such a stream is installed
// as ISA-L reads it; that is the one difference allowed.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "files/NewForkFile.h"
#include "install/Payload.h"
#include "install/PayloadDecoder.h"
#include "install/PayloadSource.h"
#include "pack/WholePayload.h"

namespace {

// Streams data1.dat into a fresh file; whether the stream was complete, and the bytes.
bool StreamIntoFork(PayloadDecoder::Kind preferred, std::string* written) {
  const std::string target = fuzzsupport::ScratchFolder() + "/fork";
  fuzzsupport::WriteBytes(target, nullptr, 0);
  PayloadDecoder::SetPreferred(preferred);
  PayloadSource payloads;
  PayloadStream payload(payloads);
  if (!payload.Open("data1.dat")) std::abort();
  NewForkFile fork;
  if (!fork.Create(HostPath(target), nullptr, /*replaceExisting=*/true) || !fork.OpenDataFork()) {
    std::abort();
  }
  bool complete = payload.DecodeInto(fork);
  if (!fork.Close() || !fork.Finish()) std::abort();
  payload.Close();
  *written = fuzzsupport::ReadBytes(target);
  if (!complete && !written->empty()) std::abort();
  return complete;
}

bool Same(const std::string& written, const char* decoded, int length) {
  return written.size() == static_cast<size_t>(length) &&
         std::memcmp(written.data(), decoded, written.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  int decodedLength = 0;
  std::unique_ptr<char[]> decoded(Uncompress(data, static_cast<int>(size), &decodedLength));
  if (decoded && decodedLength < 0) std::abort();

  fuzzsupport::WriteBytes(fuzzsupport::ScratchBundle::Get().Resource("data1.dat"), data, size);
  std::string written;
  bool complete = StreamIntoFork(PayloadDecoder::Kind::kZlib, &written);
  if (complete != static_cast<bool>(decoded)) std::abort();
  if (complete && !Same(written, decoded.get(), decodedLength)) std::abort();

  complete = StreamIntoFork(PayloadDecoder::Kind::kIsal, &written);
  if (decoded && (!complete || !Same(written, decoded.get(), decodedLength))) std::abort();

  int packedLength = 0;
  std::unique_ptr<char[]> packed(Compress(data, static_cast<unsigned>(size), &packedLength));
  if (!packed) std::abort();
  int roundLength = 0;
  std::unique_ptr<char[]> round(Uncompress(packed.get(), packedLength, &roundLength));
  if (!round || roundLength != static_cast<int>(size) ||
      (size > 0 && std::memcmp(round.get(), data, size) != 0)) {
    std::abort();
  }
  return 0;
}
