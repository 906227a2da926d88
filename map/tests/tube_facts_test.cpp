/*
 * Checks how a raw tube number becomes a usable id, what an automatic shell tube contains, and the
 * exact bytes of a saved tube. The saved form is tested in both directions, with broken input on
 * the reading side.
 */
#include "map/tube_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "util/save_codec/save_codec.h"
#include "util/tests/save_codec_test_support.h"

namespace {

using map::tube_facts::NativeTubeCellIndex;
using map::tube_facts::TubeFact;
using map::tube_facts::TubeId;
using map::tube_facts::TubeSource;

TEST(TubeFacts, CellIndexAndShell) {
  struct Case {
    std::uint16_t value;
    std::size_t count;
    std::optional<TubeId> id;
  };
  // An id needs a value below the count and no higher than 0x7FFF. With 70000 tubes 0x8000 is
  // still refused, although it is below the count.
  const std::vector<Case> cases = {
      {0, 1, TubeId{0}},
      {0, 0, std::nullopt},
      {4, 5, TubeId{4}},
      {5, 5, std::nullopt},
      {0xFFFF, 70000, std::nullopt},
      {0x8000, 70000, std::nullopt},
      {0x7FFF, 70000, TubeId{0x7FFF}},
  };
  for (const Case& c : cases) {
    const NativeTubeCellIndex index = NativeTubeCellIndex::from_registry_ordinal(c.value);
    EXPECT_EQ(index.validated_id(c.count), c.id) << c.value << " of " << c.count;
    // Automatic construction is admitted exactly when the number yields no valid id.
    EXPECT_EQ(index.admits_automatic_construction(c.count), !c.id.has_value());
  }
  const TubeFact shell = TubeFact::automatic_recalc_shell(3, 4, 200);
  EXPECT_EQ(shell.entry, (std::pair<std::uint16_t, std::uint16_t>{3, 4}));
  EXPECT_EQ(shell.exit, shell.entry);
  EXPECT_EQ(shell.direction, 200);
  EXPECT_EQ(shell.path_len(), 0u);
  EXPECT_EQ(shell.source, TubeSource::AutomaticRecalcShell);
}

TEST(TubeFacts, SavedForm) {
  namespace sc = util::save_codec;
  TubeFact fact;
  fact.entry = {5, 6};
  // Numbers are saved low byte first, so 0x106 becomes 06 01 and the direction -2 becomes fe ff ff
  // ff. The path count takes eight bytes ahead of its four-byte steps.
  fact.exit = {9, 0x106};
  fact.direction = -2;
  fact.path_steps = {8, 1};
  fact.source = TubeSource::ExplicitMap;
  EXPECT_EQ(codec_test::encoded(fact),
            "05 00 06 00 09 00 06 01 fe ff ff ff 02 00 00 00 00 00 00 00 08 00 00 00 01 00 "
            "00 00 01 00 00 00");
  const auto bytes = sc::serialize(fact);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(sc::deserialize<TubeFact>(*bytes).value().value, fact);
  EXPECT_EQ(codec_test::read_error<TubeSource>("02 00 00 00"),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  // A path count larger than the bytes left is refused, not allocated.
  EXPECT_NE(codec_test::read_error<TubeFact>("05 00 06 00 09 00 06 01 fe ff ff ff ff ff ff ff ff ff ff 0f"), "ok");
}

}  // namespace
