// SPDX-License-Identifier: MIT
#include "settings/EditDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zarn {
namespace {

// The whole table, without the early stops.
std::size_t FullDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1] ? 1u : 0u)});
  return d[a.size()][b.size()];
}

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutions) {
  struct Case {
    std::string a, b;
    std::size_t limit, distance;
  } cases[] = {
      {"", "", 0, 0},
      {"mode", "mode", 0, 0},
      {"", "abc", 3, 3},
      {"abc", "", 3, 3},
      {"mode", "mdoe", 3, 2},           // a swap is two edits
      {"boot mode", "boot mod", 3, 1},  // one deleted
      {"fan", "fun", 1, 1},
      {"kitten", "sitting", 3, 3},
      {"Mode", "mode", 1, 1},  // bytes, case included
      {"caf\xC3\xA9", "cafe", 3, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.distance) << c.a << " ~ " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a, c.limit), c.distance) << c.b << " ~ " << c.a;
  }
}

TEST(EditDistance, PastTheLimitIsLimitPlusOne) {
  struct Case {
    std::string a, b;
    std::size_t limit;
  } cases[] = {
      {"a", "abcdef", 2},        // the lengths alone say so
      {"abcdef", "uvwxyz", 2},   // every row past the limit
      {"kitten", "sitting", 2},  // the last step past it
      {"abcd", "badc", 1},      {"x", "y", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.limit + 1) << c.a << " ~ " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a, c.limit), c.limit + 1) << c.b << " ~ " << c.a;
  }
}

// Every pair of short texts over three letters, against the whole table: the early stops
// change how long it takes, never the answer.
TEST(EditDistance, EarlyStopsGiveTheDistanceOrLimitPlusOne) {
  std::vector<std::string> texts{""};
  for (std::size_t n = 0; n < texts.size() && texts.size() < 1 + 3 + 9 + 27 + 81; ++n)
    for (char ch : {'a', 'b', 'c'})
      if (texts[n].size() < 4) texts.push_back(texts[n] + ch);
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      const std::size_t full = FullDistance(a, b);
      for (std::size_t limit = 0; limit <= 4; ++limit)
        ASSERT_EQ(EditDistance(a, b, limit), std::min(full, limit + 1))
            << a << " ~ " << b << " limit " << limit;
    }
}

}  // namespace
}  // namespace zarn
