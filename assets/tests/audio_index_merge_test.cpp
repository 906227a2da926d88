/*
 * Checks how several parsed indexes are merged into one sorted index whose sounds still come from
 * their own bags. Each input is built in memory, parsed in the Onyx mode and moved into
 * merge_onyx, where the position in the vector decides which duplicate wins.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/audio_bag.h"
#include "audio_bag_test_writer.h"

namespace {

using assets::audio_bag::AudioIndex;
using assets::shared_bytes::SharedBytes;
using audio_test::Bytes;
using audio_test::PairWriter;

// Parses the written records in the given layout; the bag is copied into shared bytes, so the
// writer stays usable.
AudioIndex onyx(const PairWriter& pair, std::size_t layout = 32) {
  auto index =
      AudioIndex::from_onyx_idx_bag(audio_test::onyx_idx(pair.records, layout), SharedBytes::from_vector(pair.bag));
  if (!index) ADD_FAILURE() << "index did not parse";
  return std::move(index).value();
}

std::string sound(const AudioIndex& index, std::string_view name) {
  const auto found = index.get(name);
  if (!found) return "<none>";
  return std::string(found->bytes.begin(), found->bytes.end());
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(AudioIndexMerge, LaterIndexesWinAndEveryEntryKeepsItsOwnBag) {
  PairWriter first;
  first.add("ZULU", text("z1")).add("BOOM", text("b1")).add("OLD", text("o1"));
  PairWriter second;  // one file may name a sound twice
  // BOOM occurs twice here and once in the first index, so duplicates are settled both within a
  // file and between files.
  second.add("BOOM", text("b2")).add("ALPHA", text("a2")).add("BOOM", text("b3"));
  PairWriter third;
  third.add("OLD", text("o3"));

  std::vector<AudioIndex> inputs;
  inputs.push_back(onyx(first));
  inputs.push_back(onyx(second, 36));
  inputs.push_back(onyx(third));
  // Read before the move, since the inputs are given up to the merge.
  const std::uint64_t last_id = inputs.back().id();
  const AudioIndex merged = AudioIndex::merge_onyx(std::move(inputs));

  std::vector<std::string> names;
  for (const auto& entry : merged.entries()) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "BOOM", "OLD", "ZULU"}));
  // Runs parallel to the sorted entries: ALPHA and BOOM read from bag 1, OLD from bag 2 and ZULU
  // from bag 0.
  EXPECT_EQ(std::vector<std::size_t>(merged.entry_bags().begin(), merged.entry_bags().end()),
            (std::vector<std::size_t>{1, 1, 2, 0}));
  ASSERT_EQ(merged.bags().size(), 3u);
  EXPECT_EQ(sound(merged, "boom"), "b3");  // the second index's last BOOM
  EXPECT_EQ(sound(merged, "old"), "o3");
  EXPECT_EQ(sound(merged, "zulu"), "z1");
  EXPECT_EQ(sound(merged, "alpha"), "a2");
  EXPECT_TRUE(merged.exact_only());
  EXPECT_GT(merged.id(), last_id);
}

TEST(AudioIndexMerge, BagPositionsShiftPastEarlierIndexesBags) {
  // An input that is itself a merge brings several bags.
  PairWriter a, b, c;
  a.add("A", text("a"));
  b.add("B", text("b"));
  c.add("C", text("c"));
  std::vector<AudioIndex> pair;
  pair.push_back(onyx(a));
  pair.push_back(onyx(b));
  std::vector<AudioIndex> inputs;
  inputs.push_back(AudioIndex::merge_onyx(std::move(pair)));
  inputs.push_back(onyx(c));
  const AudioIndex merged = AudioIndex::merge_onyx(std::move(inputs));
  // The merged input brings bags 0 and 1, so C's own position 0 becomes 0 + 2 = 2.
  EXPECT_EQ(std::vector<std::size_t>(merged.entry_bags().begin(), merged.entry_bags().end()),
            (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(sound(merged, "c"), "c");
  EXPECT_EQ(sound(merged, "b"), "b");

  // No inputs is a valid call: the result is empty and lookups simply miss.
  const AudioIndex empty = AudioIndex::merge_onyx({});
  EXPECT_TRUE(empty.entries().empty());
  EXPECT_TRUE(empty.bags().empty());
  EXPECT_FALSE(empty.get("a"));
}

}  // namespace
