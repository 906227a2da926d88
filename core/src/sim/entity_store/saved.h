#pragma once

// The store's saved form: a map from id to the entity record with its hot
// row, in ascending id order. Nothing else of the store is saved; a load
// rebuilds the registries and sets and starts with every touch log at "all".

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/wire.h"
#include "sim/intern/intern.h"
#include "util/save_codec/error.h"

namespace sim::entity_store::saved {

using Records = std::map<std::uint64_t, game_entity::wire::GameEntityWire>;
// The same bytes read as the pairs in their saved order.
using RecordList = std::vector<std::pair<std::uint64_t, game_entity::wire::GameEntityWire>>;

// Each stored entity's record view (owed visits added to its mission
// counter), in slot order.
std::vector<std::pair<std::uint64_t, game_entity::wire::GameEntityWireRef>> record_views(const EntityStore& store);

// The store's saved bytes.
std::expected<std::vector<std::uint8_t>, util::save_codec::Error> save(const EntityStore& store);

// The saved-id walk over every record in slot order.
snapshot::saved_ids::Result walk_saved_ids(const EntityStore& store, std::size_t name_count);

// A store from its saved bytes. Every interned id must have been issued by
// `interner`, every record must sit under its own id and no id may come twice, and its path words and
// track rows must be ones the movement code can index; otherwise the
// load fails and no store is made.
std::expected<EntityStore, util::save_codec::Error> load(std::span<const std::uint8_t> bytes,
                                                         const intern::StringInterner& interner);

// A store from read records, in ascending id order.
std::expected<EntityStore, util::save_codec::Error> from_records(Records records,
                                                                 const intern::StringInterner& interner);

}  // namespace sim::entity_store::saved
