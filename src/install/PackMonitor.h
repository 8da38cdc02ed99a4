// The process-wide watcher of packing as it goes: told of every block of a fork that a
// packing thread has read, so that a building program can show bytes done while a
// large file is packed and can stop a build between two blocks.
#pragma once

// Returns false to stop: the fork being packed then fails. Called from every packing
// thread at once; the function must be safe for that.
using PackChunkFunction = bool (*)(long bytes, void* context);

// Replaces the process-wide pair; a null function stops the calls.
void SetPackChunkCallback(PackChunkFunction function, void* context);

// Reports bytes more read by this thread's packer; false when the build is to stop.
bool ReportPackedChunk(long bytes);
