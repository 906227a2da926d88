// Dropped objects and the shared kill operations.

#include "sim/world_movers/dropped_objects.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/foot_cell_process.h"
#include "util/ascii.h"

namespace sim::world::dropped_objects {
namespace {

using game_entity::GameEntity;
using locomotor_lift_world::EntityKiller;
using locomotor_lift_world::HouseKiller;
using map::entities::EntityCategory;

// Leaves the enclosing function with the step's error when the step fails, and drops the value of
// a step that succeeds. The result lives inside the if statement, so the macro can be used many
// times in one function.
#define DROP_TRY(expr)                                      \
  if (auto step_result = (expr); !step_result) {            \
    return std::unexpected(std::move(step_result).error()); \
  }

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// A lepton coordinate's cell, cut toward zero; none below -255 or beyond
// the 16-bit cell range.
std::optional<std::int16_t> cell_of(std::int64_t leptons) {
  // Division cuts toward zero, so -255 to -1 still give cell 0, while -256 would give cell -1 and
  // is refused. At the other end 8388607 gives cell 32767 and 8388608 is refused, so the cast
  // below cannot lose bits.
  if (leptons < -255) return std::nullopt;
  const std::int64_t cell = leptons / 256;
  if (cell > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  return static_cast<std::int16_t>(cell);
}

// The landing cell: the object's place, a building's moved to the middle of
// its foundation.
std::optional<Cell> landing_cell(const Simulation& world, const FrameInputs& inputs, const GameEntity& d) {
  const auto at = movement::ground_pose::position_world_xy(d.position);
  std::int64_t x = at.x;
  std::int64_t y = at.y;
  if (d.category == EntityCategory::Structure) {
    if (const auto* type = world_reads::object_type_of(world, inputs.rules, d)) {
      const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
      // Half the foundation less half a cell: a width of 1 moves nothing, 2 moves 128 leptons and
      // 3 moves 256, one whole cell.
      x += static_cast<std::int64_t>(width) * 128 - 128;
      y += static_cast<std::int64_t>(height) * 128 - 128;
    }
  }
  const auto cx = cell_of(x);
  const auto cy = cell_of(y);
  if (!cx || !cy) return std::nullopt;
  return Cell{*cx, *cy};
}

// Who the dropped object's drop credit names, else the object itself.
Killer crush_killer(const GameEntity& d) {
  const auto& credit = d.seldom->drop_credit;
  // The manipulating entity goes before the warping house when the credit names both.
  if (credit.manipulated_by) return EntityKiller{*credit.manipulated_by};
  if (credit.warped_by_house) return HouseKiller{*credit.warped_by_house};
  return EntityKiller{d.stable_id};
}

// Schedules a lethal crush on the target; nothing when it no longer exists
// or the rules name no crush warhead.
void dropped_crush_damage(Simulation& world, const FrameInputs& inputs, const GameEntity& d, const CellObject& target,
                          Cell cell, DroppedObjectsServices& services) {
  // The damage equals the strength the target has now, which is read from the terrain object or
  // from the entity's health. It stays empty when the target is gone.
  std::optional<std::int32_t> strength;
  if (target.terrain_object) {
    strength = services.terrain_object_strength(world, target.id);
  } else if (const GameEntity* e = world.substrate.store.get(target.id)) {
    strength = e->health.current;
  }
  if (!strength) return;
  const auto* name = inputs.rules.type_references.pointer("CrushWarhead");
  // Pinned: without a named warhead nothing is scheduled, as a train's
  // smash does without its warhead.
  if (name == nullptr || !*name) return;
  // Upper-casing before interning makes spellings that differ only in case share one id.
  const intern::InternedId warhead = world.interner.intern(util::ascii::uppercase(**name));
  services.queue_crush_damage(world, CrushDamage{target, crush_killer(d), *strength, cell.x, cell.y, warhead});
}

// The crush of one infantryman below the dropped object.
StepResult<> crush_infantry(Simulation& world, FrameInputs& inputs, std::uint64_t dropped, std::uint64_t victim,
                            DroppedObjectsServices& services) {
  const GameEntity* v = world.substrate.store.get(victim);
  if (v == nullptr) return {};
  // The place is read and the sounds are emitted while the victim is surely stored. The event and
  // its follow-ups may remove it, so v is not used after them.
  const auto place = foot_cell_process::object_coordinate(world, *v);
  movement::bump_crush::emit_crush_kill_sounds_at(*v, place.x, place.y, place.z, services.crush_sounds(world));
  DROP_TRY(services.raise_crushed_event(world, inputs, victim, dropped));
  DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  auto& lift = services.lift(world);
  const auto credited = locomotor_lift_world::record_manipulated_kill(world, inputs, victim, dropped, lift);
  if (!credited) return std::unexpected(credited.error());
  // Without a credited kill the dropped object itself becomes the killer, provided the follow-ups
  // have left the victim in the store.
  if (!*credited && world.substrate.store.contains(victim)) {
    DROP_TRY(lift.module_fatal_without_damage(world, inputs, victim));
    DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
    DROP_TRY(lift.record_kill(world, inputs, victim, Killer{EntityKiller{dropped}}));
    DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  }
  // Any of the steps above may already have removed the victim, and uninit expects a stored
  // object.
  if (!world.substrate.store.contains(victim)) return {};
  const auto removed = services.uninit(world, inputs, victim);
  if (!removed) return std::unexpected(removed.error());
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

// The passenger role's hold, null for another role.
passenger::PassengerCargo* cargo_of(GameEntity& e) {
  if (!e.passenger_role.is_present()) return nullptr;
  auto* hold = std::get_if<passenger::Transport>(&e.passenger_role.write().role);
  return hold != nullptr ? &hold->cargo : nullptr;
}

// Takes the first passenger out of the carrier's hold; none when it holds
// none.
std::optional<std::uint64_t> unload_first(Simulation& world, std::uint64_t carrier) {
  GameEntity* c = world.substrate.store.get_mut(carrier);
  if (c == nullptr) return std::nullopt;
  // The hold is checked through read access first, so an empty one never reaches the write access
  // in cargo_of.
  const auto* role = std::get_if<passenger::Transport>(&c->passenger_role->role);
  if (role == nullptr || role->cargo.passengers.empty()) return std::nullopt;
  auto* cargo = cargo_of(*c);
  const std::uint64_t first = cargo->passengers.front();
  cargo->passengers.erase(cargo->passengers.begin());
  // The sizes run parallel to the passengers, so both lists lose their front entry together; a
  // hold without recorded sizes is left as it is.
  if (!cargo->passenger_sizes.empty()) cargo->passenger_sizes.erase(cargo->passenger_sizes.begin());
  c->names_unread = true;
  return first;
}

}  // namespace

// The first thing in the cell other than the dropped object picks the outcome. A terrain object or
// an aircraft gets scheduled damage, a unit or a structure blocks the landing, and otherwise the
// infantry of the cell are crushed one after another.
StepResult<bool> dropped_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                DroppedObjectsServices& services) {
  const GameEntity* d = world.substrate.store.get(id);
  if (d == nullptr) return false;
  const auto cell = landing_cell(world, inputs, *d);
  if (!cell) return false;
  const auto content = services.cell_objects(world, cell->x, cell->y);
  // A terrain object is accepted before the ids are compared, so one whose id happens to equal the
  // dropped object's is not mistaken for it.
  const auto first =
      std::find_if(content.begin(), content.end(), [&](const CellObject& o) { return o.terrain_object || o.id != id; });
  if (first == content.end()) return false;
  const GameEntity* thing = first->terrain_object ? nullptr : world.substrate.store.get(first->id);
  // Null stands for a terrain object and also for an entity that is no longer stored; for the
  // latter no strength is found and nothing is scheduled.
  if (thing == nullptr || thing->category == EntityCategory::Aircraft) {
    dropped_crush_damage(world, inputs, *d, *first, *cell, services);
    DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
    return false;
  }
  // Only the first thing can block. A unit listed after an infantryman is passed over by the walk
  // below.
  if (thing->category == EntityCategory::Unit || thing->category == EntityCategory::Structure) return true;
  // Pinned: the walk is read once, before the crushes change the cell; it
  // ends at the dropped object itself.
  for (auto it = first; it != content.end(); ++it) {
    if (!it->terrain_object && it->id == id) break;
    if (it->terrain_object) continue;
    // Looked up afresh on each turn, because the follow-ups of an earlier crush may have removed
    // this entity.
    const GameEntity* e = world.substrate.store.get(it->id);
    if (e == nullptr || e->category != EntityCategory::Infantry) continue;
    DROP_TRY(crush_infantry(world, inputs, id, it->id, services));
  }
  return false;
}

StepResult<> dropped_sink(Simulation& world, FrameInputs& inputs, std::uint64_t id, DroppedObjectsServices& services) {
  if (!world.substrate.store.contains(id)) return {};
  DROP_TRY(services.begin_living_ship_sinking(world, inputs, id));
  DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // Fetched only after the follow-ups, which may have removed the object; its drop credit is read
  // from the live record.
  const GameEntity* d = world.substrate.store.get(id);
  if (d == nullptr) return {};
  DROP_TRY(services.free_slaves_retaining_storage(world, inputs, id, d->seldom->drop_credit.manipulated_by));
  DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // The object is passed both as the victim and as the dropped object, so its own drop credit is
  // the one consulted. Only an error matters here: an answer of no credit still ends the sinking
  // normally.
  const auto credited = locomotor_lift_world::record_manipulated_kill(world, inputs, id, id, services.lift(world));
  if (!credited) return std::unexpected(credited.error());
  return {};
}

// Suppose A carries B and C, and B carries D. The stack grows to A, B, D; D is empty and dies
// first, then B, then C. A is only emptied.
StepResult<> kill_cargo_passengers(Simulation& world, FrameInputs& inputs, std::uint64_t carrier,
                                   const std::optional<Killer>& killer, DroppedObjectsServices& services) {
  // Depth first without recursion: the carriers being emptied, outermost
  // first. A passenger that is already being emptied (a hold that holds
  // its own carrier) only leaves the hold.
  std::vector<std::uint64_t> carriers{carrier};
  std::set<std::uint64_t> emptying{carrier};
  while (!carriers.empty()) {
    const std::uint64_t current = carriers.back();
    const auto taken = unload_first(world, current);
    if (!taken) {
      carriers.pop_back();
      emptying.erase(current);
      // The outermost carrier has just been popped, and its own death is left to the caller.
      if (carriers.empty()) break;
      // An empty answer also comes when the carrier has left the store meanwhile; the kill then
      // answers false and the walk goes on.
      const auto killed = record_kill_and_uninit(world, inputs, current, killer, services);
      if (!killed) return std::unexpected(killed.error());
      continue;
    }
    const std::uint64_t p = *taken;
    // The passenger has already left the hold, so skipping it still makes progress and a circle of
    // carriers comes to an end.
    if (emptying.contains(p) || !world.substrate.store.contains(p)) continue;
    services.leave_team(world, inputs, p);
    DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
    // The passenger's link to its carrier, when it still names it.
    if (GameEntity* e = world.substrate.store.get_mut(p);
        e != nullptr && e->passenger_role.is_present() && e->passenger_role->transporter == current) {
      e->passenger_role.write().transporter.reset();
      e->names_unread = true;
    }
    // Leaving the team may have removed the passenger. It is pushed all the same, since both
    // unload_first and the kill accept an absent id.
    carriers.push_back(p);
    emptying.insert(p);
  }
  return {};
}

// The modules hear of the death first, then the kill is recorded, and only then is the object
// removed, so the first two steps still find the victim stored.
StepResult<bool> record_kill_and_uninit(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                        const std::optional<Killer>& killer, DroppedObjectsServices& services) {
  if (!world.substrate.store.contains(victim)) return false;
  auto& lift = services.lift(world);
  DROP_TRY(lift.module_fatal_without_damage(world, inputs, victim));
  DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  DROP_TRY(lift.record_kill(world, inputs, victim, killer));
  DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // The follow-ups may have removed the victim already; it is then not uninitialised a second time
  // and the answer is false.
  if (!world.substrate.store.contains(victim)) return false;
  const auto removed = services.uninit(world, inputs, victim);
  if (!removed) return std::unexpected(removed.error());
  DROP_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  return *removed;
}

#undef DROP_TRY

}  // namespace sim::world::dropped_objects
