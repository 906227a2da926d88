/*
 * Checks a sort whose order among equal keys is part of its contract. Elements carry their
 * starting position, which the comparison never sees, so the resulting ids expose how ties fall.
 * Small hand-written cases pin that order, larger random ones check plain sortedness, and the last
 * test requires sorting indices to agree with sorting the rows.
 */
#include "util/retail_pointer_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

namespace sort = util::retail_pointer_sort;

// id is the starting position; comparators look at key alone.
struct Keyed {
  int key;
  int id;
};

// The ids after sorting elements e0, e1, ... with the given keys ascending.
std::vector<int> sorted_ids(const std::vector<int>& keys) {
  std::vector<Keyed> elements;
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) elements.push_back({keys[i], i});
  sort::sort_by(std::span<Keyed>(elements), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<int> ids;
  for (const Keyed& e : elements) ids.push_back(e.id);
  return ids;
}

TEST(RetailPointerSort, EqualKeysEndInTheRetailOrder) {
  struct Case {
    std::vector<int> keys;
    std::vector<int> ids;
  };
  // With eight equal keys the first element ends up last, as it does with two. With nine or ten it
  // trades places with the middle one instead: 9 / 2 = 4 and 10 / 2 = 5. In the final case the
  // elements with key 1 come out as 4, 1, 7, so the order is not stable.
  const Case cases[] = {
      {{}, {}},
      {{4}, {0}},
      {{2, 1}, {1, 0}},
      {std::vector<int>(2, 0), {1, 0}},
      {std::vector<int>(8, 0), {1, 2, 3, 4, 5, 6, 7, 0}},
      {std::vector<int>(9, 0), {4, 1, 2, 3, 0, 5, 6, 7, 8}},
      {std::vector<int>(10, 0), {5, 1, 2, 3, 4, 0, 6, 7, 8, 9}},
      {{3, 1, 2, 3, 1, 2, 3, 1, 2, 0}, {9, 4, 1, 7, 2, 5, 8, 0, 3, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted_ids(c.keys), c.ids) << testing::PrintToString(c.keys);
}

TEST(RetailPointerSort, SortsLargeInputsWithManyTies) {
  std::mt19937 generator(77);
  for (int n : {9, 17, 100, 1000, 20000}) {
    std::vector<Keyed> elements;
    // Keys run from -6 to 6, so 20000 elements share 13 values and ties are plentiful. The fixed
    // seed repeats the same inputs on each run.
    for (int i = 0; i < n; ++i) elements.push_back({static_cast<int>(generator() % 13) - 6, i});
    std::vector<int> expected;
    for (const Keyed& e : elements) expected.push_back(e.key);
    std::sort(expected.begin(), expected.end());
    sort::sort_by(std::span<Keyed>(elements), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<int> keys;
    for (const Keyed& e : elements) keys.push_back(e.key);
    // Only keys are compared, as std::sort promises no particular order for ties.
    EXPECT_EQ(keys, expected) << n;
  }
  // Already sorted and reversed inputs.
  std::vector<int> ascending(5000);
  std::iota(ascending.begin(), ascending.end(), 0);
  std::vector<int> descending(ascending.rbegin(), ascending.rend());
  sort::sort_by(std::span<int>(descending), [](int a, int b) { return a < b; });
  EXPECT_EQ(descending, ascending);
}

TEST(RetailPointerSort, IndicesSortByTheirRowsWithTheSameSteps) {
  // Newest file time first, as the saved-seed browser sorts.
  const std::vector<std::uint64_t> times = {5, 9, 5, 1, 9, 5, 5, 5, 5, 5};
  std::vector<std::size_t> indices(times.size());
  std::iota(indices.begin(), indices.end(), 0);
  // The rows are const and stay put; only the indices move. The swapped comparison puts larger
  // times first.
  sort::sort_indices_by(std::span<std::size_t>(indices), std::span<const std::uint64_t>(times),
                        [](std::uint64_t a, std::uint64_t b) { return b < a; });

  // The same rows sorted directly give the expected ids, ties included, so no tie order has to be
  // written out by hand.
  std::vector<Keyed> elements;
  for (int i = 0; i < static_cast<int>(times.size()); ++i) elements.push_back({static_cast<int>(times[i]), i});
  sort::sort_by(std::span<Keyed>(elements), [](const Keyed& a, const Keyed& b) { return b.key < a.key; });
  std::vector<std::size_t> expected;
  for (const Keyed& e : elements) expected.push_back(static_cast<std::size_t>(e.id));
  EXPECT_EQ(indices, expected);
  EXPECT_EQ(times[indices.front()], 9u);
  EXPECT_EQ(times[indices.back()], 1u);
}

}  // namespace
