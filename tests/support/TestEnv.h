// Test support: a temporary folder that is removed with everything in it, and an
// environment variable set for the length of a scope. Tests point HOME, TMPDIR and
// INSTALLER_ROOT at temporary folders so that nothing outside them is touched.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace testenv {

class TempDir {
 public:
  TempDir() {
    std::string base = std::filesystem::temp_directory_path() / "installer-test-XXXXXX";
    if (mkdtemp(base.data()) == nullptr) std::abort();
    path_ = base;
  }
  ~TempDir() {
    std::error_code ec;
    // Locked test objects have no write bit; give it back so the folder can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink()) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A home, a temporary folder and an installation root of their own, for one test.
class IsolatedEnv {
 public:
  IsolatedEnv()
      : home_("HOME", dir_ / "home"),
        tmp_("TMPDIR", dir_ / "tmp"),
        root_("INSTALLER_ROOT", dir_ / "root"),
        sudoUid_("SUDO_UID", std::nullopt),
        pkexecUid_("PKEXEC_UID", std::nullopt),
        data_("XDG_DATA_HOME", std::nullopt) {
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "root");
  }
  std::string home() const { return dir_ / "home"; }
  std::string tmp() const { return dir_ / "tmp"; }
  std::string root() const { return dir_ / "root"; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  ScopedEnv home_;
  ScopedEnv tmp_;
  ScopedEnv root_;
  // A run under sudo or pkexec would put the user's folders in the invoking user's home.
  ScopedEnv sudoUid_;
  ScopedEnv pkexecUid_;
  ScopedEnv data_;  // unset: a user's receipts go below the test's home
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  // A block at a time: tests that read many files, or large ones, under the sanitizers
  // spend minutes on a character at a time.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  if (in) out << in.rdbuf();
  return out.str();
}

}  // namespace testenv
