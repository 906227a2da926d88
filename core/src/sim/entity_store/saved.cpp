// The store's saved form and its clone.

#include "sim/entity_store/saved.h"

#include "sim/game_entity/motion/saved_motion.h"
#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/entry_points.h"

namespace sim::entity_store::saved {
namespace {

// The spots of a cell an infantry may hold: the centre and four quarters.
constexpr std::uint8_t kCellSpots = 5;

// An entity read from a layout without `being_warped_out`: a temporal head
// holds it, else the extension's chronoshift flag.
void derive_being_warped_out(GameEntity& e) {
  if (e.being_warped_out) return;
  e.being_warped_out = e.temporal->head.has_value() || e.seldom->onyx->onyx_chronoshifting;
}

}  // namespace

std::vector<std::pair<std::uint64_t, game_entity::wire::GameEntityWireRef>> record_views(const EntityStore& store) {
  std::vector<std::pair<std::uint64_t, game_entity::wire::GameEntityWireRef>> views;
  const Columns& c = store.columns();
  views.reserve(c.stored_count());
  for (std::size_t slot = 0; slot < c.slot_count(); ++slot) {
    if (!c.entities[slot]) continue;
    views.emplace_back(c.ids[slot], game_entity::wire::GameEntityWireRef::from_parts(*c.entities[slot], c.hot.row(slot),
                                                                                     c.sleep_cells[slot].owed_visits));
  }
  return views;
}

std::expected<std::vector<std::uint8_t>, util::save_codec::Error> save(const EntityStore& store) {
  const auto views = record_views(store);
  std::map<std::uint64_t, game_entity::wire::GameEntityWireRef> map(views.begin(), views.end());
  return util::save_codec::serialize(map);
}

snapshot::saved_ids::Result walk_saved_ids(const EntityStore& store, std::size_t name_count) {
  for (const auto& [id, view] : record_views(store)) {
    if (auto r = game_entity::wire::walk_saved_ids(view, name_count); !r) return r;
  }
  return {};
}

std::expected<EntityStore, util::save_codec::Error> load(std::span<const std::uint8_t> bytes,
                                                         const intern::StringInterner& interner) {
  // Read as the pairs they are written as, so that a second record for one
  // id is seen and refused rather than replacing the first.
  auto read = util::save_codec::deserialize<RecordList>(bytes);
  if (!read) return std::unexpected(std::move(read.error()));
  Records records;
  for (auto& [id, record] : read->value) {
    if (!records.emplace(id, std::move(record)).second) {
      return std::unexpected(util::save_codec::Error::custom("entity map holds a second record for id {}", id));
    }
  }
  return from_records(std::move(records), interner);
}

std::expected<EntityStore, util::save_codec::Error> from_records(Records records,
                                                                 const intern::StringInterner& interner) {
  for (const auto& [id, record] : records) {
    if (record.entity.stable_id != id) {
      return std::unexpected(
          util::save_codec::Error::custom("entity record under id {} holds id {}", id, record.entity.stable_id));
    }
    if (auto checked = game_entity::wire::walk_saved_ids(record, interner.size()); !checked) {
      return std::unexpected(util::save_codec::Error::custom("entity record {}: {}", id, checked.error().message()));
    }
    // The movement code indexes its tables with the path words and track rows.
    if (auto checked =
            movement::saved_motion::check_loaded_motion(record.entity.navigation.path_replay, record.entity.locomotor);
        !checked) {
      return std::unexpected(util::save_codec::Error::custom("entity record {}: {}", id, checked.error().message()));
    }
    // The occupancy and the offsets tables index the spot, held or not.
    if (const std::uint8_t spot = record.entity.seldom->sub_cell.spot; spot >= kCellSpots) {
      return std::unexpected(util::save_codec::Error::custom(
          "entity record {}: sub-cell spot {} is none of a cell's {} spots", id, spot, kCellSpots));
    }
  }
  EntityStore store;
  for (auto& [id, record] : records) {
    auto [entity, hot] = std::move(record).into_parts();
    derive_being_warped_out(entity);
    store.insert_with_hot(std::move(entity), hot);
  }
  return store;
}

}  // namespace sim::entity_store::saved

namespace sim::entity_store {

EntityStore EntityStore::clone() const {
  EntityStore copy;
  Columns& c = copy.columns_;
  const Columns& s = columns_;
  c.ids = s.ids;
  c.generations = s.generations;
  c.entities.reserve(s.entities.size());
  for (const auto& entity : s.entities) {
    c.entities.push_back(entity ? std::make_unique<GameEntity>(entity->clone()) : nullptr);
  }
  c.slot_map = s.slot_map;
  c.owners = s.owners;
  c.categories = s.categories;
  c.animated = s.animated;
  c.sleep_cells = s.sleep_cells;
  c.hot = s.hot;
  c.class_registry = s.class_registry;
  c.infantry_ids = s.infantry_ids;
  c.mobile_ids = s.mobile_ids;
  c.all_ids = s.all_ids;
  c.structure_ids = s.structure_ids;
  c.airborne = s.airborne;
  c.anim_holders = s.anim_holders;
  c.animated_count = s.animated_count;
  c.next_generation = s.next_generation;
  copy.focus_id_ = focus_id_;
  copy.focus_slot_ = focus_slot_;
  return copy;
}

}  // namespace sim::entity_store
