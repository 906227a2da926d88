// Flight predicates, heights above the surface and the fly height step.

#include "sim/locomotion/air_movement.h"

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/intern/intern.h"
#include "util/ascii.h"
#include "util/native_x87.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::locomotion::air_movement {

namespace {

using map::entities::EntityCategory;
using movement::ground_pose::WorldXy;
using rules::locomotor_type::LocomotorKind;
using util::native_x87::X87Chop53;

// Works out how far an object is above the surface and from that whether it flies low or high, and
// also gathers the inputs for a flyer's speed and applies its height step. The heights come from
// the entity's exact Z less the surface that a terrain query finds. The flight predicates let a
// missile override answer first, then turn down an entity not marked in the cells, and only then
// compare the height with the 208 threshold. Most functions just read the entity;
// update_fly_height writes its exact Z and bridge flag, which later height questions then read.
constexpr std::uint32_t kHighBridgeFlag = 0x100;

WorldXy world_xy(const GameEntity& entity) { return movement::ground_pose::position_world_xy(entity.position); }

// A failed surface lookup falls through to the same answer as having no query. On a bridge that
// takes the deck rise off, so Z 624 gives 624 - 416 = 208, which is just high; off a bridge Z
// itself is the height.
std::int32_t height_of(std::int32_t z, WorldXy xy, bool on_bridge, const NativeCellQuery* query) {
  if (query != nullptr) {
    if (const auto surface = movement::ground_pose::query_surface_z(*query, xy, on_bridge))
      return util::wrapping::sub(z, *surface);
  }
  return on_bridge ? util::wrapping::sub(z, movement::ground_pose::kDeckRiseLeptons) : z;
}

std::int32_t entity_height(const GameEntity& entity, const NativeCellQuery* query) {
  // The zero for a missing exact Z is below the threshold, so a marked entity without one counts
  // as low.
  if (!entity.position.exact_z_leptons) return 0;
  return height_of(*entity.position.exact_z_leptons, world_xy(entity), entity.on_bridge.value, query);
}

// The type by the entity's interned name; none without rules or for an id
// the interner did not issue.
const rules::object_type::ObjectType* type_of(const GameEntity& entity, const RuleSet* rules,
                                              const StringInterner& interner) {
  // Null rules give a null type, so a non-null type also proves that the rules are there.
  // update_fly_height relies on this when it reads the rules after testing only the type.
  if (rules == nullptr || !interner.issued(entity.type_ref)) return nullptr;
  return rules->object(interner.name(entity.type_ref));
}

// Step 3 of the predicate: a low exact Z over a cell of the world, off any
// bridge, on a map without sunken levels.
bool low_in_world(const GameEntity& entity, const NativeCellQuery* query) {
  const auto& z = entity.position.exact_z_leptons;
  if (!z || *z < 0 || *z >= kHighFlightLeptons || query == nullptr || entity.on_bridge.value) return false;
  // Over ground below zero a small Z can still be high up: Z 100 above a surface at -208 is a
  // height of 308. The shortcut therefore applies only where the lowest level is not negative.
  if (query->terrain().level_span.min < 0) return false;
  const WorldXy xy = world_xy(entity);
  return query->find_world(xy.x, xy.y).has_value();
}

std::optional<bool> override_answer(const GameEntity& entity, const RuleSet* rules, const StringInterner& interner,
                                    bool high) {
  const MissileOverride o = missile_flight_override(entity, rules, interner);
  if (o == MissileOverride::None) return std::nullopt;
  // Turns the override into an answer to the question asked: Low gives true for high = false and
  // false for high = true. An empty result means that the caller must go on to the cell mark and
  // the height.
  return (o == MissileOverride::High) == high;
}

}  // namespace

std::int32_t current_fly_height(const GameEntity& entity, const NativeCellQuery* query) {
  if (query == nullptr) return entity_height(entity, nullptr);
  // Only the terrain of the caller's query is used; the lookup itself goes through a canonical
  // query built anew. queried_flight_height skips this step and uses the query as given.
  const NativeCellQuery canonical = NativeCellQuery::canonical(query->terrain());
  return entity_height(entity, &canonical);
}

std::int32_t queried_flight_height(const GameEntity& entity, const NativeCellQuery* query) {
  return entity_height(entity, query);
}

std::int32_t object_height_in_query(const components::DriveCoord& coord, bool on_bridge, const NativeCellQuery* query) {
  return height_of(coord.z, {coord.x, coord.y}, on_bridge, query);
}

MissileOverride missile_flight_override(const GameEntity& entity, const RuleSet* rules,
                                        const StringInterner& interner) {
  // The tests run from the category to the interned name because the name can be read only once
  // the rules are present and the id is known to be issued.
  if (entity.category != EntityCategory::Aircraft || rules == nullptr) return MissileOverride::None;
  if (!interner.issued(entity.type_ref)) return MissileOverride::None;
  const std::string_view name = interner.name(entity.type_ref);
  if (!util::ascii::equals_ignore_case(name, rules->missile_spawn.v3.type_name) &&
      !util::ascii::equals_ignore_case(name, rules->missile_spawn.dmisl.type_name)) {
    return MissileOverride::None;
  }
  // From here on the object is a missile by name, so it always gets a definite answer. Without a
  // rocket locomotor or its runtime state it is Low, not None, and the height is never consulted.
  if (!entity.locomotor || entity.locomotor->kind != LocomotorKind::Rocket) return MissileOverride::Low;
  const auto* rocket = entity.locomotor->runtime_payload.get_if<rocket_movement::RocketRuntime>();
  if (rocket == nullptr) return MissileOverride::Low;
  const std::int32_t state = rocket->mission_state;
  return state >= 3 && state <= 5 ? MissileOverride::High : MissileOverride::Low;
}

bool is_high_flying_in_query(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                             const StringInterner& interner) {
  // The override comes before the cell mark, so a missile can be high while it is not marked in
  // the cells.
  if (const auto answer = override_answer(entity, rules, interner, true)) return *answer;
  if (!entity.lifecycle.cell_marked) return false;
  if (low_in_world(entity, query)) return false;
  // Measures with the caller's own query, where query_flight_predicate first makes a canonical
  // one. The two can be exchanged only if the caller's query is already canonical.
  return entity_height(entity, query) >= kHighFlightLeptons;
}

bool query_flight_predicate(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                            const StringInterner& interner, bool high) {
  if (const auto answer = override_answer(entity, rules, interner, high)) return *answer;
  if (!entity.lifecycle.cell_marked) return false;
  // The optional owns the canonical query and q points into it, so it must outlive both uses
  // below. Without a query q stays null, the in-world shortcut is false and the height comes from
  // Z alone.
  std::optional<NativeCellQuery> canonical;
  if (query != nullptr) canonical = NativeCellQuery::canonical(query->terrain());
  const NativeCellQuery* q = canonical ? &*canonical : nullptr;
  const bool low = low_in_world(entity, q) || entity_height(entity, q) < kHighFlightLeptons;
  // For a marked entity without an override, low and high are exact opposites, as both come from
  // the same flag.
  return high ? !low : low;
}

bool is_low_flying(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                   const StringInterner& interner) {
  return query_flight_predicate(entity, query, rules, interner, false);
}

bool is_high_flying(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                    const StringInterner& interner) {
  return query_flight_predicate(entity, query, rules, interner, true);
}

bool flight_predicate_with(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                           const StringInterner& interner, bool high, FlightMemo& memo) {
  // The two early returns leave the memo as it was, so a caller may read memo.in_world only after
  // seeing state 1.
  if (const auto answer = override_answer(entity, rules, interner, high)) return *answer;
  if (!entity.lifecycle.cell_marked) return false;
  std::int32_t h = 0;
  // The first use fills the memo and later ones reuse its height without looking at the entity's
  // position. The memo does not record whose height it holds, so it must be emptied when the
  // entity, its position or the query changes.
  if (memo.state == 2) {
    h = entity_height(entity, query);
    // Without a query or an exact Z there is nothing to look up, and the entity counts as in the
    // world.
    bool in_world = true;
    if (query != nullptr && entity.position.exact_z_leptons) {
      const WorldXy xy = world_xy(entity);
      in_world = query->find_world(xy.x, xy.y).has_value();
    }
    memo = FlightMemo{.state = 1, .in_world = in_world, .height = h};
  } else if (memo.state == 1) {
    h = memo.height;
  } else {
    h = entity_height(entity, query);
  }
  // The threshold itself is high: 208 is high and 207 is low.
  return high ? h >= kHighFlightLeptons : h < kHighFlightLeptons;
}

std::int32_t type_flight_level(const GameEntity& entity, const RuleSet* rules, const StringInterner& interner) {
  if (rules == nullptr) return 500;
  const std::int32_t general = rules->general.flight_level;
  const auto* type = type_of(entity, rules, interner);
  return type != nullptr ? type->flight_level(general) : general;
}

std::int32_t current_fly_speed(std::int32_t speed, rules::saved_real::Real64 current_speed_bits) {
  // The product is formed in x87 arithmetic and then cut to an integer, so speed 10 at a fraction
  // of 0.75 gives 7, not 8.
  const auto product = X87Chop53::mul(X87Chop53::load_i32(speed), fly_height::speed_value(current_speed_bits));
  return X87Chop53::ftol_i32_low_masked(product);
}

fly_height::FlySpeedFacts fly_speed_facts(const GameEntity& entity, std::int32_t distance, const NativeCellQuery* query,
                                          const RuleSet* rules, const StringInterner& interner,
                                          const FlySpeedHost& host) {
  const auto* type = type_of(entity, rules, interner);
  const bool aircraft = entity.category == EntityCategory::Aircraft;
  fly_height::FlySpeedFacts facts;
  facts.health = entity.health.current;
  facts.height = current_fly_height(entity, query);
  facts.distance = distance;
  facts.slowdown_distance = type != nullptr ? type->movement.slowdown_distance : 500;
  // The count is -1 when there is no type, when the type's ammo is -1, or when the entity carries
  // no ammo state. A real count of 0 therefore stays distinct from having no ammo to count.
  facts.ammo = type != nullptr && type->combat.ammo != -1 && entity.seldom->ammo ? entity.seldom->ammo->current : -1;
  facts.is_aircraft = aircraft;
  facts.overflying = aircraft && host.overflying(entity);
  facts.flyby = aircraft && type != nullptr && type->movement.fly_by;
  if (aircraft && type != nullptr) {
    const auto veterancy = X87Chop53::load_f32(entity.veterancy.raw.bits());
    auto at_least = [&](std::int32_t v) {
      return veterancy && X87Chop53::compare(*veterancy, X87Chop53::load_i32(v)) != std::strong_ordering::less;
    };
    // Test the higher rank first, since a veterancy of 2 also passes the test for 1. A value of
    // 1.5 gives step 100, and one that does not load gives 0.
    const std::int32_t step = at_least(2) ? 200 : at_least(1) ? 100 : 0;
    // A fighter type strafes without the host being asked.
    facts.strafes = type->movement.fighter || host.aircraft_strafes(entity, step);
  }
  facts.hunter_seeker = type != nullptr && type->behaviour.hunter_seeker;
  facts.has_target = entity.attack_target.target.has_value();
  return facts;
}

FlyHeightStep update_fly_height(GameEntity& entity, const NativeCellQuery& query, const RuleSet* rules,
                                const StringInterner& interner) {
  const WorldXy xy = world_xy(entity);
  fly_height::FlyHeightInput in;
  const std::int32_t z = movement::ground_pose::object_world_z_leptons(
      {.position = entity.position, .on_bridge = entity.on_bridge.value, .category = entity.category},
      &query.terrain());
  in.z = z;
  in.ground_z =
      movement::ground_pose::supported_ground(movement::ground_pose::ground_at(xy, &query.terrain(), nullptr), xy)
          .value_or(0);
  const auto cell = query.lookup_world(xy.x, xy.y);
  // A cell without a real index, or one with no corrected deck height, takes the ground plus the
  // deck rise: ground at 104 puts the deck at 520.
  if ((query.flags(cell) & kHighBridgeFlag) != 0) {
    in.over_bridge = true;
    std::optional<std::int32_t> deck;
    if (const auto index = cell.real_index()) {
      deck = movement::ground_pose::corrected_deck_z(query.terrain(), static_cast<std::size_t>(*index));
    }
    in.bridge_deck_z = deck.value_or(util::wrapping::add(in.ground_z, movement::ground_pose::kDeckRiseLeptons));
  }
  const auto* type = type_of(entity, rules, interner);
  // The three climb speeds are replaced only for a hunter seeker while onyx_plays is set;
  // otherwise the input keeps its defaults.
  if (type != nullptr && rules->onyx_plays && type->behaviour.hunter_seeker) {
    in.hunter_seeker = true;
    const auto climb = type->techno_combat().hunter_seeker_climb(rules->onyx_globals.general.hunter_seeker);
    in.ascent_speed = climb[0];
    in.descent_speed = climb[1];
    in.emerge_speed = climb[2];
  }
  in.health = entity.health.current;
  in.flight_level = type_flight_level(entity, rules, interner);
  in.on_bridge = entity.on_bridge.value;
  in.carries_passengers = entity.category == EntityCategory::Aircraft &&
                          passenger::PassengerRole::passenger_count(*entity.passenger_role) >= 1;
  in.is_dropship = type != nullptr && type->movement.is_dropship;

  // Both checks stop the program before anything is written, so the entity changes only after a
  // valid step.
  if (!entity.locomotor) util::invariant_failed("Fly process owns a locomotor");
  const auto* fly = entity.locomotor->runtime_payload.get_if<fly_height::FlyRuntime>();
  if (fly == nullptr || entity.locomotor->kind != LocomotorKind::Fly)
    util::invariant_failed("Fly process owns Fly state");

  // The step works on the collected input alone. Its Z and bridge flag must be stored together,
  // because entity_height reads them as a pair.
  const FlyHeightStep step = fly->step_height(in);
  entity.position.exact_z_leptons = step.z;
  entity.on_bridge.value = step.on_bridge;
  return step;
}

// The type_of parameter is the caller's lookup and hides the helper of the same name above.
std::int32_t aircraft_landing_base(const entity_store::EntityStore& store,
                                   const aircraft::landing_base::TypeOf& type_of, std::uint64_t aircraft) {
  return aircraft::landing_base::landing_base(store, type_of, aircraft);
}

}  // namespace sim::locomotion::air_movement
