#include "sim/snapshot/simulation_saved.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <variant>

#include "rules/ruleset/rule_set.h"
#include "sim/command/command.h"
#include "sim/game_entity/attach_effect_receiver.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/intern/rule_set_types.h"
#include "sim/locomotion/fly_height.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/match/world_attach_effects.h"
#include "sim/movement/path_batch.h"
#include "sim/production/factory_restore.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/panic.h"
#include "util/record_fields.h"
#include "util/save_codec/layout.h"

namespace sim::snapshot::simulation_saved {
namespace {

using world::Simulation;

constexpr std::uint64_t kF64Exponent = 0x7FF0000000000000ull;

namespace rf = util::record_fields;

// A world field saved as held, and the saved record's field of its saved
// name: `found` counts the record's fields of that name, and `op` is handed
// the pair once the types agree. The substrate's record is searched too.
template <class T, class Op>
struct RecordFieldNamed {
  static constexpr util::save_codec::VisitKind kKind = util::save_codec::VisitKind::Inspect;
  std::string_view name;
  T& world_field;
  Op& op;
  int found = 0;
  template <class U, class... Options>
  void field(std::string_view field_name, U& record_field, const Options&...) {
    if constexpr (std::is_same_v<U, SavedSubstrate>) {
      record_field.fields(*this);
    } else if (field_name == name) {
      ++found;
      if constexpr (std::is_same_v<std::remove_const_t<T>, U>) {
        op(world_field, record_field);
      } else {
        util::invariant_failed("a world field saved as held has the type of the saved record's field of its name");
      }
    }
  }
};

// Walks the world's field list (`Object` is the world or one of its parts)
// and hands each field saved as held, with its record field, to `op`.
template <class Object, class Op>
struct SavedAsHeld {
  Object& object;
  SimulationSaved& record;
  Op& op;
  template <class A, class... Tags>
  void field(std::string_view name, const A& access, const Tags&... tags) {
    auto& field = rf::at(object, access);
    using Field = std::remove_reference_t<decltype(field)>;
    if constexpr (rf::kHas<rf::Parts, Tags...>) {
      SavedAsHeld<Field, Op> parts{field, record, op};
      std::remove_const_t<Field>::fields(parts);
    } else if constexpr (rf::kSavedAsHeld<Tags...>) {
      RecordFieldNamed<Field, Op> named{rf::saved_name(name, tags...), field, op};
      record.fields(named);
      if (named.found != 1) util::invariant_failed("a world field saved as held names one field of the saved record");
    }
  }
};

template <class World, class Op>
void each_saved_as_held(World& world, SimulationSaved& record, Op op) {
  SavedAsHeld<World, Op> visitor{world, record, op};
  Simulation::fields(visitor);
}

// The world's saved fields, copied or (Move) moved out of it: those held as
// they are through the world's field list, the others converted here.
template <bool Move, class World>
SimulationSaved gather(World& world) {
  static_assert(!Move || !std::is_const_v<World>, "only a world for writing is moved out of");
  SimulationSaved r;
  each_saved_as_held(world, r, [](auto& world_field, auto& record_field) {
    if constexpr (Move) {
      record_field = std::move(world_field);
    } else {
      record_field = world_field;
    }
  });
  SavedSubstrate& s = r.substrate;
  s.logic = world.logic.ids();
  if constexpr (Move) {
    s.entities = std::move(world.substrate.store);
    r.path_batch = std::move(world.path_batch.slot());
  } else {
    s.entities = world.substrate.store.clone();
    r.path_batch = world.path_batch.slot();
  }
  r.map = world::world_map::capture(world);
  // The world stages its local commands as their encoded envelopes; the
  // saved stage holds them decoded (unsaved_store refuses one that does not
  // decode).
  for (const auto& staged : world.local_commands) {
    if (auto envelope = command::decode(staged.bytes)) {
      r.local_commands.try_push_bounded(command_queue::SemanticCommand{std::move(*envelope), false},
                                        command_queue::kLocalStageCapacity);
    }
  }
  return r;
}

// The store of read entity records, each under its own id, none twice.
util::Result<entity_store::EntityStore> read_store(entity_store::saved::RecordList list,
                                                   const intern::StringInterner& interner) {
  entity_store::saved::Records records;
  for (auto& [id, record] : list) {
    if (!records.emplace(id, std::move(record)).second) {
      return std::unexpected(util::Error(fmt::format("the saved entity map holds a second record for id {}", id)));
    }
  }
  auto store = entity_store::saved::from_records(std::move(records), interner);
  if (!store) return std::unexpected(util::Error(store.error().message()));
  return std::move(*store);
}

}  // namespace

std::optional<std::string> unsaved_store(const Simulation& world) {
  if (!world.bombs.empty()) return "the world holds planted bombs, which its saved form cannot keep yet";
  if (!world.substrate.pending_delete.empty()) {
    return "the world holds queued deletions, which its saved form cannot keep yet";
  }
  if (world.frame_continuation) return "the world holds a frame continuation, which its saved form cannot keep yet";
  std::uint64_t slots = 0;
  for (const auto& staged : world.local_commands) {
    auto envelope = command::decode(staged.bytes);
    if (!envelope) return "the world holds a staged local command that does not decode: " + envelope.error().message();
    if (command_queue::kind_consumes_slot(command::kind_index(envelope->payload))) ++slots;
  }
  if (slots > command_queue::kLocalStageCapacity) return "the world holds more staged local commands than it can save";
  return std::nullopt;
}

SimulationSaved capture(const Simulation& world) { return gather<false>(world); }

namespace {

// The names of the saved record's fields, its substrate's among them.
struct RecordFieldNames {
  static constexpr util::save_codec::VisitKind kKind = util::save_codec::VisitKind::Inspect;
  std::vector<std::string> names;
  template <class U, class... Options>
  void field(std::string_view name, U& record_field, const Options&...) {
    names.emplace_back(name);
    if constexpr (std::is_same_v<U, SavedSubstrate>) record_field.fields(*this);
  }
};

// The saved names of the fields of a world list saved as held.
struct HeldNames {
  std::vector<std::string>& names;
  template <class A, class... Tags>
  void field(std::string_view name, const A&, const Tags&... tags) {
    if constexpr (rf::kSavedAsHeld<Tags...>) names.emplace_back(rf::saved_name(name, tags...));
  }
};

}  // namespace

std::vector<std::string> unfilled_record_fields() {
  SimulationSaved record;
  RecordFieldNames all;
  record.fields(all);
  // Each world field saved as held names exactly one record field (this
  // walk stops the program otherwise); the saved form fills the rest itself.
  Simulation world;
  each_saved_as_held(world, record, [](auto&, auto&) {});
  std::vector<std::string> filled = {"substrate", "entities", "logic", "path_batch", "map", "local_commands"};
  HeldNames names{filled};
  Simulation::fields(names);
  world::substrate::ObjectSubstrate::fields(names);
  world::map_stores::MapStores::fields(names);
  std::vector<std::string> unfilled;
  for (auto& name : all.names) {
    if (std::find(filled.begin(), filled.end(), name) == filled.end()) unfilled.push_back(std::move(name));
  }
  return unfilled;
}

util::Result<> put(Simulation& world, SimulationSaved record) {
  SavedSubstrate& s = record.substrate;
  if (!s.read_entities.empty()) {
    auto store = read_store(std::move(s.read_entities), record.interner);
    if (!store) return std::unexpected(std::move(store.error()));
    s.entities = std::move(*store);
  }
  world::logic_list::LogicList logic;
  for (const std::uint64_t id : s.logic) {
    if (!logic.join(id)) {
      return std::unexpected(util::Error(fmt::format("the saved logic list holds id {} twice", id)));
    }
  }
  std::vector<world::EncodedCommand> local;
  for (const auto& entry : record.local_commands.entries()) {
    const auto* semantic = std::get_if<command_queue::SemanticCommand>(&entry);
    if (semantic == nullptr) {
      return std::unexpected(util::Error("a saved local command holds a native record, which the stage cannot take"));
    }
    local.push_back({command::encode(semantic->envelope)});
  }
  if (auto history = record.super_weapons.validate_onyx_launch_history(); !history) return history;
  if (auto restored = world::world_map::restore(world, std::move(record.map)); !restored) return restored;

  each_saved_as_held(world, record,
                     [](auto& world_field, auto& record_field) { world_field = std::move(record_field); });
  world.logic = std::move(logic);
  // Logic membership is not saved with the animations and particle systems.
  for (const std::uint64_t id : world.logic.ids()) {
    auto& anims = world.substrate.anims;
    if (anims.contains(id) && !anim_class::object::is_presentation_id(id)) anims.get_mut(id)->in_logic_vector = true;
    if (auto* system = world.substrate.particle_systems.get_mut(id)) system->in_logic_vector = true;
  }
  world.substrate.store = std::move(s.entities);
  world.path_batch.slot() = std::move(record.path_batch);
  world.local_commands = std::move(local);
  return {};
}

util::Result<> adopt(Simulation& live, Simulation&& loaded, const rules::ruleset::RuleSet& rules) {
  if (rules.onyx_form()) {
    // Attached statistics must follow from their effects under these rules.
    const match::world_attach_effects::WorldAttachEffectSettings settings(loaded, rules);
    const auto& pending = loaded.substrate.pending_delete;
    const auto deletion_pending = [&pending](std::uint64_t id) {
      return pending.holds({world::lifecycle::DeferredDeleteKind::Object, id});
    };
    if (auto bad = game_entity::attach_effect::validate_attached_stats_after_restore(loaded.substrate.store,
                                                                                     deletion_pending, settings)) {
      return std::unexpected(util::Error(fmt::format("saved object {}: {}", bad->first, bad->second)));
    }
  }
  // Saved reals read back bit for bit; the Fly step takes finite speeds only.
  for (const auto& entity : loaded.substrate.store.values()) {
    if (!entity.locomotor) continue;
    const auto* fly = entity.locomotor->runtime_payload.get_if<locomotion::fly_height::FlyRuntime>();
    if (fly == nullptr) continue;
    for (const auto speed : {fly->current_speed_bits, fly->target_speed_bits}) {
      if ((speed.bits() & kF64Exponent) == kF64Exponent) {
        return std::unexpected(
            util::Error(fmt::format("saved object {}: a Fly speed is not finite", entity.stable_id)));
      }
    }
  }
  // A hold lists a size for each passenger, and a harvester holds no more
  // bales than its hold size.
  for (const auto& entity : loaded.substrate.store.values()) {
    const auto* hold = std::get_if<passenger::Transport>(&entity.passenger_role->role);
    if (hold != nullptr && hold->cargo.passengers.size() != hold->cargo.passenger_sizes.size()) {
      return std::unexpected(
          util::Error(fmt::format("saved object {}: {} passengers with {} passenger sizes", entity.stable_id,
                                  hold->cargo.passengers.size(), hold->cargo.passenger_sizes.size())));
    }
    if (entity.miner && entity.miner->cargo.size() > entity.miner->capacity_bales) {
      return std::unexpected(util::Error(fmt::format("saved object {}: {} bales in a hold of {}", entity.stable_id,
                                                     entity.miner->cargo.size(), entity.miner->capacity_bales)));
    }
  }
  // The production lines must agree with the objects and rules they name.
  if (auto lines = production::factory_restore::validate_restored_factory_state(
          loaded.substrate.store, loaded.interner, loaded.map_stores->production.factories, rules);
      !lines) {
    return std::unexpected(util::Error(production::factory_restore::describe(lines.error(), loaded.interner)));
  }
  // A damage fire names a logic animation of the save; the animation's link
  // back to its fire is rebuilt from it.
  std::vector<std::pair<std::uint64_t, anim_class::object::BuildingLink>> fire_links;
  for (const auto& entity : loaded.substrate.store.values()) {
    const auto& fires = entity.damage_fires.get();
    for (std::size_t i = 0; i < fires.anim_ids.size(); ++i) {
      const std::optional<std::uint64_t> anim = fires.anim_ids[i];
      if (!anim) continue;
      if (anim_class::object::is_presentation_id(*anim) || !loaded.substrate.anims.contains(*anim)) {
        return std::unexpected(
            util::Error(fmt::format("saved object {}: damage fire {} names animation {}, which the save does not hold",
                                    entity.stable_id, i, *anim)));
      }
      fire_links.push_back({*anim, {entity.stable_id, static_cast<std::uint8_t>(i)}});
    }
  }
  for (const auto& [anim, link] : fire_links) loaded.substrate.anims.get_mut(anim)->damage_fire_slot = link;
  SimulationSaved record = gather<true>(loaded);
  auto& zone_grid = record.map.zone_grid;
  if (zone_grid && zone_grid->native_load_pending()) {
    const auto* terrain = live.resolved_terrain_grid();
    if (terrain == nullptr)
      return std::unexpected(util::Error("the world has no map to finish the saved zone grid on"));
    if (auto finished = zone_grid->finish_native_load(*terrain, {}, record.playfield_bounds); !finished) {
      return std::unexpected(std::move(finished.error()).context("cannot finish the saved zone grid"));
    }
  }
  if (auto fault = vision::radiation::validate_site_order(record.radiation)) {
    return std::unexpected(util::Error(std::move(*fault)));
  }
  if (auto put_in = put(live, std::move(record)); !put_in) return put_in;
  live.interner.bind_types(intern::rule_set_types::RuleSetTypes(rules));
  live.map_stores->radiation.adopt_stock_fields_for_helios(rules, live.resolved_terrain_grid());
  return {};
}

}  // namespace sim::snapshot::simulation_saved

util::Result<> util::save_codec::ProxyForm<sim::world::Simulation>::from_proxy(sim::world::Simulation& world,
                                                                               Proxy&& saved) {
  // The describer reads placeholders: nothing to check or keep.
  if (util::save_codec::layout::describing()) return {};
  return sim::snapshot::simulation_saved::put(world, std::move(saved));
}
