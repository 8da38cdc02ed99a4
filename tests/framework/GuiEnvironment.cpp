// Every GUI test binary runs with a home, temporary and cache folders of its own, so
// that the window system (and the font cache under it) never writes outside them, and
// with the offscreen window system unless the caller chose another one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/TestEnv.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<testenv::TempDir>();
    for (const char* name : {"home", "tmp", "cache", "config", "data", "runtime", "root"}) {
      std::filesystem::create_directories(dir_->path() / name);
    }
    chmod((dir_->path() / "runtime").c_str(), 0700);
    setenv("HOME", (*dir_ / "home").c_str(), 1);
    setenv("TMPDIR", (*dir_ / "tmp").c_str(), 1);
    setenv("XDG_CACHE_HOME", (*dir_ / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (*dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (*dir_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (*dir_ / "runtime").c_str(), 1);
    setenv("INSTALLER_ROOT", (*dir_ / "root").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<testenv::TempDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
