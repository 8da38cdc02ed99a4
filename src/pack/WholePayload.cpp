/*
 * Packs a block of bytes into a zlib stream, unpacks such a stream, and writes a packed block out
 * as a file. Everything is held in memory: Compress sizes its buffer once for the worst case,
 * Uncompress grows its own as output arrives, and WritePayload puts the result of Compress on the
 * disk.
 */
#include "pack/WholePayload.h"

#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "files/CreateFile.h"
#include "install/ZStream.h"

char* Compress(const void* data, unsigned length, int* outLength) {
  if (data == nullptr && length > 0) return nullptr;
  uLongf capacity = compressBound(length);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
  if (!buffer) return nullptr;
  // A null pointer with length 0 is valid input: zlib gets a real address and produces a stream
  // that decodes to nothing.
  const Bytef* source =
      data != nullptr ? static_cast<const Bytef*>(data) : reinterpret_cast<const Bytef*>("");
  // capacity goes in as the room in the buffer and comes back as the stream's length, which must
  // fit the int of outLength.
  if (compress2(reinterpret_cast<Bytef*>(buffer.get()), &capacity, source, length,
                Z_DEFAULT_COMPRESSION) != Z_OK ||
      capacity > static_cast<uLongf>(INT_MAX)) {
    return nullptr;
  }
  if (outLength != nullptr) *outLength = static_cast<int>(capacity);
  return buffer.release();
}

char* Uncompress(const void* data, int length, int* outLength) {
  if (data == nullptr || length <= 0) return nullptr;
  ZStream inflater(ZStream::Direction::kInflate);
  if (!inflater.ok()) return nullptr;
  z_stream& stream = inflater.stream();
  stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
  stream.avail_in = static_cast<uInt>(length);

  // Grows by doubling from a guess; no ratio is too large.
  size_t capacity = static_cast<size_t>(length) * 4 + 64;
  std::unique_ptr<char[]> buffer;
  size_t used = 0;
  for (;;) {
    // The first pass allocates the guess, later ones double a full buffer: 10 bytes of input start
    // at 104, then 208. Once the size is capped at INT_MAX, a full buffer ends in null.
    if (!buffer || used == capacity) {
      size_t next = buffer ? capacity * 2 : capacity;
      if (next > static_cast<size_t>(INT_MAX)) next = static_cast<size_t>(INT_MAX);
      if (buffer && next <= capacity) return nullptr;
      std::unique_ptr<char[]> grown(new (std::nothrow) char[next]);
      if (!grown) return nullptr;
      if (used > 0) std::memcpy(grown.get(), buffer.get(), used);
      buffer = std::move(grown);
      capacity = next;
    }
    size_t room = capacity - used;
    if (room > UINT_MAX) room = UINT_MAX;
    stream.next_out = reinterpret_cast<Bytef*>(buffer.get() + used);
    stream.avail_out = static_cast<uInt>(room);
    int status = inflate(&stream, Z_NO_FLUSH);
    used += room - stream.avail_out;
    if (status == Z_STREAM_END) break;
    // Z_BUF_ERROR with the output full just asks for more room, which the next pass makes.
    if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_out == 0)) return nullptr;
    // All input consumed with room to spare and no end: the stream is truncated.
    if (stream.avail_in == 0 && stream.avail_out != 0) return nullptr;
  }
  if (outLength != nullptr) *outLength = static_cast<int>(used);
  return buffer.release();
}

bool WritePayload(const HostPath& folder, const char* name, const void* data, long length) {
  if (name == nullptr || length < 0 || static_cast<unsigned long>(length) > UINT_MAX) {
    return false;
  }
  int packedLength = 0;
  std::unique_ptr<char[]> packed(Compress(data, static_cast<unsigned>(length), &packedLength));
  if (!packed) return false;

  HostPath path = folder.JoinMacRoman(name);
  CreateFile(path, nullptr, false);
  FILE* file = OpenStdFile(path, "wb");
  if (file == nullptr) return false;
  bool written = fwrite(packed.get(), 1, static_cast<size_t>(packedLength), file) ==
                 static_cast<size_t>(packedLength);
  // fclose flushes what stdio still buffers, so its result counts as much as that of fwrite.
  bool closed = fclose(file) == 0;
  return written && closed;
}
