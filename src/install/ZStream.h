// A zlib stream state that is always ended: the one wrapper of z_stream for inflating
// and deflating payloads. windowBits as zlib's *Init2 take them: 15 a zlib stream, -15
// raw deflate, 15 + 16 gzip. Not copyable.
#pragma once

#include <zlib.h>

class ZStream {
 public:
  enum class Direction { kInflate, kDeflate };

  explicit ZStream(Direction direction, int windowBits = 15, int level = Z_DEFAULT_COMPRESSION,
                   int memLevel = 8)
      : direction_(direction) {
    ok_ = (direction == Direction::kInflate ? inflateInit2(&stream_, windowBits)
                                            : deflateInit2(&stream_, level, Z_DEFLATED, windowBits,
                                                           memLevel, Z_DEFAULT_STRATEGY)) == Z_OK;
  }
  ~ZStream() {
    if (!ok_) return;
    if (direction_ == Direction::kInflate) {
      inflateEnd(&stream_);
    } else {
      deflateEnd(&stream_);
    }
  }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  // Whether zlib set the state up (and, after Reset, still has it).
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }
  // Makes the state ready for a new stream with the same settings; false (and the
  // state unusable) when zlib refuses.
  bool Reset() {
    if (ok_) {
      ok_ = (direction_ == Direction::kInflate ? inflateReset(&stream_) : deflateReset(&stream_)) ==
            Z_OK;
    }
    return ok_;
  }

 private:
  Direction direction_;
  z_stream stream_{};
  bool ok_ = false;
};
