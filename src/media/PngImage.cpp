#include "media/PngImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "files/WholeFile.h"

namespace {

constexpr size_t kSignatureBytes = 8;
// Ancillary chunks (text, profiles) larger than this are not kept in memory.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
constexpr double kScreenGamma = 2.2;
// No block libpng itself needs for a picture within the limits comes near this: its
// rows are a few image rows wide and the chunks it keeps are held to kMaxChunkBytes. A
// chunk header that claims more (this libpng allocates some chunks whole, at the size
// they claim, before it reads them) is refused before any memory is taken for it.
constexpr png_alloc_size_t kMaxLibpngBlock = 32 * 1024 * 1024;

struct MemoryReader {
  const UInt8* next = nullptr;
  const UInt8* end = nullptr;
};

// Decoding failures are quiet: the caller shows no picture and nothing is written out.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

png_voidp LimitedAllocate(png_structp, png_alloc_size_t size) {
  return size <= kMaxLibpngBlock ? std::malloc(size) : nullptr;
}
void LimitedFree(png_structp, png_voidp block) { std::free(block); }

}  // namespace

// Everything a decoding run allocates lives here, outside the frame that libpng may
// jump back into, so that an error never skips a destructor.
struct PngImage::Decoding {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemoryReader reader;
  std::unique_ptr<UInt8[]> rows;
  std::unique_ptr<png_bytep[]> rowPointers;
  size_t rowBytes = 0;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlaceMethod = 0;
  int compressionMethod = 0;
  int filterMethod = 0;
  int channels = 0;

  ~Decoding() {
    if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
  }
};

void PngImage::ReadFromMemory(png_struct_def* png, unsigned char* out, size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (static_cast<size_t>(reader->end - reader->next) < length) png_error(png, "read past end");
  std::memcpy(out, reader->next, length);
  reader->next += length;
}

bool PngImage::RunDecoder(Decoding& d) {
  d.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning,
                                   nullptr, LimitedAllocate, LimitedFree);
  if (d.png == nullptr) return false;
  if (setjmp(png_jmpbuf(d.png))) return false;

  d.info = png_create_info_struct(d.png);
  if (d.info == nullptr) return false;
  png_set_user_limits(d.png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(d.png, kMaxChunkBytes);

  png_set_read_fn(d.png, &d.reader, &PngImage::ReadFromMemory);
  png_set_sig_bytes(d.png, kSignatureBytes);

  png_read_info(d.png, d.info);
  png_get_IHDR(d.png, d.info, &d.width, &d.height, &d.bitDepth, &d.colorType, &d.interlaceMethod,
               &d.compressionMethod, &d.filterMethod);

  if (d.bitDepth == 16) png_set_strip_16(d.png);
  if (d.colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(d.png);
  if (d.bitDepth < 8) png_set_expand(d.png);
  if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) png_set_expand(d.png);
  if (d.colorType == PNG_COLOR_TYPE_GRAY || d.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(d.png);
  }
  png_color_16p background = nullptr;
  if (png_get_bKGD(d.png, d.info, &background)) {
    png_set_background(d.png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
  }
  double fileGamma = 0;
  if (png_get_gAMA(d.png, d.info, &fileGamma)) png_set_gamma(d.png, kScreenGamma, fileGamma);
  // Asked for before the update, as libpng expects; png_read_image would otherwise
  // switch it on late, with a warning.
  png_set_interlace_handling(d.png);

  png_read_update_info(d.png, d.info);
  int decodedColorType = 0;
  png_get_IHDR(d.png, d.info, &d.width, &d.height, &d.bitDepth, &decodedColorType, nullptr, nullptr,
               nullptr);
  d.rowBytes = png_get_rowbytes(d.png, d.info);
  d.channels = png_get_channels(d.png, d.info);
  if (d.bitDepth != 8 || (d.channels != 3 && d.channels != 4) || d.width == 0 || d.height == 0 ||
      d.rowBytes < static_cast<size_t>(d.width) * d.channels ||
      d.rowBytes > kMaxPixelBytes / d.height) {
    return false;
  }

  d.rows.reset(new (std::nothrow) UInt8[d.rowBytes * d.height]);
  d.rowPointers.reset(new (std::nothrow) png_bytep[d.height]);
  if (!d.rows || !d.rowPointers) return false;
  for (png_uint_32 i = 0; i < d.height; ++i) d.rowPointers[i] = d.rows.get() + i * d.rowBytes;
  png_read_image(d.png, d.rowPointers.get());
  png_read_end(d.png, nullptr);
  return true;
}

void PngImage::Clear() {
  ImageBuffer::Clear();
  colorType_ = 0;
  interlaceMethod_ = 0;
  compressionMethod_ = 0;
  filterMethod_ = 0;
  channels_ = 0;
}

bool PngImage::Decode(const UInt8* data, size_t size) {
  Clear();
  if (data == nullptr || size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0) {
    return false;
  }
  Decoding d;
  d.reader.next = data + kSignatureBytes;
  d.reader.end = data + size;
  if (!RunDecoder(d)) return false;

  d.rowPointers.reset();
  StorePixels(std::move(d.rows), d.rowBytes, d.width, d.height, d.channels);
  colorType_ = d.colorType;
  interlaceMethod_ = d.interlaceMethod;
  compressionMethod_ = d.compressionMethod;
  filterMethod_ = d.filterMethod;
  channels_ = d.channels;
  return Pixels() != nullptr;
}

void PngImage::StorePixels(std::unique_ptr<UInt8[]> rows, size_t rowBytes, UInt32 width,
                           UInt32 height, int channels) {
  const size_t packed = static_cast<size_t>(width) * channels;
  if (rowBytes != packed) {
    std::unique_ptr<UInt8[]> pixels(new (std::nothrow) UInt8[packed * height]);
    if (!pixels) return;
    for (UInt32 y = 0; y < height; ++y) {
      std::memcpy(pixels.get() + y * packed, rows.get() + y * rowBytes, packed);
    }
    rows = std::move(pixels);
  }
  Adopt(std::move(rows), width, height, static_cast<UInt16>(channels * 8));
}

bool PngImage::Load(const HostPath& path) {
  Clear();
  // No file larger than the largest picture the decoder accepts is worth reading.
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxFileBytes)) return false;
  return Decode(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
}
