/*
 * Starts the sinking of an entity and handles the sounds of its start and end. The two begin
 * functions set flags in the entity's sinking record and queue a stun; sinking_edge_sounds
 * compares the active flag with the last state it saw, so a sound belongs to a change and not to
 * each call. In that shared record, ice marks a sinking that stays silent here, and
 * sound_edge_seen is written only after the sounds are handled.
 */
#include "sim/game_entity/sinking.h"

#include "rules/sound_ini.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::world::sinking {

namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;

constexpr std::int32_t kLevelLeptons = 104;

// Its lepton x and y, its exact height or else its level in leptons.
WorldCoord sound_place(const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  // An exact height wins over the level. The level is read as signed 8-bit: 2 gives 208 leptons,
  // while 255 counts as -1 and gives -104.
  return WorldCoord{xy.x, xy.y,
                    e.position.exact_z_leptons.value_or(static_cast<std::int8_t>(e.position.z) * kLevelLeptons)};
}

// The type's sound lists, which run parallel to the rules' object types.
const rules::type_sound_references::ObjectTypeSounds* type_sounds(const Simulation& world,
                                                                  const rules::ruleset::RuleSet& rules,
                                                                  const GameEntity& e) {
  if (!world.interner.issued(e.type_ref)) return nullptr;
  const auto category =
      rules::object_type::from_entity_category(static_cast<rules::object_type::EntityCategory>(e.category));
  const auto handle =
      rules.type_handle_in_category(static_cast<std::uint32_t>(category), world.interner.name(e.type_ref));
  if (!handle || handle->index >= rules.object_type_sounds.size()) return nullptr;
  return &rules.object_type_sounds[handle->index];
}

}  // namespace

void begin_ice_sinking(Simulation& world, std::uint64_t id, SinkingServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  e->sinking.active = true;
  e->sinking.ice = true;
  services.queue_stun(world, id);
}

void begin_living_ship_sinking(Simulation& world, const FrameInputs& inputs, std::uint64_t id, bool announce,
                               SinkingServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  e->sinking.active = true;
  // The type is looked up only for an announced sinking, so null covers both an unannounced one
  // and a type that isn't found: the ship then sinks without a unit-lost event.
  const auto* type = announce ? world_reads::object_type_of(world, inputs.rules, *e) : nullptr;
  if (type != nullptr && e->category != EntityCategory::Structure && !type->building_services.spawned) {
    const Cell cell{static_cast<std::int16_t>(e->position.rx), static_cast<std::int16_t>(e->position.ry)};
    // Without reads_onyx_way the event goes out unnamed and skips the score and insignificance
    // tests; with it, either flag suppresses the event, and a type without its own name uses the
    // default.
    if (!inputs.rules.reads_onyx_way) {
      services.dispatch_unit_lost_events(world, std::nullopt, e->owner, e->type_ref, cell);
    } else if (!type->ownership.dont_score && !type->building_services.insignificant) {
      const auto& named = type->techno_combat().residual.unit_lost_eva;
      services.dispatch_unit_lost_events(world, named ? *named : std::string(kDefaultUnitLostEva), e->owner,
                                         e->type_ref, cell);
    }
  }
  if (world.substrate.store.contains(id)) services.queue_stun(world, id);
}

void sinking_edge_sounds(Simulation& world, const FrameInputs& inputs, std::uint64_t id, SinkingServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->sinking.active == e->sinking.sound_edge_seen) return;
  if (!e->sinking.ice) {
    if (e->sinking.active) {
      const auto* sounds = type_sounds(world, inputs.rules, *e);
      if (sounds != nullptr && sounds->voice_sinking) {
        frame_effects::SimSoundEvent event;
        event.sound = rules::sound_ini::SoundReference::by_name(*sounds->voice_sinking);
        event.cell_x = static_cast<std::int16_t>(e->position.rx);
        event.cell_y = static_cast<std::int16_t>(e->position.ry);
        event.offset_x = e->position.sub_x.whole();
        event.offset_y = e->position.sub_y.whole();
        event.height = sound_place(*e).z;
        world.sound_events.emit(std::move(event));
      }
      // The type's own sound comes before the general one, which also serves types without a sound
      // entry; the voice above has no such fallback.
      const auto& sound =
          sounds != nullptr && sounds->sinking_sound ? sounds->sinking_sound : inputs.rules.general.sinking_sound;
      if (sound) {
        services.emit_tied_sound(world, id, rules::sound_ini::SoundReference::by_name(*sound), sound_place(*e));
      }
    } else if (world.substrate.store.move_sound(id) != std::optional<bool>(true)) {
      // An empty answer from move_sound ends the tied sound too; only a plain true keeps it.
      services.end_tied_sound(world, id);
    }
  }
  // Fetched anew because the services may have changed the store. Ice sinkers reach this as well,
  // so their edge is marked as seen without a sound.
  if (GameEntity* w = world.substrate.store.get_mut(id)) w->sinking.sound_edge_seen = w->sinking.active;
}

}  // namespace sim::world::sinking
