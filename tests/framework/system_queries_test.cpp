// The system queries: the version with its override, and the font panel entry points
// this platform does not have.
#include <gtest/gtest.h>

#include "framework/SystemQueries.h"
#include "strings/SystemStrings.h"
#include "support/TestEnv.h"

namespace {

// One row of the version table: the content of the environment variable and the number
// GetSystemVersion must answer for it.
struct VersionCase {
  const char* name;
  const char* value;  // null: not set
  SInt32 expected;
};

class SystemVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SystemVersionTest, AnswersTheVersionOrItsOverride) {
  const VersionCase& c = GetParam();
  // Stays in force until the end of the test body. Rows can run in one process, so
  // GetSystemVersion has to look at the variable anew and not keep its first answer.
  testenv::ScopedEnv env("INSTALLER_SYSTEM_VERSION",
                         c.value ? std::optional<std::string>(c.value) : std::nullopt);
  EXPECT_EQ(GetSystemVersion(), c.expected);
}

// The override is read as a hexadecimal number with its prefix. Text that is no number gives 0 and
// does not fall back to the 0x1040 of an unset variable.
INSTANTIATE_TEST_SUITE_P(
    Versions, SystemVersionTest,
    ::testing::Values(VersionCase{"unset", nullptr, 0x1040}, VersionCase{"old", "0x1015", 0x1015},
                      VersionCase{"newer", "0x1049", 0x1049}, VersionCase{"notANumber", "ten", 0}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(SystemQueriesTest, FontPanelEntryPointsAreAbsentAndTheirCallsHarmless) {
  EXPECT_EQ(LookupCarbonFunction(CreateCFString("FPShowHideFontPanel")), nullptr);
  EXPECT_EQ(LookupCarbonFunction(CreateCFString("FPIsFontPanelVisible")), nullptr);
  EXPECT_EQ(LookupCarbonFunction(nullptr), nullptr);
  // Repeated, because showing must not switch anything: after each call the panel still counts as
  // hidden.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ShowHideFontPanel(), noErr);
    EXPECT_FALSE(IsFontPanelVisible());
  }
}

TEST(SystemQueriesTest, LookupFindsWhatTheSystemProvides) {
  // A name that is found shows that the null answers for the font panel mean absence, and not a
  // lookup that fails for all names.
  EXPECT_NE(LookupCarbonFunction(CreateCFString("Gestalt")), nullptr);
  EXPECT_EQ(LookupCarbonFunction(CreateCFString("NoSuchFunction")), nullptr);
}

}  // namespace
