#include "platform/text/StringCompare.h"

namespace platform::text {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int CompareNumerically(std::u16string_view a, std::u16string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the runs by value: without leading zeros, the longer run is larger,
      // and runs of one length compare digit by digit.
      while (i < a.size() && a[i] == u'0') ++i;
      while (j < b.size() && b[j] == u'0') ++j;
      size_t ai = i;
      size_t bj = j;
      while (ai < a.size() && IsDigit(a[ai])) ++ai;
      while (bj < b.size() && IsDigit(b[bj])) ++bj;
      if (ai - i != bj - j) return ai - i < bj - j ? -1 : 1;
      for (; i < ai; ++i, ++j) {
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      }
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace platform::text
