/*
 * Finds the running program's folder through /proc and loads shared modules with dlopen, turning
 * each failure into a null result and a reason.
 */
#include "platform/module/LoadableModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace platform::module {

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  // readlink adds no terminating null, so the length it returns sets the end of the path.
  if (n <= 0) return std::string();
  std::string path(buffer.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // "/opt/app/run" gives "/opt/app", while "/run" has to keep its slash and gives "/".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void* LoadModuleEntry(const std::string& path, const char* name, std::string* why) {
  auto fail = [why](const std::string& reason) -> void* {
    if (why != nullptr) *why = reason;
    return nullptr;
  };
  if (path.empty() || path[0] != '/' || name == nullptr) return fail("no module to load");
  // Local: the module's own symbols never stand in for the program's.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    return fail(error != nullptr ? error : path + ": cannot be loaded");
  }
  void* entry = dlsym(handle, name);
  if (entry == nullptr) {
    dlclose(handle);
    return fail(path + ": has no entry point " + name);
  }
  // The handle is dropped without dlclose, which keeps the module loaded and the returned address
  // valid.
  return entry;
}

}  // namespace platform::module
