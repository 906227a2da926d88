/*
 * Checks that attach effect settings are drawn from warhead and type rules, and that the world's
 * hosts answer the questions those effects raise. The tests start from a fixture that pairs a
 * small hand-built rule set with a fresh world; names are interned in that same world, because
 * lookups take interned ids rather than strings. The first test reads settings alone, the second
 * asks about timers, holds and cloak timing, and the third passes an effects host to a detonation
 * host and asks for verses and alliances. Multipliers are compared by their exact bits.
 */
#include "sim/match/world_attach_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/house/houses.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/match/open_questions/unasked_modules.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/chrono_warp.h"
#include "wall_field_builders.h"

namespace {

using rules::attach_effect::AttachEffectRules;
using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::intern::InternedId;
using util::native_x87::NativeF64Bits;

constexpr NativeF64Bits f64(std::uint64_t bits) { return NativeF64Bits::from_bits(bits); }
// The bits are those of an IEEE double: exponent field 0x400 is 1024, less the bias of 1023 gives
// 1, so the value is 2 to the power 1. The next constant has 0x3FE, or 1022, which gives 2 to the
// power -1, or 0.5.
constexpr NativeF64Bits kTwo = f64(0x4000000000000000);
constexpr NativeF64Bits kHalf = f64(0x3FE0000000000000);

// Returns the stored warhead so the caller can fill it in. The fixture uses the reference at once,
// before it adds the next warhead.
rules::warhead_type::WarheadType& add_warhead(rules::ruleset::RuleSet& rules, const std::string& name) {
  rules::warhead_type::WarheadType warhead;
  warhead.name = name;
  // The handle takes the size before the push, which is the index the warhead is about to get.
  // Pushing first would make each name point one past its own entry.
  rules.warhead_names.insert_or_assign(
      name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size())));
  rules.warheads.push_back(std::move(warhead));
  return rules.warheads.back();
}

struct Fixture {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 1});

  // The three warheads separate three states: Sting has a full effect, Dull has combat rules but
  // an untouched effect, and Bare has no combat rules at all. Sting comes first, so it is warhead
  // 0, which the detonation test counts on.
  Fixture() {
    rules::onyx_warhead::AttachEffectRules sting;
    sting.duration = 30;
    sting.cumulative = true;
    sting.animation = "GLOW";
    sting.anim_reset_on_reapply = true;
    sting.temporal_hides_anim = true;
    sting.penetrates_iron_curtain = true;
    sting.force_decloak = true;
    sting.discard_on_entry = true;
    sting.firepower = kTwo;
    sting.armor = kHalf;
    sting.rof = kHalf;
    sting.speed = kTwo;
    sting.cloakable = true;
    sting.delay = 4;
    sting.initial_delay = 2;
    add_warhead(rules, "Sting").onyx_combat_rules.emplace().attach_effect = sting;
    add_warhead(rules, "Dull").onyx_combat_rules.emplace();
    add_warhead(rules, "Bare");

    auto& shade = wall_field::add_type(rules, ObjectCategory::Vehicle, "SHADE", 100, 5);
    shade.bound.self_attach_effect.emplace().duration = -1;
    shade.bound.self_attach_effect->cloakable = true;
    shade.behaviour.cloaking_speed = 3;
    shade.bound.cloak_power.cloak_stages = 12;
    // This picks the verses entry that applies to SHADE: the detonation test writes entry 2 for it
    // and entry 0 for PLAIN, which sets no armour of its own.
    shade.role.armor_id = rules::armor::ArmorId{2};
    wall_field::add_type(rules, ObjectCategory::Infantry, "PLAIN", 100, 5);
  }

  // The entity is handed straight to the host and is not put in the world's store. The type name
  // need not exist in the rules, which lets the tests ask about "Nowhere".
  GameEntity entity(const char* type, EntityCategory category = EntityCategory::Unit) {
    GameEntity e;
    e.stable_id = 7;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    return e;
  }
};

// Each rules field lands in its own setting; the temporal key turns the
// visual path off, a negative duration keeps its bits, and the rules'
// defaults are the settings' defaults.
TEST(WorldAttachEffects, SettingsComeFromTheWarheadsAndTypesFieldForField) {
  Fixture f;
  const sim::match::world_attach_effects::WorldAttachEffectSettings settings(f.world, f.rules);
  const AttachEffectRules sting{.duration = 30,
                                .cumulative = true,
                                .animation = "GLOW",
                                .anim_reset_on_reapply = true,
                                .visual_combat_path = false,
                                .penetrates_iron_curtain = true,
                                .force_decloak = true,
                                .discard_on_entry = true,
                                .firepower_multiplier = kTwo,
                                .armor_multiplier = kHalf,
                                .rof_multiplier = kHalf,
                                .speed_multiplier = kTwo,
                                .cloakable = true,
                                .delay = 4,
                                .initial_delay = 2};
  EXPECT_EQ(sim::match::world_attach_effects::effect_settings({}), AttachEffectRules{});

  struct WarheadCase {
    const char* name;
    std::optional<AttachEffectRules> expected;
  };
  // Dull must give default settings while Bare gives none: the presence of combat rules decides
  // whether there is an effect, not whether its fields were set.
  for (const WarheadCase& c : std::vector<WarheadCase>{
           {"Sting", sting}, {"Dull", AttachEffectRules{}}, {"Bare", std::nullopt}, {"Nowhere", std::nullopt}}) {
    EXPECT_EQ(settings.warhead_effect(f.world.interner.intern(c.name)), c.expected) << c.name;
  }
  EXPECT_EQ(settings.warhead_effect(InternedId{9999}), std::nullopt);

  const auto shade = f.world.interner.intern("SHADE");
  const auto self = settings.self_effect(ObjectCategory::Vehicle, shade);
  ASSERT_TRUE(self);
  // The rules' -1 read as an unsigned 32-bit number is 4294967295, so the duration must not be
  // clamped to zero on the way.
  EXPECT_EQ(self->duration, 0xFFFFFFFFu);
  EXPECT_TRUE(self->cloakable);
  // The same name id under another category finds nothing, as SHADE is listed only as a vehicle.
  // PLAIN on the next line is listed as infantry but has no self effect.
  EXPECT_EQ(settings.self_effect(ObjectCategory::Infantry, shade), std::nullopt);
  EXPECT_EQ(settings.self_effect(ObjectCategory::Infantry, f.world.interner.intern("PLAIN")), std::nullopt);
}

// The curtain blocks while its timer has frames left; a passenger or a
// latched warp holds the effects still; the cloak timing is the type's,
// the general stages standing in for a type without its own.
TEST(WorldAttachEffects, TimersHoldsAndCloakTimingAreTheWorlds) {
  Fixture f;
  f.world.session.binary_frame = 50;
  sim::match::open_questions::OpenAttachEffectAnims host(f.world, f.rules);
  EXPECT_EQ(host.frame(), 50);

  struct CurtainCase {
    std::optional<sim::timer::CdTimer> timer;
    bool blocks;
  };
  // At frame 50 a timer started at 40 for 20 frames runs to 60 and has 10 left, so it blocks. One
  // started at 30 for 20 ends at exactly 50 and no longer does.
  for (const CurtainCase& c : std::vector<CurtainCase>{
           {std::nullopt, false}, {sim::timer::CdTimer{40, 20}, true}, {sim::timer::CdTimer{30, 20}, false}}) {
    GameEntity e = f.entity("SHADE");
    if (c.timer) e.invulnerability.emplace().timer = *c.timer;
    EXPECT_EQ(host.invulnerable_with_time_left(e), c.blocks) << (c.timer ? c.timer->start_frame : -1);
  }

  GameEntity free = f.entity("SHADE");
  EXPECT_FALSE(host.held_still(free));
  GameEntity seated = f.entity("PLAIN", EntityCategory::Infantry);
  // No entity 3 is added to the world; the role on the passenger is enough to hold it.
  seated.passenger_role_mut().role = sim::passenger::Inside{.transport_id = 3};
  EXPECT_TRUE(host.held_still(seated));
  // Both rounds carry a warp, so its mere presence does not hold the unit; the latch does.
  for (const bool latched : {false, true}) {
    using rules::locomotor_type::LocomotorKind;
    using sim::locomotion::teleport_movement::TeleportRuntime;
    GameEntity warped = f.entity("SHADE");
    sim::movement::locomotor::LocomotorState state{
        .kind = LocomotorKind::Teleport,
        .runtime_payload =
            sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Teleport, 0)};
    sim::world::chrono_warp::ChronoWarp warp;
    warp.latched = latched;
    // The pointer can be followed without a check because the payload was made for the Teleport
    // kind just above.
    state.runtime_payload.get_if<TeleportRuntime>()->chrono = warp;
    warped.locomotor = std::move(state);
    EXPECT_EQ(host.held_still(warped), latched);
  }

  EXPECT_EQ(host.cloak_timing(f.entity("SHADE")), (std::pair{std::uint32_t{12}, std::int32_t{3}}));
  EXPECT_EQ(host.cloak_timing(f.entity("PLAIN", EntityCategory::Infantry)),
            (std::pair{static_cast<std::uint32_t>(f.rules.general.cloaking_stages), std::int32_t{7}}));
  EXPECT_EQ(host.cloak_timing(f.entity("PLAIN")), std::nullopt);  // no PLAIN among the vehicles
  EXPECT_EQ(host.cloak_timing(f.entity("Nowhere")), std::nullopt);

  // No effect animation is spawned yet.
  EXPECT_EQ(host.spawn_effect_anim(free, "GLOW", {}, std::nullopt), std::nullopt);
}

// The detonation's verses are the warhead's against the type's armour; an
// unknown type resolves to nothing and takes no effect.
TEST(WorldAttachEffects, DetonationReadsTheWarheadsVersesTypesAndAlliances) {
  Fixture f;
  // No warhead is added after this, so the reference stays good for the whole test.
  auto& sting = f.rules.warheads[0];
  sting.verses[0] = kTwo;
  sting.verses[2] = kHalf;
  const auto north = f.world.interner.intern("NORTH");
  const auto south = f.world.interner.intern("SOUTH");
  // The two houses are registered without any alliance between them, so north is allied only with
  // itself in the checks below.
  ASSERT_TRUE(f.world.houses.register_house(sim::house::HouseState::fresh(north, 0, std::nullopt, true, 0, 1)));
  ASSERT_TRUE(f.world.houses.register_house(sim::house::HouseState::fresh(south, 1, std::nullopt, false, 0, 1)));
  sim::match::open_questions::OpenAttachEffectAnims effects(f.world, f.rules);
  sim::match::world_attach_effects::WorldDetonation host(f.world, f.rules, sting, effects);

  struct Case {
    const char* type;
    bool resolves;
    NativeF64Bits verses;
  };
  // PLAIN is asked about as a unit here although the rules list it as infantry, and it still
  // resolves. This lookup does not turn on the category, unlike the cloak timing, which gives
  // nothing for the same entity.
  for (const Case& c : std::vector<Case>{{"SHADE", true, kHalf}, {"PLAIN", true, kTwo}, {"Nowhere", false, f64(0)}}) {
    const GameEntity e = f.entity(c.type);
    EXPECT_EQ(host.type_resolves(e), c.resolves) << c.type;
    EXPECT_EQ(host.verses(e), c.verses) << c.type;
  }
  EXPECT_TRUE(host.allied(north, north));
  EXPECT_FALSE(host.allied(north, south));
  EXPECT_TRUE(host.warhead_effect(host.intern_name("Sting")).has_value());
}

}  // namespace
