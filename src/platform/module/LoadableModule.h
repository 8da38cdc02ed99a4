// Shared modules loaded into the running process on demand: the way a part of the
// program that needs large libraries (the window system) stays out of runs that do not
// use it. A module, once loaded, stays loaded until the process ends, because the
// libraries it brings keep state past the call that needed them.
#pragma once

#include <string>

namespace platform::module {

// The folder that holds the running executable, without a trailing '/'; empty when
// the executable cannot be found.
std::string ExecutableFolder();

// Loads the module at path (an absolute host path), resolving every symbol it uses at
// once, and gives the address of its entry point called name. Null when the module is
// missing or cannot be loaded (a library it needs is missing, a symbol it uses is not
// there) or has no such entry point; then *why (when given) says which, in one line.
void* LoadModuleEntry(const std::string& path, const char* name, std::string* why = nullptr);

}  // namespace platform::module
