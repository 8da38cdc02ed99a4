#include "install/PayloadDecoder.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "install/ZStream.h"

namespace {

PayloadDecoder::Kind preferred = PayloadDecoder::Kind::kIsal;

// Both libraries count buffers in 32 bits; larger blocks go through in several calls.
uint32_t Clamp(size_t size) { return static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)); }

class ZlibDecoder : public PayloadDecoder {
 public:
  Kind kind() const override { return Kind::kZlib; }

  void Restart() override { zlib_.Reset(); }

  Result Decode(const uint8_t** input, size_t* inputSize, uint8_t* output, size_t room,
                size_t* produced) override {
    *produced = 0;
    if (!zlib_.ok()) return Result::kError;
    z_stream& stream = zlib_.stream();
    uInt in = Clamp(*inputSize);
    uInt out = Clamp(room);
    stream.next_in = const_cast<Bytef*>(*input);
    stream.avail_in = in;
    stream.next_out = output;
    stream.avail_out = out;
    int status = inflate(&stream, Z_NO_FLUSH);
    size_t used = in - stream.avail_in;
    *input += used;
    *inputSize -= used;
    *produced = out - stream.avail_out;
    if (status == Z_STREAM_END) return Result::kEnd;
    // Z_BUF_ERROR only says that nothing could move, which the caller sees itself.
    if (status == Z_OK || (status == Z_BUF_ERROR && (in == 0 || out == 0))) return Result::kMore;
    return Result::kError;
  }

 private:
  ZStream zlib_{ZStream::Direction::kInflate};
};

// ISA-L reads the deflate data and checks the Adler-32 after it; the two header bytes
// are read here, by zlib's rules, because ISA-L takes some that zlib refuses (a window
// larger than 32 KiB). A stream that declares a smaller window is refused too, so that
// zlib, whose reading of such a stream depends on that window, reads it instead.
class IsalDecoder : public PayloadDecoder {
 public:
  IsalDecoder() : state_(new (std::nothrow) inflate_state) { Restart(); }

  Kind kind() const override { return Kind::kIsal; }

  void Restart() override {
    headerSize_ = 0;
    if (!state_) return;
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB_NO_HDR_VER;
  }

  Result Decode(const uint8_t** input, size_t* inputSize, uint8_t* output, size_t room,
                size_t* produced) override {
    *produced = 0;
    if (!state_) return Result::kError;
    while (headerSize_<sizeof header_&& * inputSize> 0) {
      header_[headerSize_++] = **input;
      ++*input;
      --*inputSize;
      if (headerSize_ == sizeof header_ && !HeaderIsStandard()) return Result::kError;
    }
    if (headerSize_ < sizeof header_) return Result::kMore;

    uint32_t in = Clamp(*inputSize);
    uint32_t out = Clamp(room);
    state_->next_in = const_cast<uint8_t*>(*input);
    state_->avail_in = in;
    state_->next_out = output;
    state_->avail_out = out;
    int status = isal_inflate(state_.get());
    // After an error ISA-L's counts are not to be trusted: it has been seen to leave
    // avail_out below zero, which would claim more output than the buffer holds.
    if (status != ISAL_DECOMP_OK || state_->avail_out > out || state_->avail_in > in) {
      return Result::kError;
    }
    size_t used = in - state_->avail_in;
    *input += used;
    *inputSize -= used;
    *produced = out - state_->avail_out;
    if (state_->block_state == ISAL_BLOCK_FINISH) return Result::kEnd;
    // With input and room both there, a call that moves nothing would never end.
    if (used == 0 && *produced == 0 && in > 0 && out > 0) return Result::kError;
    return Result::kMore;
  }

 private:
  // Deflate with a 32 KiB window, no preset dictionary, and a valid header check.
  bool HeaderIsStandard() const {
    unsigned cmf = header_[0];
    unsigned flg = header_[1];
    return cmf == 0x78 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
  }

  std::unique_ptr<inflate_state> state_;
  uint8_t header_[2] = {};
  size_t headerSize_ = 0;
};

}  // namespace

std::unique_ptr<PayloadDecoder> PayloadDecoder::Make(Kind kind) {
  if (kind == Kind::kIsal) return std::unique_ptr<PayloadDecoder>(new (std::nothrow) IsalDecoder);
  return std::unique_ptr<PayloadDecoder>(new (std::nothrow) ZlibDecoder);
}

PayloadDecoder::Kind PayloadDecoder::Preferred() { return preferred; }

void PayloadDecoder::SetPreferred(Kind kind) { preferred = kind; }
