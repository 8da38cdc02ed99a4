/*
 * Checks how a count of finished nodes becomes a progress bar value. Up to 32767 nodes the bar
 * steps one by one; above that the values are scaled down to end at 32767. The value must never
 * fall back or pass the maximum.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ui/ProgressScale.h"

namespace {

TEST(ProgressScale, SmallCountsStepOneByOne) {
  ProgressScale scale(9);
  EXPECT_EQ(scale.Maximum(), 9);
  for (int done = 0; done <= 9; ++done) EXPECT_EQ(scale.ValueAfter(done), done);
  // The callback fires once more per top-level item: the bar stays full.
  EXPECT_EQ(scale.ValueAfter(12), 9);
}

TEST(ProgressScale, EmptyPackagesGetARangeOfOne) {
  for (int count : {0, -5}) {
    ProgressScale scale(count);
    EXPECT_EQ(scale.Count(), 1);
    EXPECT_EQ(scale.Maximum(), 1);
    EXPECT_EQ(scale.ValueAfter(0), 0);
    EXPECT_EQ(scale.ValueAfter(1), 1);
  }
}

TEST(ProgressScale, LargeCountsFitTheBarAndEndFull) {
  for (int count : {32767, 32768, 40000, 100000, INT_MAX}) {
    ProgressScale scale(count);
    EXPECT_EQ(scale.Maximum(), count < 32767 ? count : 32767) << count;
    EXPECT_EQ(scale.ValueAfter(count), scale.Maximum()) << count;
    // Widened before adding, since INT_MAX + 3 would overflow an int.
    EXPECT_EQ(scale.ValueAfter(static_cast<long long>(count) + 3), scale.Maximum()) << count;
    // Halfway through the nodes the bar is halfway, and it never moves back.
    EXPECT_NEAR(scale.ValueAfter(count / 2), scale.Maximum() / 2, 1) << count;
    int last = 0;
    // Takes roughly a thousand samples at most; the + 1 keeps the stride above zero for small
    // counts.
    for (long long done = 0; done <= count; done += count / 997 + 1) {
      int value = scale.ValueAfter(done);
      EXPECT_GE(value, last);
      EXPECT_LE(value, scale.Maximum());
      last = value;
    }
  }
}

TEST(ProgressScale, EveryNodeAboveTheLimitMovesTheBarAtMostOneStep) {
  ProgressScale scale(40000);
  int moved = 0;
  for (int done = 1; done <= 40000; ++done) {
    int step = scale.ValueAfter(done) - scale.ValueAfter(done - 1);
    EXPECT_LE(step, 1);
    moved += step;
  }
  // The steps add up to the last value minus the first, so the bar has covered its full range.
  EXPECT_EQ(moved, 32767);
}

}  // namespace
