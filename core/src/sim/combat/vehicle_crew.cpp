/*
 * Decides whether someone leaves a destroyed vehicle, then builds that object, reveals it and sets
 * its health and mission. The vehicle must still be stored at the call, because its type, owner,
 * hijacker and position are read from it. Random numbers come from the scenario generator in a
 * fixed order: escape, technician, health. A path that ends early skips the remaining draws, so
 * moving a check across a draw changes each later result of that generator.
 */
#include "sim/combat/vehicle_crew.h"

#include <bit>
#include <variant>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/greatest_threat_candidate.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/rng/native_random.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::combat::vehicle_crew {

namespace {

using game_entity::GameEntity;
using rules::object_type::ObjectCategory;

// The index a vehicle without a hijacker keeps.
constexpr std::uint32_t kNoHijacker = 0xFFFFFFFFu;
// The CrewEscape draw's upper bound.
constexpr std::uint32_t kUnitDrawTop = 2147483646u;
// A draw of 0..=99 at or below this gives the technician.
constexpr std::uint32_t kTechnicianDraw = 14;

// The type a general pointer key names; none when unset or empty.
std::optional<std::string> first_of(const rules::ruleset::RuleSet& rules, std::string_view key) {
  const auto* named = rules.type_references.pointer(key);
  if (named == nullptr || !*named || (*named)->empty()) return std::nullopt;
  return **named;
}

bool owner_is_human(const world::Simulation& world, intern::InternedId owner) {
  // An owner without a house state counts as not human; either flag is enough for one that has it.
  const auto* house = world.houses.get(owner);
  return house != nullptr && (house->is_human || house->player_control);
}

}  // namespace

std::optional<std::string> techno_crew_type(rng::SimRng& rng, const rules::ruleset::RuleSet& rules,
                                            std::int32_t side_index, bool technician_may_replace) {
  static constexpr std::string_view kSideCrews[] = {"AlliedCrew", "SovietCrew", "ThirdCrew"};
  std::optional<std::string> crew = side_index >= 0 && side_index < 3
                                        ? first_of(rules, kSideCrews[static_cast<std::size_t>(side_index)])
                                        : first_of(rules, "Technician");
  // The draw is made only when replacement is allowed, so the flag also decides whether the
  // generator advances. Results 0 to 14 out of 100 make a 15 percent chance. If the rules name no
  // Technician, a hit gives no crew even where the side has one.
  if (technician_may_replace && rng.next_range_u32_inclusive(0, 99) <= kTechnicianDraw) {
    crew = first_of(rules, "Technician");
  }
  return crew;
}

void queue_crew_mission(world::Simulation& world, std::uint64_t id, std::int32_t mission) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  auto& com = e->mission;
  if (com.current == kSellingMission) return;
  if (com.current == kDeliberateMission && (mission == -1 || mission == kGuardMission)) return;
  if (mission == -1) return;
  // Nothing needs queuing when the mission is current and no different one waits. With 5 current
  // and 15 queued, a request for 5 does replace the 15.
  if (mission == com.current && (com.queued == mission || com.queued == -1)) return;
  // Only the queue is written; the current mission stays in place.
  com.queued = mission;
}

std::optional<std::uint64_t> spawn_vehicle_crew(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                std::uint64_t vehicle, bool no_crew,
                                                world::lifecycle::UninitContext& context) {
  namespace construction = world::world_spawn::construction;
  const GameEntity* dying = world.substrate.store.get(vehicle);
  if (dying == nullptr) return std::nullopt;
  const auto* type = construction::entity_object_type(world.interner, *dying, rules);
  if (type == nullptr) return std::nullopt;
  const std::uint32_t hijacker = dying->seldom->capture_infantry_type_index;
  // A hijacker gets past all three tests. The passenger test reads the type's figure, not what
  // this vehicle has aboard.
  if (hijacker == kNoHijacker && (no_crew || !type->ownership.crewed || type->transport.passengers != 0)) {
    return std::nullopt;
  }
  // Judged at rank 0, whatever rank the vehicle had reached.
  const bool armed = greatest_threat::is_armed(rules, *type, 0);
  const auto* house = world.houses.get(dying->owner);
  if (house == nullptr) return std::nullopt;
  // Owner and position are copied out here, so `dying` is not read again once the construction
  // below adds an object to the world.
  const intern::InternedId owner = dying->owner;
  const movement::ground_pose::Position at = dying->position;

  std::optional<std::string> crew;
  if (hijacker != kNoHijacker) {
    const auto* thief = rules.type_array_at(ObjectCategory::Infantry, static_cast<std::int32_t>(hijacker));
    // An index above the signed range would turn negative in the cast above, so it is refused
    // along with one that names no type. This branch makes neither the escape nor the technician
    // draw.
    if (thief == nullptr || hijacker > 0x7FFFFFFFu) return std::nullopt;
    crew = thief->id;
  } else {
    const std::uint32_t r = world.scenario_rng.next_range_u32_inclusive(0, kUnitDrawTop);
    const double escape = std::bit_cast<double>(rules.general.crew_escape.bits());
    // The CrewEscape chance is turned into an integer threshold, and the crew gets out only on a
    // draw below it.
    if (static_cast<std::int64_t>(r) >= rng::native_random::unit_draw_threshold(escape)) return std::nullopt;
    // An armed vehicle allows the technician, which costs a second draw; an unarmed one makes
    // none.
    crew = techno_crew_type(world.scenario_rng, rules, house->side_index, armed);
  }
  if (!crew) return std::nullopt;

  // The placement holds only cell and height; the exact spot within the cell comes from the full
  // position in the reveal request.
  const construction::Placement placement{.cell_x = at.rx, .cell_y = at.ry, .z = at.z, .facing = 0};
  auto built =
      construction::construct_object_limbo_at_height(world, *crew, world.interner.name(owner), placement, rules);
  if (!built || !*built) return std::nullopt;
  const std::uint64_t id = **built;
  const world::lifecycle::RevealRequest request{.position = at, .register_logic = true, .unlimbo_mode = 2};
  if (!std::holds_alternative<world::lifecycle::Revealed>(
          world::lifecycle::entity_reveal(world, id, request, context))) {
    // The object already exists in limbo at this point, so a failed reveal has to discard it or it
    // would stay behind unseen.
    construction::discard_constructed_limbo(world, id, context);
    return std::nullopt;
  }
  // Health from 5 to half the crew type's halved strength.
  const auto* crew_type = rules.object(*crew);
  const std::int32_t strength = crew_type != nullptr ? crew_type->role.strength / 2 : 0;
  // Both halvings drop fractions: a strength of 125 gives 62 and then 31, so health falls between
  // 5 and 31.
  const std::int32_t health = world.scenario_rng.next_range_i32_inclusive(5, strength / 2);
  if (GameEntity* spawned = world.substrate.store.get_mut(id)) spawned->health.current = health;
  // Crew of a human or player-controlled house is queued to guard, any other to hunt.
  queue_crew_mission(world, id, owner_is_human(world, owner) ? kGuardMission : kHuntMission);
  return id;
}

}  // namespace sim::combat::vehicle_crew
