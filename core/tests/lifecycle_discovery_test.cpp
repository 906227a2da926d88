/*
 * Checks how a house is given its bit in the network discovery mask: by its rank among human
 * houses, with no bit outside a network game.
 */
#include "sim/lifecycle/discovery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using sim::world::lifecycle::network_discovery_view_bit;

TEST(LifecycleDiscovery, EachHumanHouseHasTheBitOfItsRankAmongHumans) {
  // Human houses at 3, 5 and 8 in house order.
  bool humans[10] = {};
  humans[3] = humans[5] = humans[8] = true;
  struct Case {
    bool network;
    std::size_t house;
    std::optional<std::uint32_t> bit;
  };
  // House 5 is the second human, so it gets 1 << 1 = 2. House 12 lies past the ten-entry table and
  // gets no bit, not an error.
  const Case cases[] = {
      {true, 3, 1u},
      {true, 5, 2u},
      {true, 8, 4u},
      {true, 4, std::nullopt},
      {true, 12, std::nullopt},
      {false, 8, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto bit = network_discovery_view_bit(c.network, humans, c.house);
    // The outer result tells failure from success; the inner optional tells whether the house has
    // a bit.
    ASSERT_TRUE(bit) << c.house;
    EXPECT_EQ(*bit, c.bit) << c.house << (c.network ? " network" : " local");
  }
}

TEST(LifecycleDiscovery, AThirtyThirdHumanHouseIsASetUpError) {
  bool humans[34];
  for (bool& human : humans) human = true;
  // Index 31 is the 32nd human and takes the top bit of the 32-bit mask, so index 32 has none
  // left.
  const auto last_bit = network_discovery_view_bit(true, humans, 31);
  ASSERT_TRUE(last_bit);
  EXPECT_EQ(*last_bit, std::optional<std::uint32_t>(0x80000000u));
  const auto beyond = network_discovery_view_bit(true, humans, 32);
  ASSERT_FALSE(beyond);
  EXPECT_NE(beyond.error().message().find("32"), std::string::npos) << beyond.error().message();
  // Outside a network game no house needs a bit.
  EXPECT_TRUE(network_discovery_view_bit(false, humans, 33));
}

}  // namespace
