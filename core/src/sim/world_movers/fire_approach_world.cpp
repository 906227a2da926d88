/*
 * Connects the fire-approach logic to the live simulation. The facts half answers the approach's
 * questions from the entity store, rules, terrain and zone grid through const methods, mostly
 * turning missing entities or terrain into an empty, zero or false answer. The services half
 * changes the world: it assigns targets and destinations, places infantry and drives the walk and
 * module services, which it builds on first use and keeps. approach_target makes one services
 * object per call and hands it, with the world and inputs, to the approach itself, while
 * owns_foot_approach needs just the facts.
 */
#include "sim/world_movers/fire_approach_world.h"

#include <string>
#include <variant>

#include "map/resolved_terrain/cliffs.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/in_range.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/walk_head.h"
#include "sim/mission/effects.h"
#include "sim/mission/override.h"
#include "sim/mission/world_missions.h"
#include "sim/movement/foot_approach/approach_head.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/motion_query.h"
#include "sim/object_pass/infantry_deploy.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/pathfinding/passability.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/infantry_destination.h"
#include "sim/world_movers/movement_wiring.h"
#include "util/log.h"

namespace sim::world::fire_approach_world {

namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
namespace in_range = combat::in_range;
namespace target_scan = techno_ai::target_scan;

// Stands in the projectile slot of WeaponRefs when the weapon has no projectile in the rules
// table. As the largest 32-bit value it fails the bounds check in projectile_flags, which then
// returns default flags.
constexpr std::uint32_t kNoProjectile = 0xFFFFFFFF;
// The bits of 2.0 and 1.0 as single-precision values.
constexpr std::uint32_t kF32Two = 0x40000000;
constexpr std::uint32_t kF32One = 0x3F800000;
// Non-negative single-precision values sort the same way as their bit patterns, so once this bit
// is known to be clear the rank thresholds can be compared as plain integers.
constexpr std::uint32_t kF32Sign = 0x80000000;

DriveCoord drive(const in_range::Coord& c) { return {c.x, c.y, c.z}; }

// Empty when the world has no resolved terrain. Callers then either give up with an empty answer
// or pass a null query on, so each new caller has to choose one of the two.
std::optional<NativeCellQuery> isolated_query(const Simulation& world) {
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return std::nullopt;
  return NativeCellQuery::isolated(*grid);
}

// The zone estimate's view of the requester: its type's movement zone and
// its own threat coefficient; no team, and no retained threat anywhere.
class ZoneCostAnswers final : public movement::foot_path::ZoneCostWorld {
 public:
  // Keeps references to both arguments, so the object must not outlive the world or the rules.
  // estimate_zone_cost builds one on the stack for a single call.
  ZoneCostAnswers(const Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}
  // A missing or inactive entity yields no requester. When the entity exists but its type can't be
  // resolved, the requester is still returned, with type_zone left at its default.
  std::optional<movement::foot_path::ZoneCostRequester> requester(std::uint64_t id) const override {
    const GameEntity* e = world_.substrate.store.get(id);
    if (e == nullptr || !e->is_active()) return std::nullopt;
    movement::foot_path::ZoneCostRequester r;
    if (const auto* type = world_reads::object_type_of(world_, rules_, *e)) r.type_zone = type->movement.movement_zone;
    r.threat_avoidance_coefficient = e->navigation.threat_avoidance_coefficient;
    return r;
  }
  util::Result<std::int32_t> retained_house_threat(std::uint64_t, std::int32_t) const override { return 0; }

 private:
  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// Carries over just the message text, so callers of the services see a util::Error whichever layer
// refused the request.
util::Error error_of(const mission::authority::MissionAuthorityError& e) { return util::Error(e.message()); }

}  // namespace

// --- facts ---

const GameEntity* WorldApproachFacts::entity(std::uint64_t id) const { return world_.substrate.store.get(id); }

const rules::object_type::ObjectType* WorldApproachFacts::type_of(const GameEntity& e) const {
  return world_reads::object_type_of(world_, rules_, e);
}

// Fills in the live state of the entity named by object.id, which must already be set. If the
// store doesn't hold that id, the object is left exactly as the caller passed it.
void WorldApproachFacts::complete_object(foot_approach::ApproachObject& object) const {
  const GameEntity* e = entity(object.id);
  if (e == nullptr) return;
  object.alive = e->health.current > 0;
  object.active = e->is_active();
  // A negative queued value means no mission is waiting; zero is a valid queued mission.
  object.mission_queued = e->mission.queued >= 0;
  object.mission_handler_due =
      e->mission.dispatch_timer.has_run_out(static_cast<std::int32_t>(world_.session.binary_frame));
  // Rank by the stored experience; a negative value or a NaN is no rank.
  const std::uint32_t raw = e->veterancy.raw.bits();
  // 0x7F800000 is the bit pattern of positive infinity, and positive NaNs lie above it, so this
  // admits zero up to infinity. The sign test turns away negative values, negative zero and
  // negative NaNs.
  const bool positive = (raw & kF32Sign) == 0 && raw <= 0x7F800000;
  // The higher threshold is tested first. Experience 1.5 has the bits 0x3FC00000, below kF32Two
  // but above kF32One, and gives 100; exactly 2.0 gives 200 and 0.5 gives 0.
  object.veterancy_rank = !positive ? 0 : raw >= kF32Two ? 200 : raw >= kF32One ? 100 : 0;
}

bool WorldApproachFacts::counts_player_control_as_human() const {
  return world_.session.rule_policy.counts_player_control_as_human();
}

// An owner without house state gives an empty result rather than a default house, so the caller
// can tell an unknown owner from one that isn't human.
std::optional<foot_approach::ApproachHouse> WorldApproachFacts::house(InternedId owner) const {
  const house::HouseState* state = world_.houses.get(owner);
  if (state == nullptr) return std::nullopt;
  return foot_approach::ApproachHouse{owner.value, state->is_human, state->player_control};
}

bool WorldApproachFacts::allied(InternedId a, InternedId b) const {
  // An id the interner never issued names no house.
  if (!world_.interner.issued(a) || !world_.interner.issued(b)) return a == b;
  return world_.house_alliances.is_allied(world_.interner, a, b);
}

bool WorldApproachFacts::is_crusher(std::uint64_t id, std::int32_t rank) const {
  using rules::object_type::Ability;
  const GameEntity* e = entity(id);
  const auto* type = e != nullptr ? type_of(*e) : nullptr;
  if (type == nullptr) return false;
  // A type that crushes by itself does so at any rank; the rank and the ability sets matter just
  // for types without this flag.
  if (type->movement.crusher) return true;
  // A veteran has its veteran abilities, an elite both sets.
  if (rank <= 0) return false;
  return type->veteran_abilities.has(Ability::Crusher) || (rank >= 2 && type->elite_abilities.has(Ability::Crusher));
}

// Measures in three dimensions between the entity centres, so a height difference adds to the
// distance. Empty if either entity is gone.
std::optional<std::int32_t> WorldApproachFacts::object_distance(std::uint64_t from, std::uint64_t to) const {
  const GameEntity* a = entity(from);
  const GameEntity* b = entity(to);
  if (a == nullptr || b == nullptr) return std::nullopt;
  return in_range::length_3d(in_range::entity_center(world_, rules_, *a), in_range::entity_center(world_, rules_, *b));
}

// Gives a choice whenever the mover exists, but its weapon part is filled in only when the
// selected weapon lies in the rules table. Callers must therefore check choice.weapon before using
// the table indices, while choice.index is set either way.
std::optional<foot_approach::WeaponChoice> WorldApproachFacts::select_weapon(std::uint64_t mover,
                                                                             const TargetKind& target) const {
  if (entity(mover) == nullptr) return std::nullopt;
  const std::uint32_t index = target_scan::select_weapon(world_, rules_, mover, target);
  foot_approach::WeaponChoice choice{static_cast<std::int32_t>(index), std::nullopt};
  const rules::weapon_type::WeaponType* weapon = target_scan::weapon_at_index(world_, rules_, mover, index);
  // The pointer has to lie inside the weapons table before it can be turned into an index by
  // subtraction below. A weapon object stored elsewhere would give a meaningless index, so the
  // choice then goes back without weapon references.
  if (weapon == nullptr || rules_.weapons.empty() || weapon < rules_.weapons.data() ||
      weapon >= rules_.weapons.data() + rules_.weapons.size()) {
    return choice;
  }
  std::uint32_t projectile = kNoProjectile;
  // The same containment test for the projectile. A weapon whose projectile is absent or outside
  // the table keeps kNoProjectile, and its own index is still reported.
  if (const auto* p = rules_.weapon_projectile(*weapon); p != nullptr && !rules_.projectiles.empty() &&
                                                         p >= rules_.projectiles.data() &&
                                                         p < rules_.projectiles.data() + rules_.projectiles.size()) {
    projectile = static_cast<std::uint32_t>(p - rules_.projectiles.data());
  }
  choice.weapon = foot_approach::WeaponRefs{static_cast<std::uint32_t>(weapon - rules_.weapons.data()), projectile};
  return choice;
}

// weapon[1] is the projectile index set by select_weapon. An index past the table, kNoProjectile
// included, leaves the flags at their defaults.
foot_approach::ProjectileFlags WorldApproachFacts::projectile_flags(const foot_approach::WeaponRefs& weapon) const {
  foot_approach::ProjectileFlags flags;
  if (weapon[1] < rules_.projectiles.size()) flags.vertical = rules_.projectiles[weapon[1]].vertical;
  return flags;
}

// Zero stands for a missing mover or an unresolved type, so a caller can't tell that case from a
// weapon whose range is zero.
std::int32_t WorldApproachFacts::weapon_range(std::uint64_t mover, std::int32_t index) const {
  const GameEntity* e = entity(mover);
  const auto* type = e != nullptr ? type_of(*e) : nullptr;
  if (type == nullptr) return 0;
  return combat::fire_error_world::weapon_range(rules_, *e, *type, index);
}

bool WorldApproachFacts::can_fire_at_object(std::uint64_t mover, std::uint64_t target,
                                            const foot_approach::WeaponChoice& weapon) const {
  return target_scan::can_fire_at(world_, rules_, mover, TargetKind{EntityTarget{target}},
                                  static_cast<std::uint32_t>(weapon.index));
}

// Three answers in one byte: 2 when there is no terrain to judge by, 1 when the mover can fire at
// the cell, 0 when it can't. Treating the result as a boolean would read the missing-terrain case
// as in range.
std::uint8_t WorldApproachFacts::cell_target_in_range(std::uint64_t mover, const foot_approach::CellTarget& cell,
                                                      const foot_approach::WeaponChoice& weapon) const {
  if (world_.resolved_terrain_grid() == nullptr) return 2;
  return target_scan::can_fire_at(world_, rules_, mover, TargetKind{cell}, static_cast<std::uint32_t>(weapon.index))
             ? 1
             : 0;
}

// The dereference relies on weapon_reach returning an engaged optional on each of its paths. If
// that method ever starts to return nullopt, this line needs a check first.
bool WorldApproachFacts::weapon_reaches_from(std::uint64_t mover, const TargetKind& target,
                                             const foot_approach::WeaponChoice& weapon, const DriveCoord& point) const {
  return foot_approach::reach_admits(*weapon_reach(mover, target, weapon), point);
}

// Works out once where the weapon could fire from, so that many points can be tested through
// reach_admits without resolving the target again. When the mover, its type, the weapon or the
// target position can't be resolved, the result is a WeaponReach still in its default state, not
// an empty optional.
std::optional<foot_approach::WeaponReach> WorldApproachFacts::weapon_reach(
    std::uint64_t mover, const TargetKind& target, const foot_approach::WeaponChoice& weapon) const {
  using Kind = foot_approach::WeaponReach::Kind;
  foot_approach::WeaponReach out;
  const GameEntity* e = entity(mover);
  const auto* type = e != nullptr ? type_of(*e) : nullptr;
  if (type == nullptr) return out;
  const auto index = static_cast<std::uint32_t>(weapon.index);
  const rules::weapon_type::WeaponType* w = target_scan::weapon_at_index(world_, rules_, mover, index);
  if (w == nullptr) return out;
  const in_range::RangeTarget resolved = in_range::range_target_from(world_, target);
  in_range::RangeMemo memo;
  const std::optional<in_range::Coord> at = in_range::range_target_coords_3d(world_, rules_, resolved, memo);
  if (!at) return out;
  const std::int32_t range = combat::fire_error_world::weapon_range(rules_, *e, *type, weapon.index);
  // Unlimited range is a marker value rather than a distance, so it must be caught before
  // reach_leptons is given it as a number. The position and minimum range stay unset, and users
  // must look at kind before reading them.
  if (range == in_range::kUnlimitedRange) {
    out.kind = Kind::Anywhere;
    return out;
  }
  // Just an entity target can be airborne; a cell target, or one whose entity pointer is null,
  // counts as being on the ground. The flag feeds the reach calculation below.
  bool airborne = false;
  if (const auto* object = std::get_if<in_range::EntityTarget>(&resolved)) {
    airborne = object->entity != nullptr && in_range::is_airborne(*object->entity);
  }
  out.kind = Kind::Within;
  out.at = {at->x, at->y, at->z};
  out.minimum_range = w->minimum_range;
  out.reach = in_range::reach_leptons(rules_, *e, *type, airborne, range);
  return out;
}

bool WorldApproachFacts::flight_predicate(std::uint64_t mover) const {
  const GameEntity* e = entity(mover);
  if (e == nullptr) return false;
  // Without terrain the predicate is still asked, with a null query, instead of being answered
  // here.
  const std::optional<NativeCellQuery> query = isolated_query(world_);
  return locomotion::air_movement::query_flight_predicate(*e, query ? &*query : nullptr, &rules_, world_.interner,
                                                          true);
}

std::optional<DriveCoord> WorldApproachFacts::target_coords(std::uint64_t object) const {
  const GameEntity* e = entity(object);
  if (e == nullptr) return std::nullopt;
  return drive(in_range::entity_center(world_, rules_, *e));
}

// Takes cell coordinates, unlike ground_target_z, which takes world units.
std::optional<std::int32_t> WorldApproachFacts::cell_centre_height(std::int32_t x, std::int32_t y) const {
  const std::optional<NativeCellQuery> query = isolated_query(world_);
  if (!query) return std::nullopt;
  // A cell is 256 units wide and 128 reaches its middle, so cell 10 is sampled at 10 * 256 + 128 =
  // 2688.
  const std::optional<in_range::GroundZ> z = in_range::ground_target_z(*query, x * 256 + 128, y * 256 + 128);
  if (!z) return std::nullopt;
  return z->z;
}

// Runs the same target resolution as weapon_reach and keeps just whether it succeeded. When this
// is false, weapon_reach can't give a position for that target either.
bool WorldApproachFacts::range_coords_resolve(const TargetKind& target) const {
  in_range::RangeMemo memo;
  return in_range::range_target_coords_3d(world_, rules_, in_range::range_target_from(world_, target), memo)
      .has_value();
}

util::Result<DriveCoord> WorldApproachFacts::foot_navigation_coordinate(std::uint64_t mover) const {
  return movement::foot_coordinate::foot_navigation_coordinate(world_.substrate.store, world_.resolved_terrain_grid(),
                                                               mover);
}

util::Result<bool> WorldApproachFacts::should_be_on_bridge(std::uint64_t mover, const DriveCoord& coordinate) const {
  return movement_.navigation_should_be_on_bridge(world_, mover, {coordinate.x, coordinate.y, coordinate.z});
}

// Missing terrain is passed down as null pointers, so the playfield test itself decides what to
// answer then.
bool WorldApproachFacts::in_playfield(std::int32_t x, std::int32_t y) const {
  const std::optional<NativeCellQuery> query = isolated_query(world_);
  return occupancy::cell_is_in_playfield_height_aware_in_query(
      x, y, world_.playfield_bounds, world_.resolved_terrain_grid(), query ? &*query : nullptr);
}

// Returns the position of the verdict's alternative, not a cost or a flag. Reordering the
// alternatives of the passability result would silently change the numbers that callers compare
// against.
std::uint8_t WorldApproachFacts::cell_passability(std::int32_t x, std::int32_t y, std::uint8_t speed_type,
                                                  std::int8_t movement_zone, std::uint32_t zone) const {
  namespace passability = pathfinding::passability;
  const auto* grid = world_.resolved_terrain_grid();
  const std::optional<NativeCellQuery> query = isolated_query(world_);
  passability::CellPassQuery pass;
  pass.zone_check = 1;
  pass.expected_zone = static_cast<std::int32_t>(zone);
  pass.speed_type = static_cast<rules::locomotor_type::SpeedType>(speed_type);
  pass.movement_zone = static_cast<rules::locomotor_type::MovementZone>(movement_zone);
  // Terrain, zones and query may each be null here. The zone grid is an optional in the world,
  // hence the test before its address is taken.
  const passability::CellPassContext context{.terrain = grid,
                                             .overlays = movement_.overlays(),
                                             .zones = world_.zone_grid ? &*world_.zone_grid : nullptr,
                                             .query = query ? &*query : nullptr,
                                             .raw = &world_.substrate.raw_occupation,
                                             .occupancy = &world_.substrate.occupancy};
  const auto verdict = passability::check_cell_passability(
      occupancy::get_cellclass_in_query(grid, x, y, query ? &*query : nullptr), pass, context);
  return static_cast<std::uint8_t>(verdict.index());
}

// Samples the ground under the exact x and y; the z of the point is ignored.
std::optional<std::int32_t> WorldApproachFacts::ground_target_z(const DriveCoord& point) const {
  const std::optional<NativeCellQuery> query = isolated_query(world_);
  if (!query) return std::nullopt;
  const std::optional<in_range::GroundZ> z = in_range::ground_target_z(*query, point.x, point.y);
  if (!z) return std::nullopt;
  return z->z;
}

// The adapter supplies the mover's zone and threat coefficient for this one call. The memo belongs
// to the caller and is passed through, so results can be shared between estimates made with the
// same one.
util::Result<std::int32_t> WorldApproachFacts::estimate_zone_cost(
    std::uint64_t mover, CellXy from, bool from_bridge, CellXy to, bool to_bridge,
    pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo) const {
  const ZoneCostAnswers answers(world_, rules_);
  return movement::foot_path::estimate_zone_cost_in(
      answers, mover, world_.resolved_terrain_grid(), world_.zone_grid ? &*world_.zone_grid : nullptr,
      world_.playfield_bounds, {from.first, from.second, from_bridge}, {to.first, to.second, to_bridge},
      movement::foot_path::kOwnMovementZone, memo);
}

// --- services ---

WorldApproachServices::WorldApproachServices(Simulation& world, frame_inputs::FrameInputs& inputs,
                                             movement_wiring::MovementNeighbours& movement)
    : world_(world), inputs_(inputs), movement_(movement), facts_(world, inputs.rules, movement) {}

WorldApproachServices::~WorldApproachServices() = default;

// Built on first use, so an approach that needs no module work doesn't pay for it. Later calls get
// the same object.
movement_wiring::WorldModuleServices& WorldApproachServices::module() {
  if (!module_) module_ = std::make_unique<movement_wiring::WorldModuleServices>(world_, inputs_, movement_);
  return *module_;
}

// Built on top of module(), so the first call here also creates the module services if nothing has
// used them yet.
movement_wiring::WorldWalkServices& WorldApproachServices::walk() {
  if (!walk_) walk_ = std::make_unique<movement_wiring::WorldWalkServices>(module(), movement_);
  return *walk_;
}

// Applies the effects in the given order and stops at the first failure. Assignments made before
// the failing one stay in place; nothing is rolled back here.
util::Result<void> WorldApproachServices::apply_head_effects(std::span<const foot_approach::HeadEffect> effects) {
  for (const foot_approach::HeadEffect& effect : effects) {
    if (auto assigned = assign_destination(effect.mover, effect.head); !assigned) return assigned;
  }
  return {};
}

// Runs the preflight first and assigns only if it passes. False covers both a refused preflight
// and a failed assignment. The cell must fit in 0 to 65535 on each axis, since the casts keep just
// the low 16 bits.
bool WorldApproachServices::batched_destination(std::uint64_t mover, CellXy cell) {
  const NavTargetRef destination =
      NavTargetRef::cell(static_cast<std::uint16_t>(cell.first), static_cast<std::uint16_t>(cell.second));
  if (!preflight_represented(mover, foot_approach::HeadEffect::kEffectKind, destination)) return false;
  return assign_destination(mover, destination).has_value();
}

// An empty target is how assign_target is told to clear; the error text is dropped and the caller
// learns just success or failure.
bool WorldApproachServices::batched_target_clear(std::uint64_t mover) {
  return assign_target(mover, std::nullopt).has_value();
}

util::Result<void> WorldApproachServices::assign_target(std::uint64_t mover, const std::optional<TargetKind>& target) {
  mission::world_missions::WorldDestinationSetters setters(inputs_.rules, movement_, &inputs_);
  const mission::effects::RepresentedConcreteMissionEffects effects{inputs_.rules, setters};
  if (auto assigned = mission::effects::assign_target_represented(world_, effects, mover, target); !assigned) {
    return std::unexpected(error_of(assigned.error()));
  }
  // The setters are called from inside the assignment and record their own failures, so an
  // assignment that reports success can still have one pending. Without this check that failure
  // would be lost when setters goes out of scope.
  if (auto failure = setters.take_failure()) return util::fail("{}", failure->message());
  return {};
}

// Has the same two failure sources as assign_target: the returned error, then whatever the setters
// recorded.
util::Result<void> WorldApproachServices::assign_destination(std::uint64_t mover, const NavTargetRef& destination) {
  mission::world_missions::WorldDestinationSetters setters(inputs_.rules, movement_, &inputs_);
  if (auto assigned =
          mission::effects::assign_destination_represented(world_, inputs_.rules, setters, mover, destination);
      !assigned) {
    return std::unexpected(error_of(assigned.error()));
  }
  if (auto failure = setters.take_failure()) return util::fail("{}", failure->message());
  return {};
}

// Differs from assign_destination in the mission effect it calls, and reports failures the same
// way.
util::Result<void> WorldApproachServices::assign_destination_keeping_queue(std::uint64_t mover,
                                                                           const NavTargetRef& destination) {
  mission::world_missions::WorldDestinationSetters setters(inputs_.rules, movement_, &inputs_);
  if (auto assigned =
          mission::effects::assign_destination_keeping_queue(world_, inputs_.rules, setters, mover, destination);
      !assigned) {
    return std::unexpected(error_of(assigned.error()));
  }
  if (auto failure = setters.take_failure()) return util::fail("{}", failure->message());
  return {};
}

void WorldApproachServices::assign_null_destination(std::uint64_t mover) {
  // An id no longer in the store is ignored, so callers may pass a mover that has been removed
  // meanwhile.
  if (!world_.substrate.store.contains(mover)) return;
  mission::world_missions::WorldDestinationSetters(inputs_.rules, movement_, &inputs_)
      .assign_null_destination(world_, mover);
}

// The effect kind is ignored, so the answer depends on the mover and the head alone.
bool WorldApproachServices::preflight_represented(std::uint64_t mover, std::int32_t, const NavTargetRef& head) {
  mission::world_missions::WorldDestinationSetters setters(inputs_.rules, movement_, &inputs_);
  const mission::effects::RepresentedConcreteMissionEffects effects{inputs_.rules, setters};
  return mission::override_restore::preflight_destination(world_, effects, mover, head).has_value();
}

// Takes world units, not cell coordinates; the cell is found by dividing by 256, so x = 2700 falls
// in cell 10. The full x and y are passed along too, to guide the choice of spot within the cell.
util::Result<std::optional<DriveCoord>> WorldApproachServices::spot_in_cell(std::uint64_t, std::int32_t x,
                                                                            std::int32_t y) {
  const std::int32_t cx = x / 256;
  const std::int32_t cy = y / 256;
  // The sign is tested on x and y, not on the quotients: integer division rounds toward zero, so x
  // = -1 would give cell 0 and look valid. The upper limit keeps the 16-bit casts below exact.
  // Out-of-range points give an empty spot, not an error.
  if (x < 0 || y < 0 || cx > 0xFFFF || cy > 0xFFFF) return std::optional<DriveCoord>{};
  const occupancy::RawCell cell =
      occupancy::RawCell::at(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy));
  // The scenario's random generator is handed in, so this call can advance state shared with the
  // rest of the simulation. Adding, dropping or reordering such calls can change later random
  // results.
  return infantry_destination::place_infantry_spot_in_cell(world_, world_.scenario_rng, movement_.crush_host(world_),
                                                           world_.resolved_terrain_grid(), cell, {x, y});
}

// Just the x and y of the point matter; its height and the starting point have no influence on the
// spot.
util::Result<std::optional<DriveCoord>> WorldApproachServices::infantry_spot_at(std::uint64_t mover,
                                                                                const DriveCoord& point,
                                                                                const DriveCoord& from) {
  (void)from;
  return spot_in_cell(mover, point.x, point.y);
}

pathfinding::zone_hierarchy::ThreatPrecheckMemo& WorldApproachServices::threat_memo(
    const foot_approach::ThreatMemoKey& key) {
  // The zone grid's revision goes into the lookup beside the key, so that a memo is tied to the
  // state of the grid it was made for. Zero is used when there is no grid.
  const std::uint64_t revision = world_.zone_grid ? world_.zone_grid->revision() : 0;
  return memos_.memo_for({revision, 0}, key);
}

void WorldApproachServices::foot_mark_remove_with(std::uint64_t mover) {
  module().foot_mark_remove_with(world_, mover, false);
}

void WorldApproachServices::techno_mark_after_object(std::uint64_t mover) {
  module().techno_mark_after_object(world_, mover);
}

void WorldApproachServices::foot_place_down(std::uint64_t mover) { module().foot_place_down(world_, mover); }

// Empty means the mover is gone, which is different from a mover that exists but isn't marked.
std::optional<bool> WorldApproachServices::cell_marked(std::uint64_t mover) const {
  const GameEntity* e = world_.substrate.store.get(mover);
  if (e == nullptr) return std::nullopt;
  return e->lifecycle.cell_marked;
}

void WorldApproachServices::set_cell_marked(std::uint64_t mover) {
  if (GameEntity* e = world_.substrate.store.get_mut(mover)) e->lifecycle.cell_marked = true;
}

// Starts from the infantry's own current position instead of a point given by the caller, then
// follows the same path as infantry_spot_at.
util::Result<std::optional<DriveCoord>> WorldApproachServices::place_infantry_spot_in_cell(std::uint64_t infantry) {
  const GameEntity* e = world_.substrate.store.get(infantry);
  if (e == nullptr) return std::optional<DriveCoord>{};
  const movement::ground_pose::WorldXy at = movement::ground_pose::position_world_xy(e->position);
  return spot_in_cell(infantry, at.x, at.y);
}

util::Result<void> WorldApproachServices::foot_force_immediate_destination(std::uint64_t infantry,
                                                                           const DriveCoord& spot) {
  auto walkers = walk().walk_world();
  return locomotion::walk_head::foot_force_immediate_destination(walkers, infantry, spot);
}

bool WorldApproachServices::can_fire_at(std::uint64_t infantry, const TargetKind& target, std::int32_t weapon) const {
  return target_scan::can_fire_at(world_, inputs_.rules, infantry, target, static_cast<std::uint32_t>(weapon));
}

// Empty when the infantry has no weapon at that index, so that this isn't mistaken for a weapon
// without area fire.
std::optional<bool> WorldApproachServices::weapon_is_area_fire(std::uint64_t infantry, std::int32_t weapon) const {
  const rules::weapon_type::WeaponType* w =
      target_scan::weapon_at_index(world_, inputs_.rules, infantry, static_cast<std::uint32_t>(weapon));
  if (w == nullptr) return std::nullopt;
  return w->area_fire;
}

util::Result<void> WorldApproachServices::infantry_do_action_from(std::uint64_t infantry, std::int32_t doing) {
  return walk().apply_infantry_do_action(infantry, doing);
}

util::Result<void> WorldApproachServices::infantry_request_deploy(std::uint64_t infantry) {
  return infantry_deploy::request_deploy(world_, inputs_, infantry, movement_.infantry_turn_services(world_));
}

// A missing entity counts as not moving, and so does any query result other than 1.
bool WorldApproachServices::is_moving(std::uint64_t infantry) const {
  const GameEntity* e = world_.substrate.store.get(infantry);
  return e != nullptr && movement::motion_query::is_moving(*e) == 1;
}

util::Result<void> WorldApproachServices::locomotor_stop_moving(std::uint64_t infantry) {
  return walk().locomotor_stop_moving(infantry);
}

// Expects cell coordinates, not world units. The range check comes first because the lookup takes
// 16-bit values, and a wrapped coordinate would name a different cell.
std::optional<foot_approach::CliffTile> WorldApproachServices::destroyable_cliff_tile(std::int32_t x,
                                                                                      std::int32_t y) const {
  const auto* grid = world_.resolved_terrain_grid();
  if (grid == nullptr || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return std::nullopt;
  const auto tile = map::resolved_terrain::cliffs::destroyable_cliff_tile(*grid, static_cast<std::uint16_t>(x),
                                                                          static_cast<std::uint16_t>(y));
  if (!tile) return std::nullopt;
  foot_approach::CliffTile out{tile->origin_x, tile->origin_y, tile->width, tile->height, {}};
  // Images are stored row by row over the tile's whole rectangle, including cells without an
  // image. With a width of 3, column 2 of row 1 is entry 1 * 3 + 2 = 5, so a reader must use the
  // same width to index them.
  out.images.reserve(static_cast<std::size_t>(tile->width) * tile->height);
  for (std::uint32_t row = 0; row < tile->height; ++row) {
    for (std::uint32_t column = 0; column < tile->width; ++column) out.images.push_back(tile->has_image(column, row));
  }
  return out;
}

// Empty when the world has no playfield bounds, which lets the caller tell an unknown playfield
// from a cell outside it.
std::optional<bool> WorldApproachServices::playfield_contains(std::int32_t x, std::int32_t y) const {
  if (!world_.playfield_bounds) return std::nullopt;
  return facts_.in_playfield(x, y);
}

// Reads the world through a temporary view and changes nothing, so it can be asked before deciding
// whether to call approach_target.
bool owns_foot_approach(const Simulation& world, const rules::ruleset::RuleSet& rules,
                        const movement_wiring::MovementNeighbours& movement, std::uint64_t mover) {
  const WorldApproachFacts facts(world, rules, movement);
  return foot_approach::owns_foot_approach(fire_approach::WorldApproachView(world, rules, facts), mover);
}

// The services live for this one call, so their lazily built parts and threat memos aren't carried
// over to the next approach. A failure is logged with the mover's id and not returned; the caller
// goes on without knowing, and changes made before the failure aren't undone here.
void approach_target(Simulation& world, frame_inputs::FrameInputs& inputs,
                     movement_wiring::MovementNeighbours& movement, std::uint64_t mover) {
  WorldApproachServices services(world, inputs, movement);
  if (auto done = fire_approach::approach_target(world, inputs, mover, services); !done) {
    util::log::warn("tilmark_core::sim::world::fire_approach", "object {}: {}", mover, done.error().message());
  }
}

}  // namespace sim::world::fire_approach_world
