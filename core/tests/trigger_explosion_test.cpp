/*
 * Checks trigger explosions by logging what a stub host is told to do. An explosion spawns its
 * animation, then queues light and damage, and the log keeps the calls in order, so the tests
 * compare sequence as well as values. The waypoint form first resolves a weapon index and a
 * waypoint, then makes the same calls for the cell it found. The rounding of heights to levels is
 * tested by itself.
 */
#include "sim/strikes/trigger_explosion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using namespace sim::world::trigger_explosion;

struct Waypoints : sim::world::ion_blast::WaypointGroundHost {
  std::optional<std::size_t> waypoint_slot(std::int32_t waypoint) const override {
    if (waypoint < 0 || waypoint >= 100) return std::nullopt;
    return static_cast<std::size_t>(waypoint);
  }
  std::optional<std::pair<std::uint16_t, std::uint16_t>> waypoint_cell(std::size_t slot) const override {
    // Slot 3 is the one slot with a cell; the rest of 0 to 99 are accepted but undefined.
    if (slot == 3) return std::pair<std::uint16_t, std::uint16_t>{1, 1};
    return std::nullopt;
  }
  std::optional<Coord> cell_ground_coord(std::uint16_t, std::uint16_t) const override { return std::nullopt; }
};

struct Host : ExplosionHost {
  bool has_warhead = true;
  bool has_anim = true;
  std::vector<std::string> log;
  std::optional<ExplosionWeapon> weapon_by_array_index(std::int32_t index) const override {
    if (index != 4) return std::nullopt;
    return ExplosionWeapon{4, 75};
  }
  std::optional<std::string> warhead(const ExplosionWeapon&) const override {
    // The mixed-case name lets the log show that the explosion passes it on in capitals.
    return has_warhead ? std::optional<std::string>("Blast") : std::nullopt;
  }
  std::optional<std::uint32_t> detonation_anim(const Coord&, const std::string&, std::int32_t) const override {
    return has_anim ? std::optional<std::uint32_t>(8) : std::nullopt;
  }
  void spawn_explosion_anim(std::uint32_t anim, std::int16_t cx, std::int16_t cy, std::int32_t sx, std::int32_t sy,
                            std::int8_t level) override {
    log.push_back("anim " + std::to_string(anim) + " " + std::to_string(cx) + "," + std::to_string(cy) + " " +
                  std::to_string(sx) + "," + std::to_string(sy) + " " + std::to_string(level));
  }
  void queue_combat_light(std::optional<std::uint64_t> source, std::int32_t damage, const std::string& warhead,
                          const Coord& at) override {
    // Light logs just whether there is a source, as 0 or 1; damage logs the source's value, with 0
    // for none.
    log.push_back("light " + std::to_string(source.has_value()) + " " + std::to_string(damage) + " " + warhead + " " +
                  std::to_string(at[0]) + "," + std::to_string(at[1]) + "," + std::to_string(at[2]));
  }
  void queue_area_damage(const Coord& at, std::int32_t damage, std::optional<std::uint64_t> source,
                         const std::string& warhead) override {
    log.push_back("damage " + std::to_string(at[0]) + "," + std::to_string(at[1]) + "," + std::to_string(at[2]) + " " +
                  std::to_string(damage) + " " + std::to_string(source.value_or(0)) + " " + warhead);
  }
};

ResolvedTerrainGrid level_two() {
  auto cells = path_grid_support::open_cells(2, 2);
  for (auto& cell : cells) cell.level = 2;
  return ResolvedTerrainGrid::from_cells(2, 2, std::move(cells));
}

TEST(TriggerExplosion, HeightLevelRoundsDownAndStopsAtMinus128) {
  struct Case {
    std::int32_t z;
    std::int8_t level;
  };
  // Division by 104 rounds toward minus infinity, so -1 is level -1 and -105 is level -2. -13312
  // is exactly -128 * 104; -13400 would round to -129, which an int8 cannot hold, and is held at
  // -128.
  for (const Case& c : {Case{0, 0}, Case{103, 0}, Case{104, 1}, Case{-1, -1}, Case{-104, -1}, Case{-105, -2},
                        Case{-13312, -128}, Case{-13400, -128}}) {
    EXPECT_EQ(anim_height_level(c.z), c.level) << c.z;
  }
}

TEST(TriggerExplosion, AtACellSpawnsTheAnimationThenQueuesLightAndDamage) {
  const auto terrain = level_two();
  Host host;
  EXPECT_TRUE(trigger_explosion_at_cell(&terrain, host, {4, 75}, 1, 0, 12));
  // The animation gets the cell, the offset (128, 128) inside it and level 2; light and damage get
  // the whole coordinate, with height 2 * 104 = 208. Source 12 reaches the damage but not the
  // light.
  EXPECT_EQ(host.log, (std::vector<std::string>{"anim 8 1,0 128,128 2", "light 0 75 BLAST 384,128,208",
                                                "damage 384,128,208 75 12 BLAST"}));
  Host quiet;
  // A missing animation drops just the spawn: light and damage are still queued and the explosion
  // counts as made.
  quiet.has_anim = false;
  EXPECT_TRUE(trigger_explosion_at_cell(&terrain, quiet, {4, 75}, 0, 0, std::nullopt));
  EXPECT_EQ(quiet.log.size(), 2u);
  Host unarmed;
  // Without a warhead the explosion fails before anything is spawned or queued.
  unarmed.has_warhead = false;
  EXPECT_FALSE(trigger_explosion_at_cell(&terrain, unarmed, {4, 75}, 0, 0, std::nullopt));
  EXPECT_FALSE(trigger_explosion_at_cell(nullptr, host, {4, 75}, 0, 0, std::nullopt));
  EXPECT_TRUE(unarmed.log.empty());
}

TEST(TriggerExplosion, AtAWaypointAnUndefinedOneExplodesAtCellZero) {
  const auto terrain = level_two();
  const Waypoints waypoints;
  struct Case {
    std::int32_t weapon, waypoint;
    bool made;
    std::string anim;
  };
  // Waypoint 9 has a slot without a cell and falls back to cell (0, 0). Waypoint 100 has no slot
  // and weapon 5 does not exist, so both fail with an empty log.
  for (const Case& c : {Case{4, 3, true, "anim 8 1,1 128,128 2"}, Case{4, 9, true, "anim 8 0,0 128,128 2"},
                        Case{4, 100, false, ""}, Case{5, 3, false, ""}}) {
    Host host;
    EXPECT_EQ(trigger_explosion_at_waypoint(&terrain, waypoints, host, c.weapon, c.waypoint), c.made) << c.waypoint;
    EXPECT_EQ(host.log.empty() ? "" : host.log.front(), c.anim) << c.waypoint;
  }
}

}  // namespace
