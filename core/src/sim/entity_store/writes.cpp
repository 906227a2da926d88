// Store writes that need the record and its hot columns together.

#include "sim/entity_store/entity_store.h"
#include "sim/entity_store/write_witness.h"

#include <algorithm>
#include <variant>

#include "util/panic.h"

namespace sim::entity_store {

void EntityStore::capture_building_tint_sample(std::uint64_t id, std::uint32_t frame, bool airstrike_active) {
  const auto slot = find_index(id);
  if (!slot) return;
  GameEntity* entity = columns_.entities[*slot].get();
  if (!entity || entity->category != EntityCategory::Structure) return;
  const auto& tint = columns_.hot.airstrike_tint[*slot];
  const bool flashed = columns_.hot.flashing[*slot].flashed();
  // An unchanged sample is skipped only while neither airstrike nor invulnerability is involved,
  // now or in the old sample. Otherwise each call writes again, which also moves the stored frame
  // forward.
  if (!airstrike_active && !entity->invulnerability) {
    const auto& sample = entity->building_art->tint_sample;
    if (sample && !sample->airstrike_active && !sample->invulnerability && sample->flashed == flashed &&
        sample->airstrike == tint) {
      return;
    }
  }
  wake_step(*slot);
  entity->building_art.write().tint_sample = building_art::BuildingTintSample{
      .frame = frame,
      .flashed = flashed,
      .invulnerability = entity->invulnerability,
      .airstrike = tint,
      .airstrike_active = airstrike_active,
  };
}

void EntityStore::flash_base(std::uint64_t id, std::int32_t value) {
  const auto slot = find_index(id);
  if (!slot) return;
  const GameEntity* entity = columns_.entities[*slot].get();
  if (!entity) return;
  // A disguised object keeps its present flash count. For the others the new value replaces the
  // count instead of adding to it.
  if (const auto& disguise = entity->seldom->disguise; disguise && disguise->is_disguised()) return;
  wake_step(*slot);
  columns_.hot.flashing[*slot] = Flashing{value};
}

}  // namespace sim::entity_store

namespace sim::entity_store {
namespace {

// The id is compared as a filled optional, so an empty contact slot never matches, not even for id
// 0.
bool names(const GameEntity& entity, std::uint64_t id) {
  const auto& slots = entity.seldom->radio_contacts->slots;
  return std::find(slots.begin(), slots.end(), std::optional{id}) != slots.end();
}

}  // namespace

void EntityStore::begin_building_body(std::uint64_t id, std::uint8_t state, std::uint32_t frame) {
  const auto found = get_mut_with_stage(id);
  if (!found) return;
  found->first->begin_building_body(*found->second, state, static_cast<std::int32_t>(frame));
}

void EntityStore::initialize_building_idle_body(std::uint64_t id, std::uint32_t frame) {
  const auto found = get_mut_with_stage(id);
  if (!found) return;
  auto& part = found->first->building.write();
  // Only a record with a building body can be reset to idle, so calling this for another kind of
  // object is a broken precondition, not a silent skip.
  if (!part.building_body) util::invariant_failed("building body requires Structure");
  part.building_body->state = 1;
  part.building_body->queued = -1;
  StageClass& stage = *found->second;
  stage.timer = timer::CdTimer::started(static_cast<std::int32_t>(frame), 0);
  stage.value_ = 0;
  stage.rate_ = 0;
}

// Applies a turn planned earlier. An empty plan returns before the touch log and the wake, so it
// leaves no trace of a write.
void EntityStore::apply_pure_infantry_turn_at_slot(EntitySlot handle, std::uint64_t id,
                                                   const PlannedInfantryTurn& turn) {
  if (!turn.leaf && !turn.fear_tick && !turn.clear_firing && !turn.face) return;
  std::optional<std::size_t> slot;
  // A handle that is still current gives the slot directly; a stale one falls back to a lookup by
  // id, because the entity may sit elsewhere or be gone.
  if (current(handle)) {
    slot = handle.index;
  } else {
    slot = find_index(id);
  }
  if (!slot) return;
  touch_logs_[0].note_at(id, *slot, mobile_at(*slot), len());
  wake_step(*slot);
  GameEntity* entity = columns_.entities[*slot].get();
  if (!entity) return;
  if (turn.fear_tick && entity->infantry && entity->infantry->fear_level > 0) --entity->infantry->fear_level;
  if (turn.clear_firing) {
    // The branch is chosen at compile time for each leaf type: leaves with the latch clear it, and
    // a leaf without one stops with an invariant failure.
    std::visit(
        [](auto& leaf) {
          if constexpr (requires { leaf.firing_sequence_latch; }) {
            leaf.firing_sequence_latch = 0;
          } else {
            util::invariant_failed("Foot firing writer used for a Building");
          }
        },
        entity->mission_leaf);
  }
  if (turn.face) {
    auto& facing = entity->body_facing;
    // Widens the planned facing to the 16-bit scale of body_facing: 64 becomes 16384.
    const auto target = static_cast<std::uint16_t>(turn.facing * 256u);
    // If the body already points at the target on this frame, current and prev stay as they are.
    // Either way the start frame moves to now with a duration of 0.
    if (game_entity::facing_at(facing, static_cast<std::int32_t>(turn.frame)) != target) {
      facing.current = target;
      facing.prev = target;
    }
    facing.start_frame = turn.frame;
    facing.duration_frames = 0;
  }
  if (turn.leaf) {
    auto& leaf = entity->infantry_mission_leaf_mut();
    // A `doing` outside -1 to 42 is ignored, yet the stage below still restarts with the planned
    // rate.
    if (turn.leaf->doing >= -1 && turn.leaf->doing <= 42) leaf.doing = turn.leaf->doing;
    columns_.hot.stage[*slot].restart(0, static_cast<std::int32_t>(turn.frame), turn.leaf->stage_rate);
  }
}

// Walks every slot, since any entity may name the id in its contacts or tether. Each holder is
// noted before it changes, and the entity with the id itself also loses all its own contacts and
// its tether.
void EntityStore::clear_radio_contacts_for(std::uint64_t id) {
  wake_all();
  touch_logs_.note(id, len());
  write_witness::note(id);
  for (std::size_t slot = 0; slot < columns_.slot_count(); ++slot) {
    GameEntity* entity = columns_.entities[slot].get();
    if (!entity) continue;
    auto& tether = entity->seldom->tether.partner;
    const bool named = names(*entity, id);
    if (named || tether == id) touch_logs_.note(entity->stable_id, len());
    // Clearing a list that does not name the id would only materialise it.
    if (named) entity->clear_live_contact_with(id);
    if (tether == id) tether.reset();
    if (entity->stable_id == id) {
      for (auto& contact : entity->seldom->radio_contacts.write().slots) contact.reset();
      tether.reset();
    }
  }
}

}  // namespace sim::entity_store
