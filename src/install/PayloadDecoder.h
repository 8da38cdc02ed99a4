// The inflaters that read payload streams (RFC 1950: header, deflate data, Adler-32).
// zlib is the reference; ISA-L's inflate reads the same streams several times faster.
// Both check the header and the Adler-32 and are fed and drained in blocks of any size,
// so memory stays bounded whatever the size of a stream. Not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class PayloadDecoder {
 public:
  enum class Kind { kZlib, kIsal };

  enum class Result {
    kMore,   // room or input ran out: call again with more of either
    kEnd,    // the stream is complete and its Adler-32 matched
    kError,  // the stream is damaged (or the decoder could not be set up)
  };

  // A decoder of that kind, ready for a first stream.
  static std::unique_ptr<PayloadDecoder> Make(Kind kind);
  // The decoder an installation reads with first: kIsal unless changed below.
  static Kind Preferred();
  // Changes the preferred decoder for this process, so that tests and benchmarks can
  // compare the two on one kind of work.
  static void SetPreferred(Kind kind);

  virtual ~PayloadDecoder() = default;
  PayloadDecoder(const PayloadDecoder&) = delete;
  PayloadDecoder& operator=(const PayloadDecoder&) = delete;

  virtual Kind kind() const = 0;

  // Forgets the stream under way and gets ready for a new one.
  virtual void Restart() = 0;

  // Takes bytes from *input (moving it and lowering *inputSize past what was used) and
  // decodes into output, of room bytes; *produced gets how many were written there.
  // Bytes after the end of a stream are left unused.
  virtual Result Decode(const uint8_t** input, size_t* inputSize, uint8_t* output, size_t room,
                        size_t* produced) = 0;

 protected:
  PayloadDecoder() = default;
};
