/*
 * Pins the exact hash values and the stepping rules of LookupHasher, then checks that the lookup
 * tables' hash functor and a standard container arrive at the same numbers. The fixed values
 * matter because a change to the mixing that is consistent with itself would still pass the
 * comparisons between two hashers.
 */
#include "util/lookup_hasher.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using util::lookup_hasher::lookup_hash;
using util::lookup_hasher::LookupHasher;

TEST(LookupHasher, WorkedValues) {
  EXPECT_EQ(lookup_hash(std::uint64_t{1}), 0x517CC1B727220A95ull);
  EXPECT_EQ(lookup_hash(std::uint32_t{7}), 0x3B9C717871DE86B5ull);
  EXPECT_EQ(lookup_hash(std::pair<std::uint16_t, std::uint16_t>(1, 2)), 0xAF7D9A5B7677D773ull);
  EXPECT_EQ(lookup_hash(std::string("abc")), 0xD4C9208D4FC8C00Full);
}

TEST(LookupHasher, StepsByWordAndByByte) {
  LookupHasher fresh;
  EXPECT_EQ(fresh.finish(), 0u);
  fresh.write({});
  EXPECT_EQ(fresh.finish(), 0u);

  // Equal numbers of different widths hash differently, so a key must be hashed in the type it was
  // stored with; std::size_t matches the 64-bit form.
  EXPECT_NE(lookup_hash(std::uint16_t{1}), lookup_hash(std::uint64_t{1}));
  EXPECT_EQ(lookup_hash(std::size_t{1}), lookup_hash(std::uint64_t{1}));

  const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  LookupHasher as_bytes, as_word;
  as_bytes.write(eight);
  // Eight bytes form one word with the first byte lowest, so 1 to 8 becomes 0x0807060504030201.
  as_word.write_u64(0x0807060504030201ull);
  EXPECT_EQ(as_bytes.finish(), as_word.finish());

  // The tail goes one byte at a time, never in 4- or 2-byte pieces.
  const std::uint8_t eleven[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  LookupHasher tail, steps;
  tail.write(eleven);
  steps.write_u64(0x0807060504030201ull);
  for (std::uint64_t b : {9, 10, 11}) steps.write_u64(b);
  EXPECT_EQ(tail.finish(), steps.finish());

  LookupHasher u32, bytes;
  // A 32-bit value counts as four single-byte steps, lowest byte first.
  u32.write_u32(0x0A0B0C0D);
  for (std::uint64_t b : {0x0D, 0x0C, 0x0B, 0x0A}) bytes.write_u64(b);
  EXPECT_EQ(u32.finish(), bytes.finish());
}

TEST(LookupHasher, ServesTheLookupTablesAndStandardContainers) {
  EXPECT_EQ(util::lookup_hasher::LookupHash<std::string>{}("abc"), 0xD4C9208D4FC8C00Full);
  EXPECT_EQ(util::lookup_hasher::LookupHash<std::string_view>{}("abc"), 0xD4C9208D4FC8C00Full);
  util::lookup_hasher::LookupMap<std::string, int> map{{"GAWEAP", 1}, {"NAWEAP", 2}};
  EXPECT_EQ(map.at("NAWEAP"), 2);
  util::lookup_hasher::LookupSet<std::uint16_t> tiles{1, 2, 3};
  EXPECT_TRUE(tiles.contains(2));
  std::unordered_map<std::uint32_t, int, util::lookup_hasher::LookupHash<std::uint32_t>> standard{{7, 1}};
  EXPECT_EQ(standard.hash_function()(7), 0x3B9C717871DE86B5ull);
}

}  // namespace
