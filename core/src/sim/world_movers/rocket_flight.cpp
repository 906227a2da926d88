// The rocket locomotor's view of the world.

#include "sim/world_movers/rocket_flight.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "map/playfield.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/simulation.h"
#include "sim/world/substrate.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/aircraft_tracker.h"
#include "util/fixed_math.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::rocket_flight {
namespace {

using game_entity::GameEntity;
using locomotion::rocket_movement::RocketRuntime;
using locomotion::rocket_process::StructuralBridge;
using rules::ruleset::RuleSet;
using util::native_x87::NativeF64Bits;

namespace gp = movement::ground_pose;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::rocket_flight";
// The bits of the double 1.0. Comparing bits lets a factor of exactly 1.0 skip the floating-point
// step and keep the integer speed as it is.
constexpr std::uint64_t kFactorOne = 0x3FF0000000000000ull;
constexpr std::uint32_t kHighBridgeFlag = 0x100;
// A rank value of 200 is a raw veterancy of at least 2.
constexpr std::int32_t kEliteRank = 200;

// Tests the bits alone: every exponent bit set and a nonzero fraction. An infinity has a zero
// fraction, so it answers false here.
bool is_nan(NativeF64Bits value) {
  const std::uint64_t bits = value.bits();
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull) != 0;
}

movement::foot_mark::MarkWorld mark_world(Simulation& world, RocketFlightServices& services) {
  return {world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(), services.foot_mark_host()};
}

aircraft_tracker::MapSize map_size(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  // Without a terrain grid the answer is the default size, so extended_map() and the tracker calls
  // still run on a world with no map.
  if (terrain == nullptr) return {};
  return {terrain->width, terrain->height};
}

// Ties a plain error to the rocket and to the session's tick and frame as they stand when the step
// fails.
frame_error::FrameAdvanceError step_error(const Simulation& world, std::uint64_t id, const util::Error& cause) {
  return {cause.message(), world.session.tick, id, world.session.binary_frame};
}

}  // namespace

util::Result<std::int32_t> rocket_type_speed(const Simulation& world, const RuleSet& rules, std::uint64_t id,
                                             std::optional<NativeF64Bits> factor) {
  const GameEntity* e = world.substrate.store.get(id);
  const auto* type = e != nullptr ? world_reads::object_type_of(world, rules, *e) : nullptr;
  // A rocket that is not stored and one whose type is not found are treated alike. The factor is
  // still examined afterwards, so a NaN is refused even when the speed is 0.
  const std::int32_t speed =
      type != nullptr ? util::fixed_math::du2_speed_to_leptons_per_frame(type->movement.speed) : 0;
  if (!factor || factor->bits() == kFactorOne) return speed;
  // The check comes before the conversion below because a NaN has no integer value. With a speed
  // of 25 and a factor of 1.5, the product 37.5 becomes 37.
  if (is_nan(*factor)) return util::fail("rocket {} has a speed factor that is not a number", id);
  // The extension modules' factor is applied in native double arithmetic.
  return util::native_x87::X87Chop53::ftol_f64_low_masked(static_cast<double>(speed) *
                                                          std::bit_cast<double>(factor->bits()));
}

std::int8_t explosion_level(std::int32_t z) {
  // Rounded toward negative infinity before the clamp.
  std::int32_t level = z / kLevelLeptons;
  // Integer division truncates toward zero, which leaves a negative height with a remainder one
  // level too high. A z of -1 divides to 0 and becomes -1 here; -104 divides evenly and stays -1;
  // 250 gives 2.
  if (z % kLevelLeptons != 0 && z < 0) --level;
  // The clamp must come before the narrowing, or a large level would wrap: a z of 20000 gives
  // level 192, which is held to 127.
  return static_cast<std::int8_t>(std::clamp(level, -128, 127));
}

RocketProcessHost::RocketProcessHost(std::uint64_t id, Simulation& world, FrameInputs& inputs,
                                     RocketFlightServices& services)
    : id_(id), world_(world), inputs_(inputs), services_(services) {
  // Without terrain query_ stays empty; query() then answers null and the bridge lookup reports no
  // bridge.
  if (const auto* terrain = world.resolved_terrain_grid()) query_ = NativeCellQuery::canonical(*terrain);
}

const GameEntity* RocketProcessHost::owner() const {
  const GameEntity* e = world_.substrate.store.get(id_);
  // A missing rocket breaks an invariant until uninit() has finished its removal call. After that
  // null is a regular answer, and users of owner() must expect it.
  if (e == nullptr && !uninit_) util::invariant_failed("Rocket Process owner exists until its UnInit returns");
  return e;
}

// Stricter than owner(): a missing rocket fails here even after uninit(), so the methods that call
// this must not run once the rocket has left the store.
const GameEntity& RocketProcessHost::rocket() const {
  const GameEntity* e = owner();
  if (e == nullptr) util::invariant_failed("Rocket Process owner exists until its UnInit returns");
  return *e;
}

// Const, with error_ mutable, so that const reads such as type_speed() can record a failure too.
void RocketProcessHost::keep(util::Error error) const {
  if (!error_) error_ = std::move(error);
}

// Has to follow the service calls that queue follow-ups. A failure is kept rather than returned,
// so the rest of the rocket's frame still runs.
void RocketProcessHost::follow_ups() {
  if (auto applied = world_reads::apply_follow_ups(world_, inputs_); !applied) keep(applied.error());
}

std::int32_t RocketProcessHost::frame() const { return world_reads::frame_of(world_); }

// Maps wider or taller than 512 cells measure distances in 64 bits.
bool RocketProcessHost::extended_map() const {
  const auto size = map_size(world_);
  return size.width > kExtendedMapCells || size.height > kExtendedMapCells;
}

WorldCoord RocketProcessHost::location() const {
  const GameEntity& e = rocket();
  const gp::WorldXy xy = gp::position_world_xy(e.position);
  // The exact height wins when there is one. Otherwise the cell level is read as a signed byte and
  // scaled: level 3 gives 312 leptons and level -1 gives -104.
  const std::int32_t z = e.position.exact_z_leptons.value_or(static_cast<std::int8_t>(e.position.z) * kLevelLeptons);
  return {xy.x, xy.y, z};
}

std::int32_t RocketProcessHost::type_speed() const {
  auto speed = rocket_type_speed(world_, inputs_.rules, id_, services_.speed_factor(world_, id_));
  if (!speed) {
    // The locomotor goes on with speed 0 for the rest of the frame; rocket_process turns the kept
    // error into its answer afterwards.
    keep(speed.error());
    return 0;
  }
  return *speed;
}

bool RocketProcessHost::spawn_owner_is_elite() const {
  const auto& spawner = rocket().seldom->spawn_owner_id.id;
  if (!spawner) return false;
  // The spawner may have left the store since the launch, so its id is looked up on each call and
  // a missing one counts as not elite.
  const GameEntity* owner = world_.substrate.store.get(*spawner);
  return owner != nullptr && owner->veterancy_rank_value() >= kEliteRank;
}

void RocketProcessHost::set_facing(std::uint16_t facing) {
  // Called for its check alone: it fails with a clear message before the next line would
  // dereference a null pointer.
  rocket();
  world_.substrate.store.get_mut(id_)->body_facing.set(facing, frame());
}

void RocketProcessHost::mark(bool on) {
  rocket();
  auto marks = mark_world(world_, services_);
  if (!on) {
    movement::foot_mark::foot_mark_remove_with(marks, id_, false);
    return;
  }
  GameEntity& e = *world_.substrate.store.get_mut(id_);
  // A rocket in limbo takes no cell mark, and one already marked must not be marked twice, so both
  // cases leave the occupancy alone.
  if (e.lifecycle.in_limbo || e.lifecycle.cell_marked) return;
  // Set before the two mark steps, so that a repeated mark(true) stops at the check above.
  e.lifecycle.cell_marked = true;
  movement::foot_mark::techno_mark_after_object(marks, id_);
  movement::foot_mark::foot_place_down(marks, id_, false);
}

void RocketProcessHost::anim(std::string_view name, WorldCoord at, std::int32_t a, std::int32_t b) {
  services_.spawn_named_anim(world_, inputs_, name, at, a, b);
}

void RocketProcessHost::aux_sound() {
  const GameEntity& e = rocket();
  const auto* type = world_reads::object_type_of(world_, inputs_.rules, e);
  if (type == nullptr || !type->behaviour.aux_sound1) return;
  frame_effects::SimSoundEvent event;
  event.sound = rules::sound_ini::SoundReference::by_name(*type->behaviour.aux_sound1);
  event.cell_x = static_cast<std::int16_t>(e.position.rx);
  event.cell_y = static_cast<std::int16_t>(e.position.ry);
  event.offset_x = e.position.sub_x.whole();
  event.offset_y = e.position.sub_y.whole();
  // Uses the height from location(), which prefers the exact leptons, while the cell and the
  // offsets come straight from the stored position.
  event.height = location().z;
  world_.sound_events.emit(std::move(event));
}

StructuralBridge RocketProcessHost::structural_bridge_floor_and_deck() const {
  if (!query_) return {};
  const WorldCoord at = location();
  const auto cell = query_->lookup_world(at.x, at.y);
  // The remaining steps apply to high-bridge cells alone; for other cells the default answer means
  // no bridge.
  if ((query_->flags(cell) & kHighBridgeFlag) == 0) return {};
  // The floor is measured at the cell's centre, so the answer does not change as the rocket
  // crosses the cell. An x of 700 lies in cell 2 and gives 2 * 256 + 128 = 640.
  const gp::WorldXy centre{(at.x / 256) * 256 + 128, (at.y / 256) * 256 + 128};
  const gp::GroundHeight floor = gp::query_ground_height(*query_, centre);
  // A cell whose ground cannot be measured offers no floor.
  if (!floor) return {};
  std::optional<std::int32_t> deck;
  // Deck data is indexed by real cells; a cell without a real index falls through to the fixed
  // rise below.
  if (const auto index = cell.real_index()) {
    deck = gp::corrected_deck_z(query_->terrain(), static_cast<std::size_t>(*index));
  }
  // Without deck data a floor of 208 gives a deck of 624. The sum is made unsigned, so an extreme
  // floor wraps instead of overflowing a signed value.
  return {.present = true,
          .floor = *floor,
          .deck = deck.value_or(static_cast<std::int32_t>(static_cast<std::uint32_t>(*floor) + kDeckRise))};
}

void RocketProcessHost::weapon_detonation(std::string_view weapon, WorldCoord at) {
  const RuleSet& rules = inputs_.rules;
  const auto handle = rules.weapon_handle(weapon);
  // An unknown weapon, or one without a warhead, ends here silently: no bullet is built and hit_
  // stays as it was.
  if (!handle || handle->index >= rules.weapons.size()) return;
  const auto& record = rules.weapons[handle->index];
  if (!record.warhead) return;
  RocketBullet bullet;
  bullet.owner = id_;
  bullet.frame = frame();
  bullet.base_damage = record.damage;
  bullet.warhead = world_.interner.intern(*record.warhead);
  if (record.projectile) bullet.projectile_type = world_.interner.intern(*record.projectile);
  bullet.installed_weapon = world_.interner.intern(weapon);
  bullet.bright = record.bright;
  // A world whose cursor is not admitted yet builds no bullet; the step
  // ends with the error.
  if (!world_.native_unique_ids) {
    keep(util::Error("runtime constructor requires the admitted Scenario native-ID cursor"));
    return;
  }
  // The id is taken after the last early return, so a detonation that builds no bullet uses up
  // none.
  bullet.native_unique_id = world_.native_unique_ids->take_next();
  // hit_ is raised here and not lowered on a miss, so one success during the frame is enough for
  // the final answer.
  if (services_.detonate_bullet(world_, inputs_, bullet, at)) hit_ = true;
  follow_ups();
}

void RocketProcessHost::explosion(std::int32_t damage, std::string_view warhead, WorldCoord at) {
  if (!inputs_.rules.warhead_handle(warhead)) {
    util::log::warn(kLogTarget, "rocket {} detonates with unknown warhead [{}]", id_, warhead);
    return;
  }
  // The name is interned after the rules have confirmed it, so an unknown warhead adds nothing to
  // the interner.
  services_.combat_explosion(world_, inputs_, world_.interner.intern(warhead), damage, at, explosion_level(at.z));
}

void RocketProcessHost::combat_light(std::int32_t damage, std::string_view warhead, WorldCoord at) {
  if (!inputs_.rules.warhead_handle(warhead)) return;
  services_.add_combat_light(world_,
                             {.kind = 0, .intensity = damage, .warhead = world_.interner.intern(warhead), .at = at});
}

void RocketProcessHost::area_damage(WorldCoord at, std::int32_t damage, std::string_view warhead) {
  if (!inputs_.rules.warhead_handle(warhead)) {
    util::log::warn(kLogTarget, "rocket {} detonates with unknown warhead [{}]", id_, warhead);
    return;
  }
  if (services_.apply_area_damage(world_, inputs_, at, damage, world_.interner.intern(warhead), id_)) hit_ = true;
  // The damage's follow-ups apply before the next step, as after every
  // call that may queue them.
  follow_ups();
}

void RocketProcessHost::remove_foot_mark() {
  rocket();
  auto marks = mark_world(world_, services_);
  movement::foot_mark::foot_mark_remove_with(marks, id_, false);
}

void RocketProcessHost::submit_display() { services_.submit_display(world_, id_); }

void RocketProcessHost::set_location_marked(WorldCoord at) { services_.set_location_marked(world_, id_, at); }

void RocketProcessHost::aircraft_tracker_add() {
  aircraft_tracker::aircraft_tracker_add(world_.substrate, map_size(world_), id_);
}

void RocketProcessHost::aircraft_tracker_update_cell() {
  const GameEntity& e = rocket();
  const substrate::AirCell cell{static_cast<std::int16_t>(e.position.rx), static_cast<std::int16_t>(e.position.ry)};
  aircraft_tracker::aircraft_tracker_update_cell(world_.substrate, map_size(world_), id_, cell);
}

void RocketProcessHost::leave_air_tracking() { world_.substrate.aircraft_tracker_remove(id_); }

bool RocketProcessHost::playfield_contains(std::int32_t cell_x, std::int32_t cell_y) const {
  // Both the bounds and the size height are needed for the diamond test; while either is unset, no
  // cell counts as inside.
  if (!world_.playfield_bounds || !world_.playfield_size_height) return false;
  return map::playfield::size_diamond_contains(world_.playfield_bounds->base, *world_.playfield_size_height,
                                               {static_cast<std::int16_t>(cell_x), static_cast<std::int16_t>(cell_y)});
}

void RocketProcessHost::uninit() {
  services_.uninit(world_, inputs_, id_);
  // Set after the removal call returns, so owner() still insists on the rocket during that call
  // and accepts its absence from here on.
  uninit_ = true;
  follow_ups();
}

StepResult<std::uint8_t> rocket_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                        RocketFlightServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || !e->locomotor) return std::uint8_t{0};
  const RocketRuntime* installed = e->locomotor->rocket_runtime_mut();
  if (installed == nullptr) return std::uint8_t{0};
  // The locomotor steps a copy because host calls can change or remove the stored entity while it
  // runs; the installed pointer is not used again after this line.
  RocketRuntime rocket = *installed;
  const RuleSet& rules = inputs.rules;
  // A factor that is not a number is refused before the rocket moves.
  if (auto speed = rocket_type_speed(world, rules, id, services.speed_factor(world, id)); !speed) {
    return std::unexpected(step_error(world, id, speed.error()));
  }
  const std::string type_name(world.interner.issued(e->type_ref) ? world.interner.name(e->type_ref) : "");
  const auto block = rules.rocket_block(type_name);
  // The type data is resolved before the step, while e is still known to be valid.
  const auto ext = locomotion::rocket_process::rocket_type_ext(world_reads::object_type_of(world, rules, *e), &rules);
  RocketProcessHost host(id, world, inputs, services);
  locomotion::rocket_process::process(rocket, block.params, block.cruise, ext, host);
  // An error returns before the write-back, so the stored runtime keeps its state from before the
  // step. World changes already made by the host calls remain.
  if (host.error()) return std::unexpected(step_error(world, id, *host.error()));
  // Looked up again because the step may have removed the rocket or changed its locomotor; the
  // runtime is then dropped.
  if (GameEntity* after = world.substrate.store.get_mut(id); after != nullptr && after->locomotor) {
    if (RocketRuntime* kept = after->locomotor->rocket_runtime_mut()) *kept = rocket;
  }
  return static_cast<std::uint8_t>(host.hit() ? 1 : 0);
}

}  // namespace sim::world::rocket_flight
