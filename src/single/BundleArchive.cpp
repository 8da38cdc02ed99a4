/*
 * Writes a bundle as a ustar archive inside one zstd frame, and unpacks and checks such an
 * archive. The writer turns each entry into a header block, its bytes and zero padding, and passes
 * all of it through one compressor to the sink. For unpacking, Decode reads and decompresses on
 * the calling thread and hands blocks through FeedThread to an Unpacker, which splits the stream
 * into entries, writes the files and hashes them. The hashes are compared with the manifest, and
 * Unpacker::Finish runs only after the feeding thread has ended without failure.
 */
#include "single/BundleArchive.h"

#include <zstd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "install/BundleManifest.h"
#include "install/Sha256.h"
#include "platform/launch/PrivateTree.h"

namespace {

constexpr size_t kBlock = 512;
// The archive's files are a bundle's: its manifest is small, its files no more than
// the octal size field of ustar holds.
constexpr uint64_t kMaxManifestBytes = 64ull << 20;
// Eleven octal digits, the most that fit in the 12-byte size field beside its closing NUL: 8 GiB
// less one byte.
constexpr uint64_t kMaxFileBytes = 077777777777ull;

// A field's place in the 512-byte header block, in bytes from the block's start.
struct Field {
  size_t offset;
  size_t size;
};
constexpr Field kName{0, 100};
constexpr Field kMode{100, 8};
constexpr Field kUid{108, 8};
constexpr Field kGid{116, 8};
constexpr Field kSize{124, 12};
constexpr Field kTime{136, 12};
constexpr Field kSum{148, 8};
constexpr size_t kType = 156;
constexpr Field kMagic{257, 6};
constexpr Field kVersion{263, 2};
constexpr Field kPrefix{345, 155};

// Zero-padded octal digits filling the field but its last byte, which stays NUL.
void PutOctal(char* block, Field field, uint64_t value) {
  // Runs from the last digit to the first, taking three bits each time: 1000 in the 12-byte size
  // field becomes "00000001750". Digits that do not fit are lost without notice, so AddFile checks
  // the size beforehand.
  for (size_t i = field.size - 1; i-- > 0; value >>= 3) {
    block[field.offset + i] = static_cast<char>('0' + (value & 7));
  }
}

// The sum of the header's bytes, with the checksum field counted as eight spaces. That makes the
// result the same before the field is filled in and after, so the writer and the reader share this
// function. The largest possible sum, 512 * 255, is 377000 in octal and fits the six digits.
unsigned Checksum(const unsigned char* block) {
  unsigned sum = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    bool inSum = i >= kSum.offset && i < kSum.offset + kSum.size;
    sum += inSum ? ' ' : block[i];
  }
  return sum;
}

// A field filled to its last byte has no NUL, as with a name of exactly 100 bytes, so the length
// is bounded by the field's size.
std::string Text(const unsigned char* block, Field field) {
  const char* start = reinterpret_cast<const char*>(block) + field.offset;
  return std::string(start, strnlen(start, field.size));
}

// Accepts leading spaces, then 1 to 11 octal digits ended by a NUL, a space or the field's end. A
// field without digits is refused rather than read as zero, and 11 digits are at most 33 bits, so
// *value cannot overflow.
bool ParseOctal(const unsigned char* block, Field field, uint64_t* value) {
  *value = 0;
  size_t i = 0;
  while (i < field.size && block[field.offset + i] == ' ') ++i;
  size_t digits = 0;
  for (; i < field.size; ++i, ++digits) {
    unsigned char c = block[field.offset + i];
    if (c == '\0' || c == ' ') break;
    if (c < '0' || c > '7' || digits >= 11) return false;
    *value = *value * 8 + (c - '0');
  }
  return digits > 0;
}

// Returns false so that a caller can set the reason and fail in one statement.
bool Refuse(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

}  // namespace

BundleArchiveWriter::BundleArchiveWriter(Sink sink, int level, int threads)
    : sink_(std::move(sink)), context_(ZSTD_createCCtx()) {
  // A constructor has no way to report this, so Compress does it at the first entry.
  if (context_ == nullptr) return;
  ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(context_, ZSTD_c_checksumFlag, 1);
  // A window of 2 MiB rather than the 8 MiB of the high levels: the launcher decodes a
  // quarter faster (its history stays in the processor's cache) for about 2.5 % more
  // bytes on a bundle of the window libraries, and nothing more on a small one.
  ZSTD_CCtx_setParameter(context_, ZSTD_c_windowLog, 21);
  if (threads > 0) ZSTD_CCtx_setParameter(context_, ZSTD_c_nbWorkers, threads);
  out_.resize(ZSTD_CStreamOutSize());
}

BundleArchiveWriter::~BundleArchiveWriter() { ZSTD_freeCCtx(context_); }

// Every byte of the archive passes through here. With end false, it returns once the input is
// taken in, though the compressor may still hold some of it. With end true, it repeats until zstd
// reports nothing left to flush, which closes the frame.
bool BundleArchiveWriter::Compress(const void* data, size_t size, bool end, std::string* error) {
  if (context_ == nullptr) return Refuse(error, "the compressor could not start");
  ZSTD_inBuffer in = {data, size, 0};
  size_t left;
  do {
    ZSTD_outBuffer out = {out_.data(), out_.size(), 0};
    left = ZSTD_compressStream2(context_, &out, &in, end ? ZSTD_e_end : ZSTD_e_continue);
    if (ZSTD_isError(left)) {
      return Refuse(error, std::string("compressing: ") + ZSTD_getErrorName(left));
    }
    // An empty error means that the sink refused the bytes, as opposed to a failure of the
    // compressor.
    if (out.pos > 0 && !sink_(out_.data(), out.pos)) return Refuse(error, "");
    written_ += out.pos;
  } while (end ? left != 0 : in.pos < in.size);
  return true;
}

bool BundleArchiveWriter::Header(const std::string& relative, char type, uint64_t size,
                                 unsigned mode, std::string* error) {
  // A header written now would be read back as bytes of the unfinished file.
  if (pending_ != 0) return Refuse(error, "an entry was added before the last file's bytes");
  char block[kBlock] = {};
  std::string name = relative;
  std::string prefix;
  if (name.size() > kName.size) {
    // The search starts at the first slash that leaves at most 100 bytes after it: in a name of
    // 120 bytes that is index 19. The earliest such slash keeps the prefix as short as possible.
    // The slash itself is stored in neither field, which is where the 1 in the length limit comes
    // from.
    size_t split = name.find('/', name.size() - kName.size - 1);
    if (name.size() > kName.size + kPrefix.size + 1 || split == std::string::npos ||
        split > kPrefix.size) {
      return Refuse(error, relative + ": the name is too long for a single file");
    }
    prefix = name.substr(0, split);
    name = name.substr(split + 1);
  }
  std::memcpy(block + kName.offset, name.data(), name.size());
  std::memcpy(block + kPrefix.offset, prefix.data(), prefix.size());
  PutOctal(block, kMode, mode);
  PutOctal(block, kUid, 0);
  PutOctal(block, kGid, 0);
  PutOctal(block, kSize, size);
  // Owner, group and time are constant, so the header depends only on the entry's name, type, size
  // and mode.
  PutOctal(block, kTime, 0);
  block[kType] = type;
  // Six bytes, as the NUL that ends the literal belongs to the magic field.
  std::memcpy(block + kMagic.offset, "ustar", 6);
  std::memcpy(block + kVersion.offset, "00", 2);
  // The checksum's own field: six digits, a NUL and a space.
  PutOctal(block, Field{kSum.offset, 7}, Checksum(reinterpret_cast<unsigned char*>(block)));
  block[kSum.offset + 7] = ' ';
  pending_ = size;
  // The outer remainder turns a full block into none: 1000 bytes need 24 zeros, 1024 need 0 and
  // not 512.
  padding_ = (kBlock - size % kBlock) % kBlock;
  return Compress(block, sizeof block, false, error);
}

bool BundleArchiveWriter::AddFolder(const std::string& relative, std::string* error) {
  // The closing slash marks a folder in the name as well as in the type; Unpacker::Entry takes it
  // off again.
  return Header(relative + "/", '5', 0, 0755, error);
}

bool BundleArchiveWriter::AddFile(const std::string& relative, uint64_t size, bool executable,
                                  std::string* error) {
  if (size > kMaxFileBytes) return Refuse(error, relative + ": too large for a single file");
  if (!Header(relative, '0', size, executable ? 0755 : 0644, error)) return false;
  return size != 0 || AddData(nullptr, 0, error);
}

bool BundleArchiveWriter::AddData(const void* data, size_t size, std::string* error) {
  // The header with the size has already gone to the sink and cannot be corrected, so extra bytes
  // must be refused. Finish and Header refuse the opposite case, a file that ended early.
  if (size > pending_) return Refuse(error, "a file grew while it was being archived");
  pending_ -= size;
  if (size > 0 && !Compress(data, size, false, error)) return false;
  // The padding goes out with the file's last bytes. padding_ is cleared first so that a further
  // call with no bytes adds none.
  if (pending_ == 0 && padding_ > 0) {
    static const char kZeros[kBlock] = {};
    uint64_t padding = padding_;
    padding_ = 0;
    return Compress(kZeros, padding, false, error);
  }
  return true;
}

bool BundleArchiveWriter::Finish(uint64_t* written, std::string* error) {
  if (pending_ != 0) return Refuse(error, "a file shrank while it was being archived");
  // Two blocks of zeros end a tar archive; they are sent with end set, so the zstd frame closes
  // with them.
  static const char kEnd[2 * kBlock] = {};
  if (!Compress(kEnd, sizeof kEnd, true, error)) return false;
  *written = written_;
  return true;
}

namespace {

// Reads the archive's bytes as they are decompressed, writes what they hold, and keeps
// the hash of every file for the check against the manifest.
class Unpacker {
 public:
  Unpacker(int root, UnpackedBundle* out, std::string* error)
      : root_(root), out_(out), error_(error) {}
  // Closes a file that a failure left half written; EndFile resets fd_ before closing, so no
  // descriptor is closed twice.
  ~Unpacker() {
    if (fd_ >= 0) platform::launch::CloseFile(fd_);
  }

  bool Feed(const unsigned char* data, size_t size);
  bool Finish();
  // After a failure: fills in out's programsWhole and unchecked.
  void TellFailure() const;

 private:
  bool Fail(const std::string& what) { return Refuse(error_, what); }
  // A failure of the folder unpacked into, not of the archive.
  bool FailWriting(const std::string& what) {
    out_->notWritten = true;
    return Fail(what);
  }
  bool Entry();
  bool EndFile();
  bool Check(const std::string& relative, const std::string& hash);
  bool CheckName(const std::string& path);

  // The folder is borrowed and never closed here. out_ and error_ also belong to the caller and
  // must outlive the unpacker.
  int root_;
  UnpackedBundle* out_;
  std::string* error_;
  unsigned char header_[kBlock];
  // Bytes of the next header gathered so far; a header may be spread over several calls of Feed.
  size_t filled_ = 0;
  bool ended_ = false;
  // The file being written.
  int fd_ = -1;
  std::string path_;
  // File bytes and padding still to come. Feed uses up left_ first, then padding_, and takes a
  // header only when both are zero.
  uint64_t left_ = 0;
  uint64_t padding_ = 0;
  std::unique_ptr<Sha256> hash_;
  bool checked_ = true;  // the file being written, or written last, matched the manifest
  bool keepText_ = false;
  std::string manifest_;
  bool sawManifest_ = false;
  std::unique_ptr<BundleManifest> parsed_;  // once the manifest has ended
  // Files from Contents on: those that ended before the manifest, with their hashes,
  // checked at the end; and those that matched it.
  std::map<std::string, std::string> hashes_;
  std::set<std::string> matched_;
};

// The pieces may be cut anywhere, as all progress is kept in members between calls. After a false
// return the state is not fit for more data, so feeding must stop.
bool Unpacker::Feed(const unsigned char* data, size_t size) {
  while (size > 0) {
    if (left_ > 0) {
      size_t take = static_cast<size_t>(std::min<uint64_t>(left_, size));
      if (!platform::launch::WriteAll(fd_, data, take, error_)) {
        return FailWriting(path_ + ": " + *error_);
      }
      hash_->Update(data, take);
      if (keepText_) manifest_.append(reinterpret_cast<const char*>(data), take);
      data += take;
      size -= take;
      left_ -= take;
      if (left_ == 0 && !EndFile()) return false;
      continue;
    }
    if (padding_ > 0) {
      size_t take = static_cast<size_t>(std::min<uint64_t>(padding_, size));
      data += take;
      size -= take;
      padding_ -= take;
      continue;
    }
    size_t take = std::min(kBlock - filled_, size);
    std::memcpy(header_ + filled_, data, take);
    filled_ += take;
    data += take;
    size -= take;
    if (filled_ == kBlock) {
      filled_ = 0;
      if (!Entry()) return false;
    }
  }
  return true;
}

// Checks the path component by component, so empty ones, "." and ".." are refused wherever they
// stand. The first entry must be the bundle folder alone, and it sets out_->name; later entries
// must lie under that name.
bool Unpacker::CheckName(const std::string& path) {
  if (path.empty() || path.size() > 4096) return Fail("an entry has no usable name");
  size_t start = 0;
  std::string top;
  // With <= a slash at the end yields one more, empty component, so "a/" is refused; Entry has
  // already removed the one that a folder may have.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") {
      return Fail(path + ": a name that could leave the bundle");
    }
    if (top.empty()) top = part;
    start = slash + 1;
  }
  if (out_->name.empty()) {
    // More than four bytes are asked for, so that ".app" with nothing before it is no bundle name.
    if (top.size() <= 4 || top.compare(top.size() - 4, 4, ".app") != 0 || top != path) {
      return Fail(path + ": the archive does not begin with a bundle folder");
    }
    out_->name = top;
  } else if (top != out_->name) {
    return Fail(path + ": outside the bundle " + out_->name);
  }
  return true;
}

bool Unpacker::Entry() {
  bool zero = std::all_of(header_, header_ + kBlock, [](unsigned char c) { return c == 0; });
  // One zero block ends the archive. More zero blocks may follow, but nothing else.
  if (ended_ || zero) {
    if (!zero) return Fail("an entry after the archive's end");
    ended_ = true;
    return true;
  }
  uint64_t sum = 0;
  uint64_t size = 0;
  uint64_t mode = 0;
  if (Text(header_, kMagic) != "ustar" || !ParseOctal(header_, kSum, &sum) ||
      sum != Checksum(header_) || !ParseOctal(header_, kSize, &size) ||
      !ParseOctal(header_, kMode, &mode)) {
    return Fail("an archive header is damaged");
  }
  std::string prefix = Text(header_, kPrefix);
  std::string path = (prefix.empty() ? "" : prefix + "/") + Text(header_, kName);
  char type = static_cast<char>(header_[kType]);
  bool folder = type == '5';
  if (folder && !path.empty() && path.back() == '/') path.pop_back();
  if (!CheckName(path)) return false;
  if (folder) {
    if (size != 0) return Fail(path + ": a folder with bytes");
    bool made = false;
    // An existing folder matters only for the bundle's own, which must be new; for the folders
    // inside it, made is not looked at.
    if (!platform::launch::MakeFolderAt(root_, path, error_, &made)) return FailWriting(*error_);
    if (path == out_->name) {
      if (!made) return Fail(path + " is there already");
      out_->made = true;
    }
    return true;
  }
  // Old tar archives mark a plain file with a NUL. Links, devices and extension headers end the
  // unpacking.
  if (type != '0' && type != '\0') return Fail(path + ": neither a file nor a folder");
  std::string contents = out_->name + "/Contents/";
  if (path.compare(0, contents.size(), contents) != 0) {
    return Fail(path + ": a file outside the bundle's Contents");
  }
  fd_ = platform::launch::CreateFileAt(root_, path, (mode & 0100) != 0, error_);
  if (fd_ < 0) return FailWriting(*error_);
  // Set only once the file exists, so TellFailure does not name a file that could not be created.
  checked_ = false;
  // Kept relative to Contents, the form in which the manifest is searched.
  path_ = path.substr(contents.size());
  left_ = size;
  padding_ = (kBlock - size % kBlock) % kBlock;
  hash_ = std::make_unique<Sha256>();
  keepText_ = path_ == BundleManifest::kFileName;
  if (keepText_) {
    if (size > kMaxManifestBytes) return Fail(path + ": far too large for a manifest");
    sawManifest_ = true;
  }
  // An empty file gets no bytes from Feed, so it must be ended here to be closed, counted and
  // checked.
  return size != 0 || EndFile();
}

bool Unpacker::EndFile() {
  int fd = fd_;
  // CloseWritten takes the descriptor over, so it is forgotten first; otherwise the destructor
  // would close it a second time after a failure.
  fd_ = -1;
  if (!platform::launch::CloseWritten(fd, error_)) return FailWriting(path_ + ": " + *error_);
  out_->files += 1;
  std::string hash = hash_->FinishHex();
  if (keepText_) {
    parsed_ = std::make_unique<BundleManifest>();
    if (!parsed_->Parse(manifest_)) {
      parsed_.reset();
      return Fail("the bundle's manifest cannot be read");
    }
    checked_ = true;
    return true;
  }
  // Without a manifest yet there is nothing to compare with; Finish checks these files later.
  if (parsed_ == nullptr) {
    hashes_[path_] = hash;
    return true;
  }
  return Check(path_, hash);
}

bool Unpacker::Check(const std::string& relative, const std::string& hash) {
  // The signature is accepted without a lookup in the manifest, and it counts as matched in case
  // the manifest lists it.
  if (relative == BundleManifest::kSignatureName) {
    matched_.insert(relative);
    checked_ = true;
    return true;
  }
  const std::optional<std::string> expected = parsed_->Find(relative);
  if (!expected) return Fail("Contents/" + relative + " is not in the manifest");
  if (*expected != hash) return Fail("Contents/" + relative + " differs from the manifest");
  matched_.insert(relative);
  checked_ = true;
  return true;
}

bool Unpacker::Finish() {
  // The stream must stop on a block boundary after the end mark, with no file still open.
  if (!ended_ || left_ != 0 || filled_ != 0) return Fail("the archive is cut short");
  if (!sawManifest_ || parsed_ == nullptr) {
    return Fail("the bundle has no manifest to be checked against");
  }
  for (const auto& [relative, hash] : hashes_) {
    if (!Check(relative, hash)) return false;
  }
  // Check finds files that the manifest does not list; this loop finds the opposite, listed files
  // that never came.
  for (const auto& [relative, hash] : parsed_->Entries()) {
    if (!matched_.count(relative)) return Fail("Contents/" + relative + " is missing");
  }
  return true;
}

void Unpacker::TellFailure() const {
  out_->programsWhole = false;
  out_->unchecked.clear();
  // Without a parsed manifest nothing can be vouched for, so programsWhole stays false.
  if (parsed_ == nullptr) return;
  for (const auto& [relative, hash] : parsed_->Entries()) {
    // Files under Resources may be missing, but one other listed file without a match is enough to
    // leave programsWhole false.
    if (relative.compare(0, 10, "Resources/") != 0 && !matched_.count(relative)) return;
  }
  out_->programsWhole = true;
  if (!checked_) out_->unchecked = out_->name + "/Contents/" + path_;
}

}  // namespace

namespace {

// Hands decoded blocks, in order, to the unpacker on a thread of its own, so that
// decoding the next blocks and writing and hashing the last ones go on at once. Where
// no thread can be started (a limit on processes), each block is fed as it is handed.
class FeedThread {
 public:
  // Bounds the memory and how far decoding can run ahead: with four blocks waiting to be fed, Free
  // blocks the decoder.
  static constexpr size_t kBlocks = 4;

  explicit FeedThread(Unpacker* unpacker)
      : unpacker_(unpacker), blocks_(kBlocks, std::vector<unsigned char>(ZSTD_DStreamOutSize())) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      inline_ = true;
    }
  }
  // Joins on every way out of the scope, since destroying a std::thread that is still joinable
  // ends the program.
  ~FeedThread() { End(); }
  FeedThread(const FeedThread&) = delete;
  FeedThread& operator=(const FeedThread&) = delete;

  size_t BlockSize() const { return blocks_[0].size(); }
  // A block to decode into, once one is free; null when the unpacker has failed.
  unsigned char* Free() {
    std::unique_lock<std::mutex> guard(lock_);
    // Blocks are handed and fed in the same circular order, so when fewer than four are busy, the
    // one at next_ is free. After 0 to 3 are handed, next_ is 0 again and the wait lasts until
    // block 0 has been fed. Without a thread, busy_ stays 0 and block 0 serves each time.
    changed_.wait(guard, [this] { return busy_ < kBlocks || failed_; });
    return failed_ ? nullptr : blocks_[next_].data();
  }
  // The block Free gave, with size bytes decoded into it, for the unpacker.
  void Hand(size_t size) {
    // Nothing was decoded, so next_ stays put and Free gives the same block again.
    if (size == 0) return;
    if (inline_) {
      failed_ = failed_ || !unpacker_->Feed(blocks_[next_].data(), size);
      return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    handed_.emplace_back(next_, size);
    ++busy_;
    next_ = (next_ + 1) % kBlocks;
    changed_.notify_all();
  }
  // No more blocks: waits until every one handed was fed. False when the unpacker
  // failed (its reason in its error).
  bool End() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ended_ = true;
      changed_.notify_all();
    }
    // Once joined, no other thread touches failed_, so it is read without the lock. The destructor
    // may call End a second time, as the thread is then no longer joinable.
    if (thread_.joinable()) thread_.join();
    return !failed_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      // ended_ alone does not stop the loop: blocks still in the queue are fed first.
      changed_.wait(guard, [this] { return !handed_.empty() || ended_; });
      if (handed_.empty()) return;
      auto [block, size] = handed_.front();
      handed_.pop_front();
      // Feeding without the lock lets the decoder go on meanwhile. The block is still counted in
      // busy_, so Free cannot give it out for overwriting.
      guard.unlock();
      bool fed = unpacker_->Feed(blocks_[block].data(), size);
      guard.lock();
      --busy_;
      failed_ = !fed;
      changed_.notify_all();
      // Blocks still queued are dropped; failed_ wakes a waiting Free, which then returns null.
      if (failed_) return;
    }
  }

  Unpacker* unpacker_;
  std::vector<std::vector<unsigned char>> blocks_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::pair<size_t, size_t>> handed_;  // block, bytes decoded into it
  size_t next_ = 0;                               // the block Free gives
  size_t busy_ = 0;                               // blocks handed and not yet fed
  bool ended_ = false;
  bool failed_ = false;
  bool inline_ = false;  // no thread: Hand feeds
  std::thread thread_;   // last: it starts once the rest is made
};

// Decodes the archive into feed's blocks; false with why in *why (empty when the
// unpacker failed first, or when stopped says so, then with *interrupted).
bool Decode(int fd, uint64_t archiveOffset, uint64_t archiveSize,
            const std::function<bool()>& stopped, FeedThread* feed, UnpackedBundle* out,
            bool* interrupted, std::string* why) {
  std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!context) return Refuse(why, "the decompressor could not start");
  std::vector<unsigned char> in(ZSTD_DStreamInSize());
  uint64_t consumed = 0;
  // What ZSTD_decompressStream returned last: 0 once the frame is complete and flushed. Starting
  // at 1 makes an archive of no bytes count as cut short.
  size_t left = 1;
  while (consumed < archiveSize) {
    if (stopped()) {
      *interrupted = true;
      return false;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(in.size(), archiveSize - consumed));
    if (platform::launch::ReadAt(fd, in.data(), want, archiveOffset + consumed) !=
        static_cast<long long>(want)) {
      return Refuse(why, "the archive cannot be read whole");
    }
    consumed += want;
    ZSTD_inBuffer input = {in.data(), want, 0};
    ZSTD_outBuffer output;
    do {
      // Reached with input left over after the frame's end, in this piece or in the next one read.
      // Without the check, zstd would start on a new frame.
      if (left == 0) return Refuse(why, "bytes follow the end of the archive");
      unsigned char* block = feed->Free();
      if (block == nullptr) return false;
      output = {block, feed->BlockSize(), 0};
      left = ZSTD_decompressStream(context.get(), &output, &input);
      if (ZSTD_isError(left)) {
        return Refuse(why, std::string("the archive is damaged (") + ZSTD_getErrorName(left) + ")");
      }
      feed->Hand(output.pos);
      // Written by the decoding thread while the unpacker sets other members of *out; the two
      // share none, so no lock is needed.
      out->bytes += output.pos;
    } while (input.pos < input.size || (output.pos == output.size && left != 0));
  }
  if (left != 0) return Refuse(why, "the archive is cut short");
  return true;
}

bool Decompress(int fd, uint64_t archiveOffset, uint64_t archiveSize,
                const std::function<bool()>& stopped, Unpacker* unpacker, UnpackedBundle* out,
                std::string* error) {
  // Until the feeding thread has ended, only it writes *error (through the unpacker).
  std::string why;
  bool interrupted = false;
  FeedThread feed(unpacker);
  bool decoded = Decode(fd, archiveOffset, archiveSize, stopped, &feed, out, &interrupted, &why);
  // Joins the thread before *error is touched. The unpacker's failure comes first: Decode then
  // usually stopped only because Free returned null, with no reason of its own.
  if (!feed.End()) return false;
  if (interrupted) {
    // The empty text tells the caller that it was stopped and that nothing failed.
    error->clear();
    return false;
  }
  if (!decoded) return Refuse(error, why);
  return unpacker->Finish();
}

}  // namespace

uint64_t UnpackedSizeAtLeast(int fd, uint64_t archiveOffset, uint64_t archiveSize) {
  // The longest frame header zstd writes (magic number, descriptor, window, dictionary
  // and content size fields).
  unsigned char head[18];
  const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof head, archiveSize));
  if (platform::launch::ReadAt(fd, head, want, archiveOffset) != static_cast<long long>(want)) {
    return archiveSize;
  }
  const unsigned long long declared = ZSTD_getFrameContentSize(head, want);
  // BundleArchiveWriter does not tell zstd the total size beforehand, so a frame it streams entry
  // by entry declares none and the archive's size is returned.
  if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR) {
    return archiveSize;
  }
  return declared;
}

bool UnpackBundle(int fd, uint64_t archiveOffset, uint64_t archiveSize, int root,
                  const std::function<bool()>& stopped, UnpackedBundle* out, std::string* error) {
  Unpacker unpacker(root, out, error);
  if (Decompress(fd, archiveOffset, archiveSize, stopped, &unpacker, out, error)) return true;
  // Called after every failure, a stop included. The feeding thread has been joined by then, so
  // the unpacker's state no longer changes.
  unpacker.TellFailure();
  return false;
}
