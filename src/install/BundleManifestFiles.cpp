// The parts of BundleManifest.h that read the disk.
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "install/BundleManifest.h"

namespace {

// unique_ptr calls this only for a non-null file, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

HostPath ContentsFolderOf(const HostPath& bundle) { return bundle.JoinMacRoman("Contents"); }

}  // namespace

// The reason is set to the general one first and replaced where a better one is known; success
// clears it. signedText may be null, why may not. After a failure the lines parsed so far remain,
// unsorted.
bool BundleManifest::Read(const HostPath& path, std::string* signedText, std::string* why) {
  Clear();
  if (signedText != nullptr) signedText->clear();
  *why = "cannot be read";
  std::unique_ptr<FILE, FileCloser> file(OpenStdFile(path, "rb"));
  if (!file || fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long size = ftell(file.get());
  if (size < 0 || fseek(file.get(), 0, SEEK_SET) != 0) return false;
  if (static_cast<unsigned long>(size) > kMaxBytes) {
    *why = "is larger than " + std::to_string(kMaxBytes >> 20) + " MB";
    return false;
  }
  // Bounded again as it is read: the file may grow meanwhile.
  size_t total = 0;
  // Holds the unfinished line at the end of a block. If 30 bytes of a 100-byte line arrive, they
  // wait here until the next block brings the other 70.
  std::string pending;
  char block[64 * 1024];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file.get())) > 0) {
    total += got;
    if (total > kMaxBytes) {
      *why = "is larger than " + std::to_string(kMaxBytes >> 20) + " MB";
      return false;
    }
    if (signedText != nullptr) signedText->append(block, got);
    pending.append(block, got);
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!ParseLine(std::string_view(pending).substr(start, end - start))) {
        *why = "has a malformed line";
        return false;
      }
    }
    // Drops the lines already parsed, so that the next search begins at the start of a line.
    pending.erase(0, start);
  }
  // fread returns 0 at the end and on an error alike; only ferror tells them apart.
  if (ferror(file.get()) != 0) return false;
  // Bytes left over are a last line without its newline. A path listed twice is reported as
  // malformed as well.
  if (!pending.empty() || !Seal()) {
    *why = "has a malformed line";
    return false;
  }
  why->clear();
  return true;
}

bool HashFile(const HostPath& path, std::string* hex) {
  std::unique_ptr<FILE, FileCloser> file(OpenStdFile(path, "rb"));
  if (!file) return false;
  Sha256 hash;
  // Not cleared first: a bundle's files are mostly small, and clearing the block would
  // cost more than reading one of them.
  constexpr size_t kBlock = 256 * 1024;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlock]);
  if (!buffer) return false;
  size_t got;
  while ((got = fread(buffer.get(), 1, kBlock, file.get())) > 0) hash.Update(buffer.get(), got);
  // A partial read gives no hash, and *hex stays as it was.
  if (ferror(file.get()) != 0) return false;
  *hex = hash.FinishHex();
  return true;
}

// The statics own the manifest. The pointer returned stays valid until a call finds a different
// bundle folder and replaces it; callers must not delete it.
const BundleManifest* RunningBundleManifest(bool* damaged) {
  static std::mutex lock;
  static HostPath loadedFor;
  static std::unique_ptr<BundleManifest> manifest;
  static bool loadedDamaged = false;
  std::lock_guard<std::mutex> guard(lock);
  HostPath bundle = GetBundleFolderHostPath();
  if (bundle.empty() || bundle != loadedFor) {
    loadedFor = bundle;
    manifest.reset();
    loadedDamaged = false;
    HostPath path = ContentsFolderOf(bundle).JoinMacRoman(BundleManifest::kFileName);
    if (!bundle.empty() && PathExists(path)) {
      manifest = std::make_unique<BundleManifest>();
      std::string why;
      // A damaged manifest is kept, not reset: the non-null result with the flag set distinguishes
      // it from a bundle that has none.
      loadedDamaged = !manifest->Read(path, nullptr, &why);
    }
  }
  if (damaged != nullptr) *damaged = loadedDamaged;
  return manifest.get();
}

bool ExpectedResourceHash(const HostPath& path, std::string* expected) {
  expected->clear();
  bool damaged = false;
  const BundleManifest* manifest = RunningBundleManifest(&damaged);
  if (manifest == nullptr) return false;
  if (damaged) return true;
  // The closing slash keeps a sibling such as "Contents2/x" from matching, and leaves
  // "Resources/x" of "Contents/Resources/x" as the path to find.
  std::string contents = ContentsFolderOf(GetBundleFolderHostPath()).Bytes() + "/";
  const std::string& absolute = path.Bytes();
  // A file outside the folder counts as not listed: true, with *expected empty.
  if (absolute.compare(0, contents.size(), contents) != 0) return true;
  std::optional<std::string> hash =
      manifest->Find(std::string_view(absolute).substr(contents.size()));
  if (hash) *expected = std::move(*hash);
  return true;
}
