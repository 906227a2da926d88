/*
 * Checks how flash_object sets the number of frames an object flashes, and when it declines to.
 * The fixture stores one object of each of four categories under the ids 1 to 4, and FakeHost
 * answers the questions about viewer, disguise and tint from flags that a test may change between
 * calls.
 */
#include "sim/object_pass/flash_object.h"

#include <gtest/gtest.h>

#include "entity_store_test_support.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::flashing::FlashHost;
using sim::intern::InternedId;

struct FakeHost final : FlashHost {
  std::optional<InternedId> viewer;
  bool disguised = false;
  bool shows = false;
  bool airstrike = false;
  std::optional<InternedId> local_viewer() const override { return viewer; }
  std::uint32_t tint_frame() const override { return 40; }
  bool airstrike_tint_active(std::uint64_t) const override { return airstrike; }
  bool is_disguised_to(const sim::game_entity::GameEntity&, InternedId) const override { return disguised; }
  bool disguise_shows_itself(const sim::game_entity::GameEntity&) const override { return shows; }
};

struct Flash : ::testing::Test {
  sim::world::substrate::ObjectSubstrate substrate;
  FakeHost host;
  void SetUp() override {
    store_test::insert(substrate.store, 1, 0, EntityCategory::Infantry);
    store_test::insert(substrate.store, 2, 0, EntityCategory::Unit);
    store_test::insert(substrate.store, 3, 0, EntityCategory::Structure);
    store_test::insert(substrate.store, 4, 0, EntityCategory::Aircraft);
  }
  std::int32_t frames(std::uint64_t id) { return substrate.store.hot_of(id)->flashing.frames(); }
};

TEST_F(Flash, FlashedOnTwoFramesOfFour) {
  sim::flashing::flash_object(host, substrate, 1, 6);
  EXPECT_EQ(frames(1), 6);
  std::vector<int> lit;
  // A count is lit when its remainder by 4 is 2 or 3, so a count of 0, a flash that has run out,
  // is dark.
  for (int n = 0; n < 8; ++n) {
    if (sim::flashing::Flashing{n}.flashed()) lit.push_back(n);
  }
  EXPECT_EQ(lit, (std::vector<int>{2, 3, 6, 7}));
}

TEST_F(Flash, DisguisedVehicleFlashesOnlyWhenItShowsItself) {
  host.viewer = InternedId{1};
  host.disguised = true;
  sim::flashing::flash_object(host, substrate, 2, 6);
  // A declined flash leaves the count at 0; the same call succeeds below once the disguise shows
  // itself.
  EXPECT_EQ(frames(2), 0);
  host.shows = true;
  sim::flashing::flash_object(host, substrate, 2, 6);
  EXPECT_EQ(frames(2), 6);
  host.shows = false;
  sim::flashing::flash_object(host, substrate, 1, 4);
  EXPECT_EQ(frames(1), 4) << "only vehicles hide their flash";
}

TEST_F(Flash, StructuresSampleTheirTintAircraftDoNot) {
  sim::flashing::flash_object(host, substrate, 3, 2);
  EXPECT_EQ(frames(3), 2);
  // The sample's frame is the fixed 40 from tint_frame. It is marked as flashed because the new
  // count of 2 is one of the lit ones.
  const auto& sample = substrate.store.get(3)->building_art->tint_sample;
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->frame, 40u);
  EXPECT_TRUE(sample->flashed);
  sim::flashing::flash_object(host, substrate, 4, 3);
  EXPECT_EQ(frames(4), 3);
  EXPECT_FALSE(substrate.store.get(4)->building_art.is_present());
  // Id 99 is not in the store. Nothing is asserted afterwards: the call just has to return.
  sim::flashing::flash_object(host, substrate, 99, 3);
}

}  // namespace
