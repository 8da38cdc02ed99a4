// Test support for the builder: sidecars written and read byte by byte (independently
// of the file layer, so that the tests check it), snapshots of trees with their forks
// and Finder information, and running the two programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "builder/CommandLine.h"
#include "builder/SourceWalk.h"
#include "install/InstallItem.h"
#include "package/InstallerPackage.h"
#include "support/RunProgram.h"
#include "support/TestEnv.h"

namespace buildertest {

namespace fs = std::filesystem;

inline void Put32(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}
inline void Put16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value >> 8));
  out->push_back(static_cast<char>(value));
}
inline uint32_t Get32(const std::string& in, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

// 32 bytes of Finder information of a file: type, creator, flags, then zeros.
inline std::string FileInfo(const char (&type)[5], const char (&creator)[5], uint16_t flags) {
  std::string info(type, 4);
  info.append(creator, 4);
  Put16(&info, flags);
  info.resize(32, '\0');
  return info;
}

// 32 bytes of Finder information of a folder: a zero window rectangle, then the flags.
inline std::string FolderInfo(uint16_t flags) {
  std::string info(8, '\0');
  Put16(&info, flags);
  info.resize(32, '\0');
  return info;
}

inline std::string SidecarPath(const std::string& object) {
  fs::path path(object);
  if (path.filename().empty()) path = path.parent_path();
  return (path.parent_path() / ("._" + path.filename().string())).string();
}

// Writes ._NAME beside object in the layout other systems write.
inline void WriteSidecar(const std::string& object, const std::string& finderInfo,
                         const std::string& resourceFork = "") {
  std::string bytes;
  Put32(&bytes, 0x00051607);
  Put32(&bytes, 0x00020000);
  bytes += "Mac OS X        ";
  Put16(&bytes, 2);
  Put32(&bytes, 9);
  Put32(&bytes, 50);
  Put32(&bytes, 32);
  Put32(&bytes, 2);
  Put32(&bytes, 82);
  Put32(&bytes, static_cast<uint32_t>(resourceFork.size()));
  bytes += finderInfo;
  bytes += resourceFork;
  testenv::WriteFile(SidecarPath(object), bytes);
}

struct Metadata {
  std::string finderInfo = std::string(32, '\0');
  std::string resourceFork;
};

// What the sidecar of object holds; zeros and nothing when it has none.
inline Metadata ReadSidecar(const std::string& object) {
  Metadata metadata;
  std::string bytes = testenv::ReadFile(SidecarPath(object));
  if (bytes.size() < 26 || Get32(bytes, 0) != 0x00051607) return metadata;
  size_t count =
      (static_cast<unsigned char>(bytes[24]) << 8) | static_cast<unsigned char>(bytes[25]);
  for (size_t i = 0; i < count && 26 + 12 * (i + 1) <= bytes.size(); ++i) {
    size_t at = 26 + 12 * i;
    uint32_t id = Get32(bytes, at);
    uint32_t offset = Get32(bytes, at + 4);
    uint32_t length = Get32(bytes, at + 8);
    if (offset + length > bytes.size()) continue;
    if (id == 9 && length >= 32) metadata.finderInfo = bytes.substr(offset, 32);
    if (id == 2) metadata.resourceFork = bytes.substr(offset, length);
  }
  return metadata;
}

struct Node {
  bool folder = false;
  std::string data;
  Metadata metadata;
  bool operator==(const Node& other) const {
    return folder == other.folder && data == other.data &&
           metadata.finderInfo == other.metadata.finderInfo &&
           metadata.resourceFork == other.metadata.resourceFork;
  }
};

// Every object below root (root itself included as ""), sidecars left out.
inline std::map<std::string, Node> Snapshot(const std::string& root) {
  std::map<std::string, Node> nodes;
  Node top;
  top.folder = true;
  top.metadata = ReadSidecar(root);
  nodes[""] = top;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("._", 0) == 0) continue;
    Node node;
    node.folder = entry.is_directory();
    if (!node.folder) node.data = testenv::ReadFile(entry.path().string());
    node.metadata = ReadSidecar(entry.path().string());
    nodes[fs::relative(entry.path(), root).string()] = node;
  }
  return nodes;
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

using RunResult = testsupport::RunResult;

// Runs argv (argv[0] a path, or a name found in PATH) in folder scratch, with the given
// environment settings on top of the test's own. The status is -1 when it did not exit.
inline RunResult Run(const std::vector<std::string>& argv, const std::string& scratch,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
  testsupport::RunOptions options;
  options.args.assign(argv.begin() + 1, argv.end());
  for (const auto& [name, value] : env) options.env.emplace_back(name, value);
  options.workingFolder = scratch;
  options.timeoutSeconds = 600;
  RunResult result = testsupport::Run(argv[0], options);
  if (!result.exited) result.status = -1;
  return result;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// What the build's source walk reads at path (links inside it kept as links with
// keepLinks, else followed), added to parent's children; without a parent, a new
// application item of package holds it, and that item is returned. Null, and nothing
// added, when the walk refuses it.
inline InstallItem* ReadSource(InstallerPackage& package, const std::string& path,
                               InstallItem* parent, bool keepLinks = false) {
  static const BuildRequest request;
  SourceWalk walk(request);
  std::unique_ptr<InstallItem> node;
  if (!walk.Read(HostPath(path), path, keepLinks, &node) || !node) return nullptr;
  if (parent != nullptr) return parent->AddChild(std::move(node));
  InstallItem* item = package.AddItem(InstallItem::kApplication, InstallItem::kCurrentUser);
  item->AddChild(std::move(node));
  return item;
}

#ifdef MKINSTALLER_PATH
// Whether this build made the window module (a build with INSTALLER_GUI=OFF does not,
// and its mkinstaller makes silent packages only).
inline bool HaveWindowModule() {
  return fs::exists(fs::path(INSTALLER_PATH).parent_path() / "InstallerUI.so");
}

// For the tests that build interactive packages.
#define SKIP_WITHOUT_WINDOW_MODULE()                   \
  if (!buildertest::HaveWindowModule()) {              \
    GTEST_SKIP() << "built without the window module"; \
  }

// A test that runs mkinstaller and the Installers it builds in an isolated home, with
// work/ (where they run) and src/ (for the trees to pack) made for it.
class MkinstallerTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string work_ = env_.dir() / "work";
  std::string src_ = env_.dir() / "src";

  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(src_);
  }

  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"HOME", env_.home()}, {"TMPDIR", env_.tmp()}, {"INSTALLER_ROOT", env_.root()}};
  }

  RunResult Make(std::vector<std::string> args) {
    args.insert(args.begin(), MKINSTALLER_PATH);
    return buildertest::Run(args, work_, Env());
  }

  RunResult Install(const std::string& bundle) {
    return buildertest::Run({bundle + "/Contents/MacOS/Installer"}, work_, Env());
  }
};
#endif

}  // namespace buildertest
