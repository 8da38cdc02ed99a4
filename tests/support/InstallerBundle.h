// Test support: an installer bundle laid out by hand in a temporary folder, with the
// real Installer executable copied into it, payloads made with zlib, and a way to run
// it and look at what it wrote.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "support/PackageText.h"
#include "support/RunProgram.h"
#include "support/TestEnv.h"

namespace testbundle {

using testsupport::Deflate;
using testsupport::Description;

class Bundle {
 public:
  explicit Bundle(const std::string& parent, const std::string& name = "X.app")
      : app_(parent + "/" + name) {
    std::filesystem::create_directories(app_ + "/Contents/MacOS");
    std::filesystem::create_directories(resources());
    std::filesystem::copy_file(TEST_BINARY_DIR "/src/app/Installer", executable());
    // The window module the executable loads for an interactive run, as bundles carry it.
    const char* module = TEST_BINARY_DIR "/src/app/InstallerUI.so";
    if (std::filesystem::exists(module)) {
      std::filesystem::copy_file(module, app_ + "/Contents/MacOS/InstallerUI.so");
    }
  }

  std::string app() const { return app_; }
  std::string resources() const { return app_ + "/Contents/Resources"; }
  std::string executable() const { return app_ + "/Contents/MacOS/Installer"; }

  void WriteDescription(const std::string& text) const {
    testenv::WriteFile(resources() + "/installer.dat", text);
  }
  void WritePayload(const std::string& name, const std::string& bytes) const {
    testenv::WriteFile(resources() + "/" + name, Deflate(bytes));
  }
  void WriteRawResource(const std::string& name, const std::string& bytes) const {
    testenv::WriteFile(resources() + "/" + name, bytes);
  }

  // Runs the executable with the test's environment; its exit status, or -1.
  int Run() const {
    testsupport::RunResult result = testsupport::Run(executable(), testsupport::RunOptions());
    return result.exited ? result.status : -1;
  }

 private:
  std::string app_;
};

// Every path below root with its size (folders as "/"), for "nothing changed" checks.
inline std::string Snapshot(const std::string& root) {
  std::set<std::string> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    entries.insert(it->path().string() +
                   (it->is_directory() ? "/" : ":" + std::to_string(it->file_size())));
  }
  std::string out;
  for (const std::string& entry : entries) out += entry + "\n";
  return out;
}

}  // namespace testbundle
