// A payload made or read whole in memory: the plain forms, one zlib call each, that
// the streaming packer and decoder are checked against by tests, benchmarks and fuzz
// targets. Buffers handed out here are allocated with new[]; the caller frees them with
// delete[].
#pragma once

#include "files/PathString.h"

// The zlib stream of length bytes at data; null when zlib fails. The buffer is sized
// with compressBound, so data that does not compress still succeeds.
char* Compress(const void* data, unsigned length, int* outLength);
// The bytes a whole zlib stream decodes to, whatever its ratio; null for a damaged or
// truncated stream, a result longer than an int can count, or lack of memory. Bytes
// after the end of the stream are ignored.
char* Uncompress(const void* data, int length, int* outLength);

// Compresses length bytes and writes them as the payload file name in folder. False
// when the file cannot be written or the data cannot be compressed.
bool WritePayload(const HostPath& folder, const char* name, const void* data, long length);
