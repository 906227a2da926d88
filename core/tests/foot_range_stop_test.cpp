/*
 * Checks the decision whether a foot mover halts because its target is in range. A fake host
 * answers the function's questions about target, weapon, position, mission and nav queue from
 * plain fields, and the cases alter a default host that passes. Two routes are covered: an
 * ordinary mover asks the host about the target's cell, while an open-topped one has its weapon
 * range compared with a three-dimensional distance.
 */
#include "sim/movement/foot_range_stop.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sim::movement::foot_range_stop::foot_per_cell_range_stop;
using sim::movement::foot_range_stop::RangePoint;
using sim::movement::foot_range_stop::RangeStopHost;
using sim::movement::foot_range_stop::SelectedWeapon;

constexpr std::uint64_t kMover = 1;
constexpr std::uint64_t kTarget = 2;

class FakeRange : public RangeStopHost {
 public:
  std::optional<std::uint64_t> target = kTarget;
  std::optional<SelectedWeapon> weapon = SelectedWeapon{0, 1000};
  // Coordinates are in leptons, 256 to a cell, so the target at (778, 532) lies inside cell (3,
  // 2). The last two values of a point are an optional exact height and a level.
  std::map<std::uint64_t, RangePoint> places{{kMover, {0, 0, std::nullopt, 0}},
                                             {kTarget, {3 * 256 + 10, 2 * 256 + 20, std::nullopt, 0}}};
  bool structure = false;
  bool open = false;
  bool map_cells = true;
  std::int32_t range_answer = 1;
  std::int32_t mission_value = 1;
  bool queue_empty = true;
  // Written by the const cell query, hence mutable. It stays empty when no cell is asked about,
  // which the open-topped cases rely on.
  mutable std::optional<std::pair<int, int>> range_cell;

  std::optional<std::uint64_t> target_object(std::uint64_t) const override { return target; }
  std::optional<SelectedWeapon> selected_weapon(std::uint64_t, std::uint64_t) const override { return weapon; }
  std::optional<RangePoint> place(std::uint64_t id) const override {
    const auto it = places.find(id);
    if (it == places.end()) return std::nullopt;
    return it->second;
  }
  bool is_structure(std::uint64_t) const override { return structure; }
  bool open_topped(std::uint64_t) const override { return open; }
  bool has_map_cells() const override { return map_cells; }
  std::int32_t cell_target_in_range(std::uint64_t, std::int16_t x, std::int16_t y) const override {
    range_cell = std::pair<int, int>{x, y};
    return range_answer;
  }
  std::int32_t mission(std::uint64_t) const override { return mission_value; }
  bool nav_queue_empty(std::uint64_t) const override { return queue_empty; }
};

TEST(FootRangeStop, StopsOnlyWhenEveryTestPasses) {
  struct Case {
    const char* name;
    void (*change)(FakeRange&);
    bool expected;
  };
  // Range answers 1 and 3 pass while 0 and 2 fail, so a plain nonzero test would not do; the low
  // bit agrees with all four.
  const std::vector<Case> cases = {
      {"Attack in range", [](FakeRange&) {}, true},
      {"range answer 3", [](FakeRange& h) { h.range_answer = 3; }, true},
      {"range answer 2", [](FakeRange& h) { h.range_answer = 2; }, false},
      {"range answer 0", [](FakeRange& h) { h.range_answer = 0; }, false},
      {"no object target", [](FakeRange& h) { h.target.reset(); }, false},
      {"no weapon", [](FakeRange& h) { h.weapon.reset(); }, false},
      {"target gone", [](FakeRange& h) { h.places.erase(kTarget); }, false},
      {"structure target", [](FakeRange& h) { h.structure = true; }, false},
      {"no map cells", [](FakeRange& h) { h.map_cells = false; }, false},
      {"selection kind 2", [](FakeRange& h) { h.weapon->kind = 2; }, false},
      {"Guard", [](FakeRange& h) { h.mission_value = 5; }, false},
      {"AreaGuard", [](FakeRange& h) { h.mission_value = 11; }, true},
      {"AreaGuard with a NavQueue",
       [](FakeRange& h) {
         // Mission 11 passes with an empty queue, so the filled queue is what turns this case to
         // false.
         h.mission_value = 11;
         h.queue_empty = false;
       },
       false},
      {"Hunt", [](FakeRange& h) { h.mission_value = 15; }, true},
      {"Rescue", [](FakeRange& h) { h.mission_value = 21; }, true},
      {"Move", [](FakeRange& h) { h.mission_value = 2; }, false},
  };
  for (const Case& c : cases) {
    FakeRange host;
    c.change(host);
    EXPECT_EQ(foot_per_cell_range_stop(host, kMover), c.expected) << c.name;
  }
  FakeRange host;
  EXPECT_TRUE(foot_per_cell_range_stop(host, kMover));
  // 778 / 256 and 532 / 256 give 3 and 2: the host must receive the cell, not the lepton position.
  EXPECT_EQ(host.range_cell, (std::pair<int, int>{3, 2}));
}

TEST(FootRangeStop, OpenToppedMeasuresThreeDimensionalDistance) {
  // (300, 400, 0) from the origin is 500 leptons; with heights the third axis
  // counts, exact heights before levels.
  struct Case {
    RangePoint target;
    std::int32_t range;
    bool expected;
  };
  // The comparison is strict: distance 500 fails against range 500 and passes at 501. A level
  // counts 104 leptons, and an exact height of 100 replaces the 416 that 4 levels would give.
  const std::vector<Case> cases = {
      {{300, 400, std::nullopt, 0}, 501, true},
      {{300, 400, std::nullopt, 0}, 500, false},
      {{0, 0, std::nullopt, 4}, 417, true},  // 4 levels: 416 leptons
      {{0, 0, std::nullopt, 4}, 416, false},
      {{0, 0, 100, 4}, 101, true},
      {{0, 0, 100, 4}, 100, false},
  };
  for (const Case& c : cases) {
    FakeRange host;
    host.open = true;
    host.map_cells = false;  // not needed for an open-topped mover
    // Kind 2 blocks the stop on the cell route but must not block it here.
    host.weapon = SelectedWeapon{2, c.range};
    host.places[kTarget] = c.target;
    EXPECT_EQ(foot_per_cell_range_stop(host, kMover), c.expected) << c.range;
    // The fake would answer 1 to a cell query, so the empty record shows that the distance alone
    // decided.
    EXPECT_FALSE(host.range_cell);
  }
}

}  // namespace
