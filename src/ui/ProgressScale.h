// Maps the count of installed nodes onto a progress bar, whose limits are 16-bit. Up to
// 32767 nodes the bar counts them one by one; beyond that each step of the bar stands
// for several nodes, so the bar still moves evenly and is full after the last one.
// Steps past the count (the callback also fires once per top-level item) leave the bar
// full.
#pragma once

class ProgressScale {
 public:
  // The highest maximum a 16-bit bar can take.
  static constexpr int kBarLimit = 32767;

  // A count below 1 counts as 1, so the bar always has something to fill.
  explicit ProgressScale(int count);

  int Count() const { return count_; }
  // The bar's maximum: the count, or kBarLimit when the count is larger.
  int Maximum() const { return maximum_; }
  // The bar's value after done nodes, between 0 and Maximum().
  int ValueAfter(long long done) const;

 private:
  int count_;
  int maximum_;
};
