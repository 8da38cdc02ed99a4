// Support shared by the fuzz targets: a scratch folder of the process's own, removed
// when the process ends, and an installer bundle in it that is the main bundle, so
// that the bundle's resources can be written from fuzz input and read back through
// the program's own lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "platform/bundle/MainBundle.h"

namespace fuzzsupport {

inline const std::string& ScratchFolder();

inline void RemoveScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchFolder(), ec);
}

// A folder of its own under the temporary folder (TMPDIR), made on first use and
// removed at exit. Its path holds ASCII only, so host and program paths agree. HOME and
// INSTALLER_ROOT point into it, so that no lookup of a special folder reaches the
// machine's own.
inline const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder runs after destructors.
  static const std::string& folder = *new std::string([] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate =
          base / ("installer-fuzz-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, ec)) {
        std::filesystem::create_directory(candidate / "home", ec);
        std::filesystem::create_directory(candidate / "root", ec);
        setenv("HOME", (candidate / "home").c_str(), 1);
        setenv("INSTALLER_ROOT", (candidate / "root").c_str(), 1);
        std::atexit(RemoveScratchFolder);
        return candidate.string();
      }
    }
    std::abort();
  }());
  return folder;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Scratch.app in the scratch folder, set as the main bundle on first use.
class ScratchBundle {
 public:
  static ScratchBundle& Get() {
    static ScratchBundle bundle;
    return bundle;
  }

  const std::string& resources() const { return resources_; }
  std::string Resource(std::string_view name) const { return resources_ + "/" + std::string(name); }

 private:
  ScratchBundle() : app_(ScratchFolder() + "/Scratch.app") {
    resources_ = app_ + "/Contents/Resources";
    std::filesystem::create_directories(app_ + "/Contents/MacOS");
    std::filesystem::create_directories(resources_);
    platform::bundle::SetMainBundlePath(app_);
  }

  std::string app_;
  std::string resources_;
};

}  // namespace fuzzsupport
