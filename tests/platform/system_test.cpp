/*
 * Pins the system version the platform reports, which an environment variable can override, and
 * the lookup of entry points by library and name. The two meet in Gestalt, fetched through the
 * lookup, whose version answer must equal the default. Each test sets or clears the variable
 * itself.
 */
#include <gtest/gtest.h>

#include "platform/system/EntryPoints.h"
#include "platform/system/SystemVersion.h"
#include "support/TestEnv.h"

namespace ps = platform::system;

// Digits are read as hexadecimal with or without a prefix, so "1049" gives 0x1049; an empty value
// counts as unset.
TEST(SystemVersion, DefaultAndOverrides) {
  struct Case {
    std::optional<std::string> env;
    bool ok;
    SInt32 version;
  } cases[] = {
      {std::nullopt, true, 0x1040},
      {"", true, 0x1040},
      {"0x1015", true, 0x1015},
      {"1049", true, 0x1049},
      {"0X10a0", true, 0x10A0},
      {"0x", false, 0},
      {"zz", false, 0},
      {"0x12345", false, 0},
      {"10.4", false, 0},
  };
  for (const auto& c : cases) {
    testenv::ScopedEnv env("INSTALLER_SYSTEM_VERSION", c.env);
    // Starts at -1 to show that a failure writes 0.
    SInt32 version = -1;
    EXPECT_EQ(ps::GetSystemVersion(&version), c.ok) << c.env.value_or("<unset>");
    EXPECT_EQ(version, c.version) << c.env.value_or("<unset>");
  }
}

TEST(EntryPoints, OnlyWhatThePlatformProvidesIsFound) {
  testenv::ScopedEnv env("INSTALLER_SYSTEM_VERSION", std::nullopt);
  using GestaltProc = OSErr (*)(OSType, SInt32*);
  auto gestalt = reinterpret_cast<GestaltProc>(ps::LookupEntryPoint("com.apple.Carbon", "Gestalt"));
  ASSERT_NE(gestalt, nullptr);
  SInt32 response = 0;
  EXPECT_EQ(gestalt(FourCC("sysv"), &response), noErr);
  EXPECT_EQ(response, 0x1040);
  EXPECT_NE(gestalt(FourCC("cpuf"), &response), noErr);

  EXPECT_EQ(ps::LookupEntryPoint("com.apple.Carbon", "FPShowHideFontPanel"), nullptr);
  EXPECT_EQ(ps::LookupEntryPoint("com.apple.Carbon", "FPIsFontPanelVisible"), nullptr);
  EXPECT_EQ(ps::LookupEntryPoint("com.example.Other", "Gestalt"), nullptr);
}
