/*
 * Looks up entry points in shared modules by path and name, and checks that a failed lookup gives
 * a null pointer. One module loads and is called through its entry; the failing cases vary the
 * path, the name or the module's own unresolved symbol.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/module/LoadableModule.h"

namespace {

using platform::module::ExecutableFolder;
using platform::module::LoadModuleEntry;
using Answer = int (*)();

TEST(LoadableModule, EntryOfALoadedModuleAnswers) {
  void* entry = LoadModuleEntry(GOOD_MODULE, "ModuleAnswer");
  ASSERT_NE(entry, nullptr);
  // The entry comes back untyped, so this cast must match the module's real signature: no
  // arguments and an int result.
  EXPECT_EQ(reinterpret_cast<Answer>(entry)(), 42);
  // Loading it again gives the same entry point.
  EXPECT_EQ(LoadModuleEntry(GOOD_MODULE, "ModuleAnswer"), entry);
}

TEST(LoadableModule, WhatCannotBeLoadedGivesNothing) {
  const std::string missing = std::filesystem::path(GOOD_MODULE).parent_path() / "missing.so";
  struct Case {
    const char* what;
    std::string path;
    const char* name;
  } cases[] = {
      {"no such file", missing, "ModuleAnswer"},
      {"a symbol it needs is nowhere", UNRESOLVED_MODULE, "ModuleAnswer"},
      {"no such entry point", GOOD_MODULE, "NoSuchEntry"},
      {"not a module", std::string(TEST_SOURCE_DIR) + "/tests/module/good_module.cpp",
       "ModuleAnswer"},
      {"a relative path", "good_module.so", "ModuleAnswer"},
      {"an empty path", "", "ModuleAnswer"},
      {"no name", GOOD_MODULE, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadModuleEntry(c.path, c.name), nullptr) << c.what;
  }
}

TEST(LoadableModule, ExecutableFolderHoldsTheTest) {
  std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // The name must match the test program's file name.
  EXPECT_TRUE(std::filesystem::exists(folder + "/module_tests"));
}

}  // namespace
