/*
 * Tests the label sort for key order, for losing no element and for the order of equal keys. Every
 * label gets its starting position as its value in the generated lists, which keeps labels with
 * the same key distinguishable after sorting. The random test calls sort with an explicit budget,
 * while the fixed cases go through sort_labels.
 */
#include "assets/onyx_labels.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace {

using assets::onyx_labels::Label;

std::vector<Label> random_labels(std::mt19937& random, std::size_t count, std::uint32_t distinct) {
  std::vector<Label> labels;
  for (std::size_t i = 0; i < count; ++i) {
    labels.emplace_back("K" + std::to_string(random() % distinct), std::to_string(i));
  }
  return labels;
}

bool sorted_by_key(const std::vector<Label>& labels) {
  return std::is_sorted(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.first < b.first; });
}

// The values are read through their handles and sorted as text, so two lists match when they hold
// the same values in whatever order.
std::vector<std::string> values_of(const std::vector<Label>& labels) {
  std::vector<std::string> out;
  for (const auto& l : labels) out.push_back(*l.second);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OnyxLabels, SortsEverySizeAndBudgetIntoKeyOrder) {
  // A fixed seed repeats the same lists on every run. Three distinct keys force long runs of equal
  // keys, a million make them rare.
  std::mt19937 random(11);
  for (std::size_t count : {0u, 1u, 2u, 31u, 32u, 33u, 41u, 42u, 100u, 1000u}) {
    for (std::uint32_t distinct : {3u, 1000000u}) {
      // The result must be ordered for a budget of 0 or 2 as well as for one as large as the list.
      for (std::size_t budget : {count, std::size_t{0}, std::size_t{2}}) {
        auto labels = random_labels(random, count, distinct);
        const auto before = values_of(labels);
        assets::onyx_labels::sort(labels, budget);
        EXPECT_TRUE(sorted_by_key(labels)) << count << " " << distinct << " " << budget;
        EXPECT_EQ(values_of(labels), before);  // a permutation
      }
    }
  }
}

TEST(OnyxLabels, KeysCompareAsUnsignedBytes) {
  // 0xC3 is negative where char is signed and would then sort before "Z". As an unsigned byte it
  // comes last, and a prefix precedes the longer key.
  std::vector<Label> labels = {{"\xC3\xA9", "e"}, {"Z", "z"}, {"ZZ", "zz"}, {"", "empty"}};
  assets::onyx_labels::sort_labels(labels);
  EXPECT_EQ(*labels[0].second, "empty");
  EXPECT_EQ(*labels[1].second, "z");
  EXPECT_EQ(*labels[2].second, "zz");
  EXPECT_EQ(*labels[3].second, "e");
}

TEST(OnyxLabels, SmallRangesKeepEqualKeysInOrder) {
  std::vector<Label> labels;
  // Even positions get "A" and odd ones "B", so a stable result is 0, 2, 4 up to 30, then 1, 3, 5
  // up to 31.
  for (int i = 0; i < 32; ++i) labels.emplace_back(i % 2 ? "B" : "A", std::to_string(i));
  assets::onyx_labels::sort_labels(labels);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(*labels[i].second, std::to_string(2 * i));
    EXPECT_EQ(*labels[16 + i].second, std::to_string(2 * i + 1));
  }
}

// Equal keys above 32 elements land where the partition puts them: 33
// elements of key "A" partition around element 16, whose run is the whole
// range, and come out untouched.
TEST(OnyxLabels, AllEqualKeysFormOneRun) {
  std::vector<Label> labels;
  for (int i = 0; i < 33; ++i) labels.emplace_back("A", std::to_string(i));
  assets::onyx_labels::sort_labels(labels);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(*labels[i].second, std::to_string(i));
}

}  // namespace
