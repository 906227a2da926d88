/*
 * Checks the consequences of an object's death: which sound is drawn, what its death weapon
 * delivers and where, and whether the loss is announced. The sound, payload and announcement tests
 * feed the helpers directly, while the last test builds a small match so that a detonation is
 * resolved from an entity through its type and weapon names. An empty optional stands for no
 * sound, payload, event or detonation.
 */
#include "sim/combat/techno_death.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "live_object_support.h"
#include "path_grid_support.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/match/match.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"

namespace {

using sim::combat::techno_death::death_announcement_event;
using sim::combat::techno_death::death_weapon_detonation;
using sim::combat::techno_death::death_weapon_payload_of;
using sim::combat::techno_death::select_death_sound;
using sim::entity_store::EntityCategory;
using util::native_x87::NativeF32Bits;

// Keeps the exact bits of the float, so a factor such as 0.5 reaches the code unrounded.
NativeF32Bits single(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }

TEST(TechnoDeath, TheDeathSoundIsOneDrawModuloTheList) {
  sim::rng::SimRng generator(5);
  sim::rng::SimRng untouched = generator;
  EXPECT_EQ(select_death_sound({}, generator), std::nullopt);
  EXPECT_EQ(generator.state(), untouched.state());  // an empty list draws nothing
  const std::vector<std::string> names = {"DieA", "DieB", "DieC"};
  // The copy predicts the draw. It advances once, so equal states afterwards show that the
  // selection advanced the real generator once as well.
  sim::rng::SimRng copy = generator;
  const std::uint32_t draw = copy.next_u32();
  EXPECT_EQ(select_death_sound(names, generator), names[draw % 3]);
  EXPECT_EQ(generator.state(), copy.state());
}

TEST(TechnoDeath, ThePayloadScalesTheDamageAndInternsInUpperCase) {
  sim::intern::StringInterner interner;
  rules::weapon_type::WeaponType weapon;
  weapon.damage = 101;
  weapon.warhead = "blast";
  weapon.projectile = "shell";
  const auto payload = death_weapon_payload_of(weapon, interner, single(0.5f));
  ASSERT_TRUE(payload);
  // 101 * 0.5 is 50.5, and the payload holds the whole number 50.
  EXPECT_EQ(payload->damage, 50);
  EXPECT_EQ(interner.name(payload->warhead), "BLAST");
  EXPECT_EQ(interner.name(payload->projectile), "SHELL");
  // Out of the 32-bit range, or without a warhead: none.
  weapon.damage = 2000000000;
  // 2,000,000,000 * 2 exceeds the signed maximum of 2,147,483,647 and is refused, neither wrapped
  // nor clamped.
  EXPECT_EQ(death_weapon_payload_of(weapon, interner, single(2.0f)), std::nullopt);
  weapon.damage = 10;
  // Damage 10 at scale 1 is in range, so the missing warhead alone must cause the refusal.
  weapon.warhead.reset();
  EXPECT_EQ(death_weapon_payload_of(weapon, interner, single(1.0f)), std::nullopt);
}

TEST(TechnoDeath, LossAnnouncementsFollowTheTypeFlags) {
  const sim::intern::InternedId owner{}, id{};
  rules::object_type::ObjectType type;
  const auto plain = death_announcement_event(type, id, 0, 3, 4, owner, false);
  ASSERT_TRUE(plain);
  // With a false last argument the event is still made but carries no announcement.
  EXPECT_EQ(plain->announcement, std::nullopt);
  EXPECT_EQ(plain->cell_x, 3);
  EXPECT_EQ(death_announcement_event(type, id, 0, 3, 4, owner, true)->announcement, "EVA_UnitLost");
  EXPECT_EQ(death_announcement_event(type, id, 2, 3, 4, owner, false), std::nullopt);  // a quiet removal
  auto quiet = type;
  // dont_score suppresses the event when the last argument is true and not when it is false;
  // spawned, below, suppresses it even with false.
  quiet.ownership.dont_score = true;
  EXPECT_EQ(death_announcement_event(quiet, id, 0, 3, 4, owner, true), std::nullopt);
  EXPECT_TRUE(death_announcement_event(quiet, id, 0, 3, 4, owner, false));
  auto spawned = type;
  spawned.building_services.spawned = true;
  EXPECT_EQ(death_announcement_event(spawned, id, 0, 3, 4, owner, false), std::nullopt);
}

TEST(TechnoDeath, ABuildingsDeathWeaponDetonatesAtItsFoundationCentre) {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  rules::weapon_type::WeaponType weapon;
  weapon.name = "Boom";
  weapon.damage = 80;
  weapon.warhead = "HE";
  rules->weapons.push_back(weapon);
  // The 0 is the weapon's position in rules->weapons, so the list and the handle must stay in
  // step. The type handle below works the same way.
  rules->weapon_names.insert_or_assign("Boom", rules->issue<rules::ruleset::WeaponHandle>(0));
  rules::object_type::ObjectType depot;
  depot.id = "DEPOT";
  depot.category = rules::object_type::ObjectCategory::Building;
  depot.death_weapon = "Boom";
  depot.combat.death_weapon_damage_modifier = single(0.5f);
  depot.projected.foundation = rules::foundation::Foundation{std::uint8_t{5}};  // 3x2
  rules->objects.push_back(depot);
  rules->type_handles.insert_or_assign("DEPOT", rules->issue<rules::ruleset::TypeHandle>(0));
  auto match = sim::match::build_match_on_terrain(rules, path_grid_support::grid_from_rows({"......", "......"}),
                                                  {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  auto& e = live_object::add(world, 9, EntityCategory::Structure);
  e.type_ref = world.interner.intern("DEPOT");
  e.position.put_world_xy({2 * 256 + 128, 1 * 256 + 128});
  const auto detonation = death_weapon_detonation(world, *rules, 9, nullptr);
  ASSERT_TRUE(detonation);
  EXPECT_EQ(detonation->damage, 40);
  EXPECT_EQ(world.interner.name(detonation->warhead), "HE");
  // The entity stands at (640, 384), the centre of cell (2, 1). The blast is measured from that
  // cell's corner (512, 256) plus half of the 3 x 2 foundation: 512 + 384 = 896 and 256 + 256 =
  // 512.
  EXPECT_EQ(detonation->x, 2 * 256 + 3 * 128);
  EXPECT_EQ(detonation->y, 1 * 256 + 2 * 128);
  EXPECT_EQ(detonation->kind, 4);
  EXPECT_EQ(detonation->source, 9u);
  EXPECT_EQ(death_weapon_detonation(world, *rules, 10, nullptr), std::nullopt);
}

}  // namespace
