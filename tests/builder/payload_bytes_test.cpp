// Forks larger than the blocks the builder reads them in, up to the block threshold,
// still pack on any number of threads to exactly the stream zlib's one-shot compress
// makes of them; larger ones pack to the same bytes on any number of threads, which
// Python's zlib restores.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "install/BundleManifest.h"
#include "install/Payload.h"
#include "pack/BlockDeflate.h"
#include "pack/BuildSettings.h"
#include "pack/PackMonitor.h"
#include "pack/PackageWriter.h"
#include "pack/WholePayload.h"
#include "package/InstallerPackage.h"
#include "support/RunProgram.h"

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// Packs large generated forks with different numbers of threads and compares the payloads byte for
// byte. Mixed makes the input and PackWithJobs writes a package from it, checking along the way
// the hash reported for each payload. Up to the block threshold the result must equal what OneShot
// gives; above it the runs are compared with each other, and a separate program restores the
// original bytes.
std::string Mixed(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) {
    if (random() % 3 == 0) {
      for (int i = 0; i < 5000; ++i) out.push_back(static_cast<char>(random()));
    } else {
      out += "line " + std::to_string(random() % 1000) + " of some text that repeats\n";
    }
  }
  out.resize(size);
  return out;
}

// Gives the expected stream. A failed compression returns a text that no payload should equal, so
// it shows up as a mismatch.
std::string OneShot(const std::string& bytes) {
  int length = 0;
  std::unique_ptr<char[]> stream(
      Compress(bytes.data(), static_cast<unsigned>(bytes.size()), &length));
  return stream ? std::string(stream.get(), static_cast<size_t>(length)) : "<failed>";
}

// Writes the package of the files at paths (in that order) into out with jobs threads;
// the hash each payload was reported with as it was written must be that of its file.
bool PackWithJobs(const std::vector<std::string>& paths, const std::string& out, int jobs) {
  std::filesystem::create_directories(out);
  BuildSettings settings;
  settings.jobs = jobs;
  InstallerPackage package;
  InstallItem* item = package.AddItem(InstallItem::kApplication, InstallItem::kCurrentUser);
  // The order of the paths decides the payload names, so callers can tell which dataN.dat belongs
  // to which fork.
  for (const std::string& path : paths) {
    if (buildertest::ReadSource(package, path, item) == nullptr) return false;
  }
  // Payloads can be finished on several threads, so the callback takes this lock before it touches
  // the map.
  std::mutex lock;
  std::map<std::string, std::string> reported;
  struct Record {
    std::mutex& lock;
    std::map<std::string, std::string>& hashes;
  } record{lock, reported};
  SetPackedFileCallback(
      [](const HostPath& path, const std::string& hash, void* context) {
        auto* record = static_cast<Record*>(context);
        std::lock_guard<std::mutex> guard(record->lock);
        // The insertion fails if the path is already there, so a payload reported twice is caught.
        EXPECT_TRUE(record->hashes.emplace(path.Bytes(), hash).second) << path.Bytes();
      },
      &record);
  bool written = PackageWriter::WritePackage(package, HostPath(out), settings);
  // Cleared before the function returns, because the context points to a local record.
  SetPackedFileCallback(nullptr, nullptr);
  size_t payloads = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    // Skips installer.dat and whatever else is not a payload.
    if (entry.path().filename().string().rfind("data", 0) != 0) continue;
    ++payloads;
    std::string hash;
    EXPECT_TRUE(HashFile(HostPath(entry.path().string()), &hash));
    // Looking up a payload that was never reported gives an empty hash, so it fails here. The
    // count below catches the opposite, a report for a file that does not exist.
    EXPECT_EQ(reported[entry.path().string()], hash) << entry.path();
  }
  EXPECT_EQ(reported.size(), payloads);
  // A wrong hash marks the test as failed through the expectations above but does not change this
  // result.
  return written;
}

TEST(PayloadBytes, LargeForksPackToCompressOutputOnAnyNumberOfThreads) {
  testenv::IsolatedEnv env;
  std::string src = env.dir() / "src";
  // The odd lengths of both forks leave a partly filled last block for any even block size.
  const std::string data = Mixed(3 * 1024 * 1024 + 12345, 1);
  const std::string resource = Mixed(2 * 1024 * 1024 + 7, 2);
  WriteFile(src + "/large", data);
  buildertest::WriteSidecar(src + "/large", buildertest::FileInfo("TEXT", "ttxt", 0), resource);
  WriteFile(src + "/small", "small");
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    std::string out = env.dir() / ("out" + std::to_string(jobs));
    ASSERT_TRUE(PackWithJobs({src + "/large", src + "/small"}, out, jobs));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(ReadFile(out + "/data1.dat") == OneShot(data));
    EXPECT_TRUE(ReadFile(out + "/data2.dat") == OneShot(resource));
    EXPECT_EQ(ReadFile(out + "/data3.dat"), OneShot("small"));
  }
}

TEST(PayloadBytes, ForksAboveTheThresholdPackToTheSameBlocksOnAnyNumberOfThreads) {
  testenv::IsolatedEnv env;
  std::string src = env.dir() / "src";
  // The cast comes before the multiplication so that it is done in size_t. The result is a quarter
  // above the threshold plus 99 bytes.
  const std::string data = Mixed(static_cast<size_t>(kBlockDeflateThreshold) * 5 / 4 + 99, 3);
  WriteFile(src + "/huge", data);
  std::string first;
  for (int jobs : {1, 2, 5}) {
    SCOPED_TRACE(jobs);
    std::string out = env.dir() / ("out" + std::to_string(jobs));
    ASSERT_TRUE(PackWithJobs({src + "/huge"}, out, jobs));
    std::string payload = ReadFile(out + "/data1.dat");
    // The run with one thread sets the reference for the runs with two and five.
    if (first.empty()) first = payload;
    EXPECT_TRUE(payload == first);
  }
  std::string written = env.dir() / "out1/data1.dat";
  std::string restored = env.dir() / "restored";
  testsupport::RunOptions options;
  // With -c, sys.argv[0] is "-c" itself, so the payload is argv[1] and the output file argv[2]. A
  // broken stream makes zlib.decompress raise an error, which ends Python with a nonzero status.
  options.args = {"-c",
                  "import sys, zlib; open(sys.argv[2], 'wb').write("
                  "zlib.decompress(open(sys.argv[1], 'rb').read()))",
                  written, restored};
  testsupport::RunResult result = testsupport::Run("python3", options);
  ASSERT_EQ(result.status, 0) << result.Describe();
  EXPECT_TRUE(ReadFile(restored) == data);
}

}  // namespace
