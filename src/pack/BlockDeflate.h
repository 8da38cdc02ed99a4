// Large forks are compressed in independent blocks on several threads, each primed with
// the last 32 KiB of the block before it, and joined into one zlib stream that every
// zlib reader reads. The block boundaries and each block's bytes depend only on the
// data, never on the number of threads, so a build gives the same payload on any
// machine. Smaller forks are left to one call of zlib (the bytes of compress).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Forks longer than this are compressed in blocks.
constexpr long kBlockDeflateThreshold = 4L * 1024 * 1024;
// The length of each block but the last.
constexpr size_t kDeflateBlockSize = 1024 * 1024;

// The threads a packer may use for the blocks of one fork (at least 1). The builder
// sets it to its number of jobs; a process that does not uses one per processor.
void SetBlockDeflateThreads(int threads);
int BlockDeflateThreads();

// Fills up to room bytes at data and returns how many; 0 at the end, below 0 on error.
using BlockSource = std::function<long(uint8_t* data, long room)>;
// Takes the next bytes of the stream; false stops the compression.
using BlockSink = std::function<bool(const uint8_t* data, size_t size)>;

// Compresses everything source gives into one zlib stream at the default level, handed
// to sink in order. False when source or sink fails or zlib cannot be set up.
bool DeflateInBlocks(const BlockSource& source, const BlockSink& sink, int threads);
