/*
 * Answers a spawn manager's questions from the entity store and the rules, and carries out its
 * orders on the children. The free functions at the end check that the owner has a manager, build
 * a short-lived host around that one owner and pass it to the spawn_ai routines, which call back
 * into it. The host keeps the owner's id, not a pointer, and looks entities up again by id in each
 * call. A child is built in limbo, revealed at the owner's fire coordinate by a launch, and later
 * put back into limbo or removed through the lifecycle.
 */
#include "sim/spawn_manager/world_spawn.h"

#include <limits>
#include <string>

#include "rules/art_data.h"
#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_coord_world.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/roles/motion_queries.h"
#include "sim/roles/special_abilities.h"
#include "sim/spawn_manager/manager_ops.h"
#include "sim/unit_ai/neighbours.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world/world_spawn/construction.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace sim::spawn_manager::world_spawn {

namespace {

using game_entity::GameEntity;
namespace construction = world::world_spawn::construction;
namespace combat_weapon = combat::combat_weapon;

// Children are looked up in this category only, so a spawn type name known in some other category
// alone builds nothing.
constexpr std::uint32_t kAircraftRow = static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Aircraft);
// A CMisl leaves this far towards the map's origin, and every spawn this
// much above the fire coordinate.
constexpr std::int32_t kCruiseLaunchShift = 40;
constexpr std::int32_t kLaunchRise = 10;

// Reads the same rank that weapon_for_index receives in launch, so the muzzle offset and the
// weapon follow one veterancy value.
bool elite(const GameEntity& e) { return combat_weapon::rank_of(e.veterancy.raw.bits()) >= 200; }

}  // namespace

// Rounds to the nearest of 256 steps instead of cutting the low byte off: 127 gives (0 + 1) / 2 =
// 0, 128 gives (1 + 1) / 2 = 1, and 16384 gives (128 + 1) / 2 = 64. The cast to 8 bits does the
// wrap.
std::uint8_t launch_facing(std::uint16_t body_facing) {
  // 65535 gives 256, a whole turn, which is facing 0.
  return static_cast<std::uint8_t>((body_facing / 128 + 1) / 2);
}

// References come in and pointers go on to the private constructor, so a host built this way
// always passes the null checks in missions() and motion().
WorldSpawn::WorldSpawn(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                       const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours)
    : WorldSpawn(world, rules, owner, context, &neighbours.missions, &neighbours.kamikaze, &neighbours.motion) {}

// The three pointers may be null. A null tracker is tolerated by the kamikaze methods, while null
// missions or motion end in a failed invariant as soon as they are needed.
WorldSpawn::WorldSpawn(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                       const world::lifecycle::UninitContext& context, unit_ai::MissionAuthority* missions,
                       roles::KamikazeTracker* kamikaze, const roles::MotionQueries* motion)
    : world_(world),
      rules_(rules),
      owner_(owner),
      context_(context),
      missions_(missions),
      kamikaze_(kamikaze),
      motion_(motion) {
  // The member is the host's own copy, so pointing it at these rules leaves the caller's context
  // alone and makes the lifecycle calls below use the same rule set as the host.
  context_.rules = &rules_;
  // A null tracker does not overwrite whatever the caller's context already carries.
  if (kamikaze_ != nullptr) context_.kamikaze = kamikaze_;
}

WorldSpawn WorldSpawn::for_expiry(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                                  const world::lifecycle::UninitContext& context) {
  // Only the tracker comes along, taken from the context and possibly null. A reaction that
  // reached for a mission or for the owner's motion would stop in missions() or motion().
  return WorldSpawn(world, rules, owner, context, nullptr, context.kamikaze, nullptr);
}

// Turns a call that an expiry host cannot serve into a loud invariant failure instead of a null
// dereference.
unit_ai::MissionAuthority& WorldSpawn::missions() const {
  if (missions_ == nullptr) util::invariant_failed("a spawn manager's expiry sets no mission, target or destination");
  return *missions_;
}

const roles::MotionQueries& WorldSpawn::motion() const {
  if (motion_ == nullptr) util::invariant_failed("a spawn manager's expiry asks no owner motion");
  return *motion_;
}

std::int32_t WorldSpawn::frame() const { return world::world_reads::frame_of(world_); }

// Null for an id the store no longer holds; the callers below turn that into the neutral answer
// SpawnHost names.
const GameEntity* WorldSpawn::entity(std::uint64_t id) const { return world_.substrate.store.get(id); }

SpawnManagerState& WorldSpawn::manager() {
  GameEntity* e = world_.substrate.store.get_mut(owner_);
  if (e == nullptr || !e->spawn_manager) util::invariant_failed("a spawn manager keeps its owner for the call");
  return *e->spawn_manager;
}

// The interner is asked whether it issued the id before the name is read. Without a name both
// pool_is_cmisl and pool_is_spawn_missile answer false.
std::optional<std::string_view> WorldSpawn::spawn_type_name() const {
  const GameEntity* e = entity(owner_);
  if (e == nullptr || !e->spawn_manager || !world_.interner.issued(e->spawn_manager->spawn_type)) return std::nullopt;
  return world_.interner.name(e->spawn_manager->spawn_type);
}

// Works for any entity id, which is how owner_type gets its answer too.
const rules::object_type::ObjectType* WorldSpawn::child_type(std::uint64_t child) const {
  const GameEntity* e = entity(child);
  return e == nullptr ? nullptr : world::world_reads::object_type_of(world_, rules_, *e);
}

const rules::object_type::ObjectType* WorldSpawn::owner_type() const { return child_type(owner_); }

// A type with negative ammo counts as unlimited even if the entity carries a counter. The huge
// value means that a test for an empty child never picks one that cannot run out.
std::int32_t WorldSpawn::child_ammo(std::uint64_t child) const {
  const GameEntity* e = entity(child);
  const rules::object_type::ObjectType* type = child_type(child);
  if (e == nullptr || type == nullptr || type->combat.ammo < 0 || !e->ammo()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return e->ammo()->current;
}

// The missing-child cell differs from the missing-owner cell, so comparing the two cells never
// finds a vanished child standing on a vanished owner.
std::pair<std::int32_t, std::int32_t> WorldSpawn::child_cell(std::uint64_t child) const {
  const GameEntity* e = entity(child);
  if (e == nullptr) return {-2, -2};
  return {e->position.rx, e->position.ry};
}

std::pair<std::int32_t, std::int32_t> WorldSpawn::owner_cell() const {
  const GameEntity* e = entity(owner_);
  if (e == nullptr) return {-1, -1};
  return {e->position.rx, e->position.ry};
}

std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>> WorldSpawn::child_height_over_owner(
    std::uint64_t child) const {
  // Both heights come from the same calculation, and each is missing on its own, so a caller has
  // to check both before subtracting.
  const auto height = [&](std::uint64_t id) -> std::optional<std::int32_t> {
    const GameEntity* e = entity(id);
    if (e == nullptr) return std::nullopt;
    return movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*e),
                                                         world_.resolved_terrain_grid());
  };
  return {height(child), height(owner_)};
}

std::int32_t WorldSpawn::object_health(std::uint64_t id) const {
  const GameEntity* e = entity(id);
  return e == nullptr ? 0 : e->health.current;
}

bool WorldSpawn::owner_is_alive() const {
  const GameEntity* e = entity(owner_);
  return e != nullptr && e->is_active();
}

// This and the next two need the motion queries, so a host from for_expiry must not be asked them.
bool WorldSpawn::owner_is_moving() const { return motion().is_moving(world_, owner_); }
bool WorldSpawn::owner_is_moving_now() const { return motion().is_moving_now(world_, owner_); }
bool WorldSpawn::owner_locomotor_swap() const { return motion().locomotor_swap(world_, owner_); }

// Follows the same slot-0 lookup by rank as launch, so the burst count belongs to the weapon whose
// spawner flag picks the launch offset. A break anywhere in the chain gives none, not 0.
std::optional<std::int32_t> WorldSpawn::owner_weapon_burst() const {
  const GameEntity* e = entity(owner_);
  const rules::object_type::ObjectType* type = owner_type();
  if (e == nullptr || type == nullptr) return std::nullopt;
  const auto record = combat_weapon::weapon_for_index(*type, combat_weapon::rank_of(e->veterancy.raw.bits()), 0);
  if (!record) return std::nullopt;
  const rules::weapon_type::WeaponType* weapon = combat_weapon::resolve(rules_, *record);
  if (weapon == nullptr) return std::nullopt;
  return weapon->burst;
}

// launch reads this index as its side when it is not given a burst, so after the reset such a
// launch uses the offset without the second-spawn shift.
void WorldSpawn::reset_owner_burst_index() {
  if (GameEntity* e = world_.substrate.store.get_mut(owner_)) e->seldom->weapon_burst.index = 0;
}

bool WorldSpawn::pool_is_cmisl() const {
  const std::optional<std::string_view> name = spawn_type_name();
  return name && util::ascii::equals_ignore_case(*name, rules_.missile_spawn.cmisl.type_name);
}

// Only the presence of a wait time for the name matters here; the number of frames is not used.
bool WorldSpawn::pool_is_spawn_missile() const {
  const std::optional<std::string_view> name = spawn_type_name();
  return name && rules_.spawn_missile_wait_frames(*name).has_value();
}

bool WorldSpawn::can_fire_at(const TargetKind& target) const {
  if (world_.resolved_terrain_grid() == nullptr) return false;
  namespace target_scan = world::techno_ai::target_scan;
  // The weapon is chosen for this target first, because whether the owner can fire is judged for
  // one particular weapon.
  const std::uint32_t weapon = target_scan::select_weapon(world_, rules_, owner_, target);
  return target_scan::can_fire_at(world_, rules_, owner_, target, weapon);
}

void WorldSpawn::assign_target(std::uint64_t child, const std::optional<TargetKind>& target) {
  // The child is checked before missions() is called, so an order for a vanished child is dropped
  // quietly.
  if (entity(child) == nullptr) return;
  missions().assign_target(world_, child, target);
}

// Turns the three kinds of destination into one target for the mission authority. A missing child,
// or a missing owner for the cell beside it, leaves the child's destination as it was.
void WorldSpawn::set_destination(std::uint64_t child, const spawn_ai::SpawnDestination& destination) {
  if (entity(child) == nullptr) return;
  std::optional<TargetKind> to;
  if (const auto* target = std::get_if<spawn_ai::ToTarget>(&destination)) {
    to = target->target;
  } else if (const auto* near = std::get_if<spawn_ai::NearOwner>(&destination)) {
    const GameEntity* owner = entity(owner_);
    if (owner == nullptr) return;
    const auto [x, y] = spawn_ai::cell_beside(owner->position.rx, owner->position.ry, near->direction);
    // cell_beside already raises negative coordinates to 0; the cap covers the other end, so that
    // 65536 becomes 65535 instead of wrapping to 0 in the 16-bit cast.
    to = combat::attack_target::CellTarget{static_cast<std::uint16_t>(std::min(x, 0xFFFF)),
                                           static_cast<std::uint16_t>(std::min(y, 0xFFFF))};
  } else {
    // The owner is named by id, not by its present cell.
    to = combat::attack_target::EntityTarget{owner_};
  }
  // A ToTarget without a target gets here empty and makes no call: it does not clear an earlier
  // destination.
  if (to) missions().assign_destination(world_, child, *to);
}

void WorldSpawn::queue_mission(std::uint64_t child, std::uint32_t mission) {
  if (entity(child) == nullptr) return;
  missions().mission_queue_exact(world_, child, static_cast<std::int32_t>(mission), frame());
}

// Works out a position from the owner's facing, weapon offset and burst side, then reveals the
// child there. Every early return comes before the reveal, so a launch that cannot be completed
// changes nothing.
void WorldSpawn::launch(std::uint64_t child, bool burst, std::int32_t parity) {
  const GameEntity* owner = entity(owner_);
  if (owner == nullptr || !owner->spawn_manager) return;
  const std::uint8_t facing = launch_facing(owner->body_facing_current(frame()));
  const rules::object_type::ObjectType* type = owner_type();
  if (type == nullptr) return;
  const std::uint16_t rank = combat_weapon::rank_of(owner->veterancy.raw.bits());
  const auto record = combat_weapon::weapon_for_index(*type, rank, 0);
  const rules::weapon_type::WeaponType* primary = record ? combat_weapon::resolve(rules_, *record) : nullptr;
  // In a burst the caller's parity picks the side; otherwise the owner's own burst index does. The
  // value decides the extra offset below and also goes into the shot coordinate.
  const std::int32_t side = burst ? parity : owner->seldom->weapon_burst.index;
  // Offset 0 is used only when the slot-0 weapon is a spawner. Any other weapon, or none at all,
  // falls to offset 1.
  rules::weapon_offsets::Coordinate flh =
      type->weapon_flh(primary != nullptr && primary->spawner ? 0 : 1, elite(*owner));
  // Any side other than 0 adds the art's offset exactly once, so sides 1 and 2 get the same shift
  // here. Without an art entry the weapon offset stays as it is.
  if (side != 0) {
    if (const rules::art_data::ArtEntry* art = combat::fire_coord_world::firer_art(rules_, *type)) {
      for (std::size_t i = 0; i < flh.size(); ++i) flh[i] += art->second_spawn_offset[i];
    }
  }
  const combat::fire_coord::FireCoordinate at =
      combat::fire_coord_world::shot_coordinate_with_burst(world_, rules_, *owner, *type, flh, frame(), side);
  std::int32_t x = at.x;
  std::int32_t y = at.y;
  // With a fire coordinate of (1000, 2000) a CMisl starts at (960, 1960); other spawns keep (1000,
  // 2000).
  if (pool_is_cmisl()) {
    x -= kCruiseLaunchShift;
    y -= kCruiseLaunchShift;
  }
  const std::uint8_t level = owner->position.z;
  const GameEntity* c = entity(child);
  if (c == nullptr) return;
  // Edited as a copy; the child itself takes the new position only through entity_reveal.
  movement::ground_pose::Position position = c->position;
  position.put_location({x, y, at.z + kLaunchRise});
  // Set after put_location so that the owner's level is the one that stands, whatever height the
  // fire coordinate has.
  position.z = level;
  // The facing settings go on a local context for this one reveal, so later limbo or removal calls
  // through context_ do not inherit them.
  auto context = context_.reborrow();
  context.snap_facing = true;
  context.facing = facing;
  world::lifecycle::entity_reveal(world_, child, world::lifecycle::RevealRequest{.position = position}, context);
}

// The take-off animation of a cruise missile with the extension's missile
// settings is the animations' to spawn; a launch plays none yet.
void WorldSpawn::takeoff_anim(std::uint64_t) {}

// Health goes to the type's strength, but ammunition to the child's own maximum, and only if it
// carries a counter. A type was found, so the child exists and the mutable lookup needs no check.
void WorldSpawn::refill(std::uint64_t child) {
  const rules::object_type::ObjectType* type = child_type(child);
  if (type == nullptr) return;
  GameEntity* c = world_.substrate.store.get_mut(child);
  c->health.current = type->role.strength;
  if (c->seldom->ammo) c->seldom->ammo->current = c->seldom->ammo->max;
}

void WorldSpawn::limbo(std::uint64_t child) {
  const GameEntity* c = entity(child);
  // A child already in limbo is left alone, so repeating the call does not run the limbo steps
  // twice.
  if (c == nullptr || c->in_limbo()) return;
  auto context = context_.reborrow();
  world::lifecycle::techno_limbo_with_context(world_, child, context);
}

void WorldSpawn::uninit(std::uint64_t child) {
  if (entity(child) == nullptr) return;
  auto context = context_.reborrow();
  world::lifecycle::uninit_with_context(world_, child, context);
}

// Each thing that can be missing is checked before anything is stored, so an answer of none leaves
// no half-built child behind.
std::optional<std::uint64_t> WorldSpawn::construct_child() {
  const GameEntity* owner = entity(owner_);
  if (owner == nullptr || !owner->spawn_manager) return std::nullopt;
  const intern::InternedId type_name = owner->spawn_manager->spawn_type;
  if (!world_.interner.issued(type_name)) return std::nullopt;
  const rules::object_type::ObjectType* type = rules_.object_in_category(kAircraftRow, world_.interner.name(type_name));
  if (type == nullptr) return std::nullopt;
  // The facing is cut to its high byte here, while launch_facing rounds: a body facing of 255
  // gives 0 for the new child but 1 at launch. The launch sets its own facing, so this one holds
  // only until then.
  const construction::Placement placement{
      .cell_x = owner->position.rx,
      .cell_y = owner->position.ry,
      .z = owner->position.z,
      .facing = static_cast<std::uint8_t>(owner->body_facing_current(frame()) >> 8)};
  auto built =
      construction::construct_resolved_runtime_techno(world_, *type, type_name, owner->owner, placement, rules_);
  if (!built) return std::nullopt;
  const std::uint64_t id = construction::store_spawned_limbo(world_, std::move(*built));
  // The id was stored just above, so the lookup is used unchecked. This link is what names the
  // owner on the child's side.
  world_.substrate.store.get_mut(id)->seldom->spawn_owner_id.id = owner_;
  return id;
}

void WorldSpawn::kamikaze_push(std::uint64_t child, const std::optional<TargetKind>& target) {
  if (kamikaze_ == nullptr || entity(child) == nullptr) return;
  kamikaze_->push(world_, child, target);
}

bool WorldSpawn::in_kamikaze_list(std::uint64_t id) const {
  return kamikaze_ != nullptr && kamikaze_->holds(world_, id);
}

void WorldSpawn::remove_kamikaze_node(std::uint64_t id) {
  if (kamikaze_ != nullptr) kamikaze_->remove(world_, id);
}

void WorldSpawn::restart_kamikaze_timer(std::int32_t frames) {
  if (kamikaze_ != nullptr) kamikaze_->restart_timer(world_, frames);
}

// An entity whose type yields no state stays without a manager, which is what has_spawn_manager
// tests. No child is built here.
void install_spawn_manager(world::Simulation& world, GameEntity& entity, const rules::object_type::ObjectType& type,
                           const rules::ruleset::RuleSet& rules) {
  std::optional<SpawnManagerState> m =
      manager_ops::init_spawn_manager(type, rules, world.interner, world::world_reads::frame_of(world));
  if (m) entity.spawn_manager.emplace(std::move(*m));
}

// The entry points ask this before building a host, so manager() finds its record when the
// spawn_ai routine starts.
bool has_spawn_manager(const world::Simulation& world, std::uint64_t owner) {
  const GameEntity* e = world.substrate.store.get(owner);
  return e != nullptr && e->spawn_manager.has_value();
}

void spawn_manager_turn(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                        const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours) {
  if (!has_spawn_manager(world, owner)) return;
  // The host lives for this one call and serves this one owner.
  WorldSpawn host(world, rules, owner, context, neighbours);
  spawn_ai::ai(host);
}

void kill_all_spawns(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                     const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours) {
  if (!has_spawn_manager(world, owner)) return;
  WorldSpawn host(world, rules, owner, context, neighbours);
  spawn_ai::kill_all_spawns(host);
}

void clear_all_spawn_targets(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t owner,
                             const world::lifecycle::UninitContext& context, SpawnNeighbours neighbours) {
  if (!has_spawn_manager(world, owner)) return;
  WorldSpawn host(world, rules, owner, context, neighbours);
  spawn_ai::clear_all_targets(host);
}

void spawn_pointer_expired(world::Simulation& world, std::uint64_t owner, std::uint64_t expired,
                           const world::lifecycle::UninitContext& context) {
  // The rules come from the context here, so a context without them means no reaction at all.
  if (context.rules == nullptr || !has_spawn_manager(world, owner)) return;
  WorldSpawn host = WorldSpawn::for_expiry(world, *context.rules, owner, context);
  // The inner call runs first and settles the answer that follow_expiry then acts on.
  spawn_ai::follow_expiry(host, spawn_ai::pointer_expired_arms(host, expired));
}

// Unlike spawn_pointer_expired, this runs with the full set of neighbours and reports the answer.
// The follow-up has already been carried out by the time it returns, so the caller must not run it
// again.
spawn_ai::ExpiryAnswer notify_pointer_expired(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::uint64_t owner, std::uint64_t expired,
                                              const world::lifecycle::UninitContext& context,
                                              SpawnNeighbours neighbours) {
  if (!has_spawn_manager(world, owner)) return spawn_ai::ExpiryAnswer::Done;
  WorldSpawn host(world, rules, owner, context, neighbours);
  const spawn_ai::ExpiryAnswer answer = spawn_ai::pointer_expired_arms(host, expired);
  spawn_ai::follow_expiry(host, answer);
  return answer;
}

}  // namespace sim::spawn_manager::world_spawn
