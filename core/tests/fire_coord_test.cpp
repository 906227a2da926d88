/*
 * Checks where a shot leaves its shooter: the pose gives position and facing, and the shot offset
 * moves the point forward, sideways and up from there. The tests compare whole results of
 * fire_coordinate_at_pose, so a case that should make no difference has to agree in every field.
 * The adjustment is passed by reference and can be changed by the call, which makes the order of
 * calls matter where it is reused.
 */
#include "sim/combat/fire_coord.h"

#include <gtest/gtest.h>

#include "rules/art_data.h"
#include "rules/object_type.h"
#include "util/pixel_conversion.h"

namespace {

using sim::combat::fire_coord::fire_coordinate_at_pose;
using sim::combat::fire_coord::FirePose;
using sim::combat::fire_coord::flh_turret_offset;
using sim::combat::fire_coord::ShotOffset;
using sim::combat::fire_coord::Triple;

// Gives all four facings the same value, so a result does not depend on which of them the
// calculation picks.
FirePose pose_at(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t facing) {
  FirePose pose;
  pose.x = x;
  pose.y = y;
  pose.z = z;
  pose.turret_facing = facing;
  pose.body_facing = facing;
  pose.pose_facing = facing;
  pose.aim_facing = facing;
  return pose;
}

TEST(FireCoordTest, TheSecondShotOfABurstMirrorsTheLateralOffset) {
  rules::object_type::ObjectType type;
  const FirePose pose = pose_at(1000, 2000, 30, 0x2000);
  // A new adjustment of zero for each shot, so the shots differ only in burst index and lateral
  // offset.
  const auto shot = [&](std::int32_t burst, std::int32_t lateral) {
    ShotOffset offset;
    offset.flh = {100, lateral, 40};
    offset.burst_index = burst;
    Triple adjustment{};
    return fire_coordinate_at_pose(type, pose, offset, false, adjustment);
  };
  // The side follows the parity of the burst index: 0 and 2 fire from one side, 1 from the other.
  EXPECT_EQ(shot(0, 30), shot(2, 30));
  EXPECT_NE(shot(0, 30), shot(1, 30));
  EXPECT_EQ(shot(0, 0), shot(1, 0)) << "nothing to mirror";
  const auto first = shot(0, 30);
  // The ground height stays that of the pose, while z adds the offset: 30 + 40 = 70.
  EXPECT_EQ(first.ground_z, 30);
  EXPECT_EQ(first.z, 70) << "the height offset is not turned";
  EXPECT_EQ(first.lateral, first.y - 2000);
  EXPECT_EQ(first.aim_facing, 0x2000);
}

TEST(FireCoordTest, ANegativeWeaponIndexUnderHeliosNeverMirrors) {
  rules::object_type::ObjectType type;
  const FirePose pose = pose_at(0, 0, 0, 0x6000);
  ShotOffset offset;
  offset.flh = {50, 25, 0};
  offset.weapon_index_negative = true;
  offset.helios = true;
  Triple adjustment{};
  const auto even = fire_coordinate_at_pose(type, pose, offset, false, adjustment);
  // An odd index would mirror the lateral offset of 25, so an equal result shows that the two
  // flags together suppress it.
  offset.burst_index = 1;
  EXPECT_EQ(fire_coordinate_at_pose(type, pose, offset, false, adjustment), even);
}

TEST(FireCoordTest, OnlyVehiclesAndAircraftTakeTheAdjustment) {
  rules::object_type::ObjectType type;
  const FirePose pose = pose_at(512, 512, 0, 0);
  ShotOffset offset;
  offset.flh = {80, 0, 10};
  Triple none{};
  const auto plain = fire_coordinate_at_pose(type, pose, offset, false, none);
  Triple adjustment{40, 0, 20};
  EXPECT_NE(fire_coordinate_at_pose(type, pose, offset, false, adjustment), plain);
  EXPECT_EQ(adjustment, (Triple{40, 0, 20})) << "the caller's adjustment is kept";
  // Has to come after the vehicle case, because this call clears the adjustment that case still
  // needs.
  offset.infantry = true;
  EXPECT_EQ(fire_coordinate_at_pose(type, pose, offset, false, adjustment), plain);
  EXPECT_EQ(adjustment, Triple{}) << "infantry zero it";
}

// Walks through the sources of a structure's muzzle point in order of precedence: a fire port
// first, then a pixel offset from the art, and the ordinary offset when neither is set. The pose
// points to the local art entry, so each later change to it takes effect in the next call.
TEST(FireCoordTest, AStructureFiresFromItsFirePortOrPixelOffset) {
  rules::object_type::ObjectType type;
  rules::art_data::ArtEntry art;
  art.muzzle_flash[3] = {30, -15};
  FirePose pose = pose_at(2048, 2048, 100, 0);
  pose.kind = 2;
  pose.art = &art;
  ShotOffset offset;
  offset.flh = {150, 0, 60};
  offset.structure = true;
  Triple adjustment{};
  const auto port_of = util::pixel_conversion::PixelConversionBounds::isometric_pixel_to_leptons(30, -15);

  offset.fire_port = 3;
  const auto port = fire_coordinate_at_pose(type, pose, offset, true, adjustment);
  EXPECT_EQ(port.x, 2048 + port_of[0]);
  EXPECT_EQ(port.y, 2048 + port_of[1]);
  EXPECT_EQ(port.z, 100) << "a fire port drops the offset";
  offset.fire_port = 10;
  EXPECT_EQ(fire_coordinate_at_pose(type, pose, offset, true, adjustment).x, 2048) << "past the ports: (0, 0)";
  offset.fire_port.reset();

  // Taken while no pixel offset is set; the later checks use it as the result of the ordinary
  // offset alone.
  const auto through_flh = fire_coordinate_at_pose(type, pose, offset, true, adjustment);
  art.primary_fire_pixel_offset = rules::art_data::Size2{0xffff, 0xffff};
  EXPECT_EQ(fire_coordinate_at_pose(type, pose, offset, true, adjustment), through_flh) << "0xffff,0xffff is unset";
  art.primary_fire_pixel_offset = rules::art_data::Size2{30, -15};
  EXPECT_EQ(fire_coordinate_at_pose(type, pose, offset, true, adjustment), port) << "the offset alone";
  art.primary_fire_dual_offset = true;
  const auto dual = fire_coordinate_at_pose(type, pose, offset, true, adjustment);
  // The dual offset adds both: the pixel offset moves the point to port.x, and the ordinary offset
  // contributes its distance from the structure at 2048. The height comes from the ordinary
  // offset.
  EXPECT_EQ(dual.x, port.x + (through_flh.x - 2048));
  EXPECT_EQ(dual.z, through_flh.z);
}

TEST(FireCoordTest, TheTurretOffsetFollowsTheBurstAcrossExtraTurrets) {
  rules::object_type::ObjectType type;
  type.category = rules::object_type::ObjectCategory::Vehicle;
  rules::art_data::ArtEntry art;
  art.turret_offset = {20, 7, 3};
  // Without the second flag the offset is zero even though the art has one, and so it is without
  // an art entry, as the last check shows.
  EXPECT_EQ(flh_turret_offset(false, type, &art, false, 0), Triple{});
  EXPECT_EQ(flh_turret_offset(false, type, &art, true, 0), (Triple{20, 0, 0})) << "only the first value";
  EXPECT_EQ(flh_turret_offset(true, type, &art, true, 0), (Triple{20, 7, 3}));
  EXPECT_EQ(flh_turret_offset(true, type, nullptr, true, 0), Triple{});
}

}  // namespace
