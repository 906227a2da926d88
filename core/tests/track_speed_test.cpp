/*
 * Checks how far a unit on a drive or ship track moves in one frame and which speed fractions the
 * frame leaves behind. Builders put an entity's locomotor in a chosen state, and fake hosts answer
 * the questions put to the world. advance_pure works out a step and apply_step writes it into the
 * entity, so the two halves can be tested apart. The helpers for module factor, braking distance,
 * layer word, damage and a fresh target are then checked, largely through tables of cases.
 */
#include "sim/movement/track_speed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "rules/object_type.h"
#include "sim/entity_store/mover_facts.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_locomotion.h"
#include "util/native_x87/sqrt_approx.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::locomotion::drive_locomotion::DriveRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
using sim::movement::track_speed::Advance;
using sim::movement::track_speed::LayerCell;
using sim::movement::track_speed::ModuleSpeedFactor;
using sim::movement::track_speed::TrackSpeedStep;
using sim::movement::track_speed::WorldXy;
using sim::mover_facts::MoverFacts;
using util::native_x87::NativeF64Bits;
namespace ts = sim::movement::track_speed;

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }
double as_double(NativeF64Bits v) { return std::bit_cast<double>(v.bits()); }
double applied(const GameEntity& e) { return std::bit_cast<double>(e.foot_speed.native_applied_fraction()); }

// One frame's base speed of `leptons` before the fraction.
constexpr std::int32_t base_of(std::int32_t leptons) { return 15 * 65536 * leptons; }

// Answers from public fields read at the time of the call, so a test can change a field between
// two calls on the same host. An empty surface means that no ground height is known.
class FakeHost final : public ts::TrackSpeedHost {
 public:
  std::int32_t base = base_of(10);
  std::int32_t z = 0;
  bool bridge = false;
  std::optional<std::int32_t> surface;
  std::optional<ModuleSpeedFactor> factor;

  std::int32_t adjusted_speed(const GameEntity&) const override { return base; }
  std::int32_t world_z_leptons(const GameEntity&) const override { return z; }
  bool cell_has_bridge(WorldXy) const override { return bridge; }
  std::optional<std::int32_t> ground_surface_z(WorldXy, bool) const override { return surface; }
  std::optional<ModuleSpeedFactor> module_speed_factor(const GameEntity&) const override { return factor; }
};

// Builds a unit with an applied fraction of 0.5. With retained false the locomotor gets a payload
// but no installed track state, which is how the cases without a target fraction are made.
GameEntity mover(LocomotorKind kind, bool retained = true) {
  GameEntity e;
  e.category = EntityCategory::Unit;
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  if (retained) e.locomotor->ensure_installed_track_state();
  e.foot_speed.set_speed_fraction_native_bits(f64(0.5).bits());
  return e;
}

// Puts the unit at the start of a turn track with a target fraction, leaving the applied fraction
// at 0.5. A test that wants a ramp has to set the applied fraction itself.
GameEntity on_track(LocomotorKind kind, std::uint32_t turn_index, double target) {
  GameEntity e = mover(kind);
  const bool ship = kind == LocomotorKind::Ship;
  e.locomotor->store_track_progress(ship, TrackProgress{.turn_index = turn_index, .cursor = 0});
  e.locomotor->store_track_target_fraction_native(ship, f64(target));
  return e;
}

rules::object_type::ObjectType vehicle_type() {
  rules::object_type::ObjectType t;
  t.movement.speed = 4;  // 10 leptons a frame
  t.movement.deacceleration_factor = f64(0.01);
  t.movement.slowdown_distance = 0;
  return t;
}

TEST(TrackSpeed, OnlyDriveAndShipHaveASpeedStep) {
  const FakeHost host;
  const MoverFacts facts;
  for (const LocomotorKind kind : {LocomotorKind::Hover, LocomotorKind::Walk, LocomotorKind::Jumpjet}) {
    GameEntity e = mover(kind, false);
    EXPECT_FALSE(ts::advance_pure(e, facts, nullptr, host)) << static_cast<int>(kind);
    EXPECT_EQ(ts::advance(e, facts, nullptr, host), Advance{});
  }
  GameEntity none;
  EXPECT_FALSE(ts::advance_pure(none, facts, nullptr, host));
  EXPECT_FALSE(ts::advance_pure_with_track(none, facts, nullptr, host, false, 3, f64(1.0)));
}

// No track state means no target fraction, so nothing ramps and the step carries a speed alone: 10
// leptons times 0.5 is 5. Locomotor and applied fraction must stay as they were.
TEST(TrackSpeed, WithoutATargetFractionMovesAtTheAppliedFraction) {
  FakeHost host;
  GameEntity e = mover(LocomotorKind::Drive, false);
  const LocomotorState before = *e.locomotor;
  const auto step = ts::advance_pure(e, MoverFacts{}, nullptr, host);
  ASSERT_TRUE(step);
  EXPECT_EQ(*step, (TrackSpeedStep{std::nullopt, std::nullopt, std::nullopt, 5, false}));
  EXPECT_EQ(ts::advance(e, MoverFacts{}, nullptr, host), (Advance{5, std::nullopt}));
  EXPECT_EQ(*e.locomotor, before);
  EXPECT_EQ(applied(e), 0.5);

  // 15 x 65536 is one lepton before the fraction.
  host.base = 983040;
  e.foot_speed.set_speed_fraction_native_bits(f64(1.0).bits());
  EXPECT_EQ(ts::advance_pure(e, MoverFacts{}, nullptr, host)->speed, 1);
  // One below 983040 falls short of a whole lepton, and the remainder is dropped, not rounded.
  host.base = 983039;
  EXPECT_EQ(ts::advance_pure(e, MoverFacts{}, nullptr, host)->speed, 0);
}

// The applied fraction moves toward the target by a limited amount a frame: from 1.0 by 0.01 times
// 10 leptons to 0.9, not straight to 0.5. apply_step then stores both fractions.
TEST(TrackSpeed, RampWritesBothFractions) {
  const FakeHost host;
  const auto type = vehicle_type();
  GameEntity e = on_track(LocomotorKind::Drive, 3, 0.5);
  e.foot_speed.set_speed_fraction_native_bits(f64(1.0).bits());
  const auto step = ts::advance_pure(e, MoverFacts{}, &type, host);
  ASSERT_TRUE(step && step->new_applied && step->new_target);
  // A tolerance is needed because 0.1 has no exact binary form. The speed below is 8 and not 9 for
  // the same reason: the product falls a hair short of 9 before truncation.
  EXPECT_NEAR(as_double(*step->new_applied), 0.9, 1e-12);
  EXPECT_EQ(*step->new_target, f64(0.5));
  // (10 leptons) x 0.9, truncated.
  EXPECT_EQ(step->speed, 8);
  ts::apply_step(e, step);
  EXPECT_NEAR(applied(e), 0.9, 1e-12);
  EXPECT_EQ(e.locomotor->track_target_fraction_native(false), f64(0.5));

  // Limpets halve a drive step's leptons; a ship step keeps them.
  GameEntity limpeted = on_track(LocomotorKind::Drive, 3, 0.5);
  limpeted.foot_speed.set_speed_fraction_native_bits(f64(1.0).bits());
  limpeted.foot_speed.limpeted = true;
  limpeted.seldom->limpets.attached = std::make_unique<sim::limpet::LimpetHouses>();
  limpeted.seldom->limpets.attached->speed_factor = f64(0.5);
  EXPECT_NEAR(as_double(*ts::advance_pure(limpeted, MoverFacts{}, &type, host)->new_applied), 0.95, 1e-12);
  GameEntity ship = limpeted;
  // Swapping the locomotor is enough to change the result: the drive step counts 5 leptons and
  // falls by 0.05, the ship step counts 10 and falls by 0.1.
  ship.locomotor = on_track(LocomotorKind::Ship, 3, 0.5).locomotor;
  const auto ship_step = ts::advance_pure(ship, MoverFacts{}, &type, host);
  EXPECT_TRUE(ship_step->ship);
  EXPECT_NEAR(as_double(*ship_step->new_applied), 0.9, 1e-12);
}

// apply_step keeps the stored fraction within 0 to 1, whatever the step carries. Infinity becomes
// 1.0 and NaN becomes 0.0, so neither can stay in the entity.
TEST(TrackSpeed, AppliedFractionIsClamped) {
  struct Case {
    double value;
    double stored;
  };
  const Case cases[] = {{1.5, 1.0},
                        {std::numeric_limits<double>::infinity(), 1.0},
                        {0.25, 0.25},
                        {-0.2, 0.0},
                        {std::numeric_limits<double>::quiet_NaN(), 0.0}};
  for (const Case& c : cases) {
    GameEntity e = mover(LocomotorKind::Drive);
    const Advance a = ts::apply_step(e, TrackSpeedStep{std::nullopt, f64(c.value), 7u, 3, false});
    EXPECT_EQ(a, (Advance{3, 7u}));
    EXPECT_EQ(applied(e), c.stored) << c.value;
  }
}

// A follower is reported when the turn index is at most 63, the drive accelerates, the type is not
// passive and the entity is a unit. The refused rows each break one of these conditions.
TEST(TrackSpeed, FollowerOnlyOnOrdinaryTracks) {
  const FakeHost host;
  struct Case {
    std::uint32_t turn_index;
    bool accelerates;
    bool passive;
    EntityCategory category;
    bool follower;
  };
  // The index is stored unsigned but has to be compared as signed, or the kNone row would count as
  // far above 63.
  const Case cases[] = {
      {3, true, false, EntityCategory::Unit, true},
      {63, true, false, EntityCategory::Unit, true},
      // No track runs: -1 is within the bound.
      {TrackProgress::kNone, true, false, EntityCategory::Unit, true},
      {64, true, false, EntityCategory::Unit, false},
      {3, false, false, EntityCategory::Unit, false},
      {3, true, true, EntityCategory::Unit, false},
      {3, true, false, EntityCategory::Infantry, false},
  };
  for (const Case& c : cases) {
    auto type = vehicle_type();
    type.movement.passive = c.passive;
    GameEntity e = on_track(LocomotorKind::Drive, c.turn_index, 0.5);
    e.category = c.category;
    e.seldom->unit_follower = 42;
    MoverFacts facts;
    facts.drive_accelerates = c.accelerates;
    const auto step = ts::advance_pure(e, facts, &type, host);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->follower, c.follower ? std::optional<std::uint64_t>(42) : std::nullopt) << c.turn_index;
  }
}

// from_double accepts -2147483648 to 2147483648, both ends included. apply_module_factor takes a
// bare double, so its table can also hold a NaN that from_double would refuse.
TEST(TrackSpeed, ModuleFactorInNativeDouble) {
  EXPECT_FALSE(ModuleSpeedFactor::from_double(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(ModuleSpeedFactor::from_double(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(ModuleSpeedFactor::from_double(-4294967296.0));
  EXPECT_EQ(ModuleSpeedFactor::from_double(0.0)->value(), 0.0);
  EXPECT_EQ(ModuleSpeedFactor::from_double(-2147483648.0)->value(), -2147483648.0);
  EXPECT_EQ(ModuleSpeedFactor::from_double(std::nan("")).error().root(),
            "speed factor must be a finite number of magnitude at most 2147483648");

  struct Case {
    double factor;
    std::int32_t speed;
    std::int32_t result;
  };
  // Products are cut toward zero: 1.5 times 5 is 7.5 and gives 7. NaN or a product outside the
  // 32-bit range gives INT32_MIN whatever its sign, as an x87 integer store does. It is not
  // clamped to the nearer limit, so 2147483648 times 1 comes out negative.
  const Case cases[] = {
      {1.0, 5, 5},
      {1.5, 5, 7},
      {-1.5, 5, -7},
      {2147483648.0, 1, INT32_MIN},
      {2147483647.0, 1, INT32_MAX},
      {-2147483648.0, 1, INT32_MIN},
      {2147483648.0, -2, INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 5, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ts::apply_module_factor(c.factor, c.speed), c.result) << c.factor;

  FakeHost host;
  GameEntity e = mover(LocomotorKind::Drive, false);
  host.factor = *ModuleSpeedFactor::from_double(2.0);
  EXPECT_EQ(ts::advance_pure(e, MoverFacts{}, nullptr, host)->speed, 10);
  host.factor = *ModuleSpeedFactor::from_double(2147483648.0);
  EXPECT_EQ(ts::advance_pure(e, MoverFacts{}, nullptr, host)->speed, INT32_MIN);
}

// The distance runs over height, y and x, and the height is measured against the ground at the
// destination, not its z of 999. The unit stands at x 640, 2 cells of 256 plus 128, so a
// destination at x 640 leaves only height.
TEST(TrackSpeed, BrakingDistanceMeasuresFromTheDestinationGround) {
  FakeHost host;
  GameEntity e;
  e.position.rx = 2;
  e.position.sub_x.bits = 128 << 16;
  const auto length = [](std::int32_t dz, std::int32_t dy, std::int32_t dx) {
    return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{dz, dy, dx});
  };
  const std::optional<sim::components::DriveCoord> dest = sim::components::DriveCoord{640, 0, 999};
  host.z = 416;
  // A bridge at the destination raises its surface to the unit's 416, so the difference vanishes.
  // Without a bridge or a known surface the ground counts as 0.
  host.bridge = true;
  EXPECT_EQ(ts::braking_distance(e, dest, host), 0);
  host.bridge = false;
  EXPECT_EQ(ts::braking_distance(e, dest, host), length(416, 0, 0));
  host.surface = 100;
  EXPECT_EQ(ts::braking_distance(e, dest, host), length(316, 0, 0));
  // No destination measures to (0, 0).
  EXPECT_EQ(ts::braking_distance(e, std::nullopt, host), length(316, 0, 640));
  EXPECT_EQ(ts::braking_distance(e, sim::components::DriveCoord{0, 300, 0}, host), length(316, -300, 640));
}

// The word holds two flags. In these rows bit 0 repeats on_bridge, while bit 8 can differ: 256
// when a unit on level 6 ground goes to a bridge cell at level 2, and 1 when a unit on a bridge
// leaves a bridge cell for a flat one. With 257 and 0 both flags agree.
TEST(TrackSpeed, FreshLayerWord) {
  struct Case {
    bool on_bridge;
    std::optional<LayerCell> src;
    std::optional<LayerCell> dst;
    std::optional<std::int32_t> deck;
    std::uint32_t word;
  };
  const LayerCell flat2{false, 2};
  const LayerCell bridge2{true, 2};
  const LayerCell bridge6{true, 6};
  const LayerCell flat6{false, 6};
  const Case cases[] = {
      // Outside the grid: the object's own deck.
      {true, std::nullopt, flat2, std::nullopt, 257},
      {false, flat2, std::nullopt, std::nullopt, 0},
      // A corrected deck at the source's level.
      {false, flat6, bridge2, 6, 256},
      {false, bridge6, bridge2, 6, 0},
      {true, flat2, bridge2, 9, 257},
      {false, flat2, bridge2, 9, 0},
      // Four levels down.
      {false, flat6, bridge2, std::nullopt, 256},
      {true, bridge6, flat2, std::nullopt, 1},
      {true, flat6, flat2, std::nullopt, 257},
      {false, flat6, flat2, std::nullopt, 0},
      // Otherwise.
      {true, bridge2, flat2, std::nullopt, 1},
      {true, flat2, flat2, std::nullopt, 257},
      {false, bridge2, bridge2, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ts::fresh_layer_word(c.on_bridge, c.src, c.dst, c.deck), c.word)
        << c.on_bridge << " " << (c.src ? c.src->level : -1) << " " << (c.dst ? c.dst->level : -1);
  }
}

// Damaged means that health divided by strength is not greater than the ratio. Put that way round,
// an unordered comparison counts as damaged, so a NaN ratio or 0 over 0 gives true. Equality
// counts too: 50 of 100 is damaged at 0.5, and 51 is not.
TEST(TrackSpeed, DamagedForSpeed) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::int32_t health;
    std::int32_t strength;
    double ratio;
    bool damaged;
  };
  const Case cases[] = {
      {50, 100, 0.5, true},
      {51, 100, 0.5, false},
      {50, 100, std::nan(""), true},
      {50, 100, inf, true},
      {50, 100, -inf, false},
      // A zero strength divides to +inf, NaN or -inf.
      {1, 0, 0.5, false},
      {1, 0, inf, true},
      {0, 0, 0.5, true},
      {-1, 0, -inf, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ts::damaged_for_speed(c.health, c.strength, f64(c.ratio)), c.damaged) << c.health << "/" << c.strength;
  }
}

class FakeFresh final : public ts::FreshTrackHost {
 public:
  NativeF64Bits fraction = f64(0.75);
  // Starts at a value none of the expected words has, so a call that never arrives can't pass for
  // word 0.
  mutable std::uint32_t layer = 0xFFFFFFFF;
  mutable std::optional<NativeF64Bits> multiplier;
  mutable bool damaged = false;

  NativeF64Bits speed_damage_ratio() const override { return f64(0.5); }
  // Gives no multiplier, so a caller that asks for one has to fall back on 1.0.
  std::optional<NativeF64Bits> land_type_multiplier(rules::locomotor_type::SpeedType) const override {
    return std::nullopt;
  }
  std::optional<LayerCell> layer_cell(std::int32_t, std::int32_t) const override { return LayerCell{false, 0}; }
  std::optional<std::int32_t> corrected_deck_level(std::int32_t, std::int32_t) const override { return std::nullopt; }
  NativeF64Bits fresh_fraction(rules::locomotor_type::SpeedType, std::int32_t, std::int32_t, std::uint16_t,
                               std::uint16_t, std::uint32_t layer_word, std::optional<NativeF64Bits> m,
                               bool d) const override {
    layer = layer_word;
    multiplier = m;
    damaged = d;
    return fraction;
  }
};

// The turn index decides where the host's fraction lands: above 63 in the applied fraction,
// otherwise in the target, with the other one left alone. The last argument decides whether a land
// multiplier is passed on.
TEST(TrackSpeed, PublishingAFreshTarget) {
  const FakeFresh host;
  // A track above 63 takes the fraction as its applied fraction.
  GameEntity long_row = on_track(LocomotorKind::Drive, 64, 0.25);
  long_row.health.current = 40;
  ts::publish_fresh_track_target(long_row, 100, host, 3, 4, true);
  EXPECT_EQ(applied(long_row), 0.75);
  EXPECT_EQ(long_row.locomotor->track_target_fraction_native(false), f64(0.25));
  EXPECT_TRUE(host.damaged);
  EXPECT_EQ(host.multiplier, f64(1.0));
  EXPECT_EQ(host.layer, 0u);

  GameEntity ordinary = on_track(LocomotorKind::Ship, 5, 0.25);
  ordinary.health.current = 90;
  ts::publish_fresh_track_target(ordinary, 100, host, 3, 4, false);
  EXPECT_EQ(applied(ordinary), 0.5);
  EXPECT_EQ(ordinary.locomotor->track_target_fraction_native(true), f64(0.75));
  // The host is reused, so the second call has to overwrite what the first one recorded: 90 of 100
  // is above the ratio of 0.5, where 40 of 100 was below it.
  EXPECT_FALSE(host.damaged);
  EXPECT_FALSE(host.multiplier);

  // A missing runtime is made, then no track runs: nothing more.
  GameEntity fresh = mover(LocomotorKind::Drive, false);
  ts::publish_fresh_track_target(fresh, 100, host, 3, 4, false);
  const auto& retained = fresh.locomotor->runtime_payload.get_if<DriveRuntime>()->retained;
  ASSERT_TRUE(retained);
  EXPECT_TRUE(retained->end_permitted);
  EXPECT_EQ(fresh.locomotor->track_target_fraction_native(false)->bits(), 0u);

  GameEntity walker = mover(LocomotorKind::Walk, false);
  const GameEntity walker_before = walker;
  ts::publish_fresh_track_target(walker, 100, host, 3, 4, false);
  EXPECT_EQ(walker.locomotor, walker_before.locomotor);
}

}  // namespace
