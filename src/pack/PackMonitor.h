// The process-wide watcher of packing as it goes: told of every block of a fork that a
// packing thread has read, so that a building program can show bytes done while a
// large file is packed and can stop a build between two blocks, and told of every
// payload file finished, with the hash of what was written to it, so that the bundle's
// manifest need not read the payloads back.
#pragma once

#include <string>

#include "files/PathString.h"

// Returns false to stop: the fork being packed then fails. Called from every packing
// thread at once; the function must be safe for that.
using PackChunkFunction = bool (*)(long bytes, void* context);

// Replaces the process-wide pair; a null function stops the calls.
void SetPackChunkCallback(PackChunkFunction function, void* context);

// Reports bytes more read by this thread's packer; false when the build is to stop.
bool ReportPackedChunk(long bytes);

// Takes the path of a payload file that packing has written and closed, and the SHA-256
// of its bytes in lower-case hexadecimal. Called from every packing thread at once.
using PackedFileFunction = void (*)(const HostPath& path, const std::string& hash, void* context);

// Replaces the process-wide pair; a null function stops the calls (and the hashing).
void SetPackedFileCallback(PackedFileFunction function, void* context);
// Whether a function takes the hashes of finished payloads.
bool PackedFilesWatched();
// Hands a finished payload file's hash to the function, if there is one.
void ReportPackedFile(const HostPath& path, const std::string& hash);
