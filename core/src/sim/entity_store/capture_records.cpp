/*
 * Answers questions about the entity store as JSON lists, ids or counts, without changing the
 * store. Most queries filter one sorted walk by owner, liveness, category or type name, and two
 * shared helpers do the counting and the pick by health. Type and owner names are looked up
 * through the interner passed in, so it has to be the one the store's ids came from. Only the
 * observer keeps anything between calls: the set of ids it saw first.
 */
#include "sim/entity_store/capture_records.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sim/game_entity/wire.h"
#include "util/panic.h"
#include "util/save_codec/json.h"

namespace sim::entity_store::capture {

namespace {

namespace save_codec = util::save_codec;

// The JSON form of a value whose conversion cannot fail, members sorted.
template <class T>
Record json_of(const T& value) {
  auto json = save_codec::to_json(value);
  // A failed conversion stops the program here, which lets the list builders that use only this
  // helper return a plain Record instead of a Result.
  if (!json) util::invariant_failed("a position, timer or target converts to JSON");
  return Record(*json);
}

// alive_count tests only the first half of this condition, so it also counts entities in limbo.
bool live(const GameEntity& e) { return e.is_alive() && !e.in_limbo(); }

bool named(const intern::StringInterner& interner, intern::InternedId id, std::string_view name) {
  return interner.name(id) == name;
}

std::string name_of(const intern::StringInterner& interner, intern::InternedId id) {
  return std::string(interner.name(id));
}

// Converts the whole entity, together with its hot row and owed visits, only to read one nested
// member from the dump; the other members come straight from the entity. An entity without a hot
// row is dumped with a default one. This conversion is the one step here whose failure is returned
// to the caller.
util::Result<Record> ai_record(const EntityStore& store, const intern::StringInterner& interner, const GameEntity& e,
                               std::span<const std::uint64_t> logic_order) {
  const std::uint64_t id = e.stable_id;
  const auto dump = util::with_context(save_codec::to_json(game_entity::wire::GameEntityWireRef::from_parts(
                                           e, store.hot_of(id).value_or(HotRow{}), store.owed_visits(id))),
                                       "convert entity {} to JSON", id);
  if (!dump) return std::unexpected(dump.error());
  // Stays null unless the dump has a "seldom" object that holds the member, so the record has the
  // key either way.
  Record pending = nullptr;
  if (const auto seldom = dump->find("seldom"); seldom != dump->end() && seldom->is_object()) {
    if (const auto found = seldom->find("mcv_deploy_pending"); found != seldom->end()) pending = Record(*found);
  }
  const auto& nav = e.navigation.nav_com;
  Record record;
  record["id"] = id;
  record["type"] = name_of(interner, e.type_ref);
  record["alive"] = e.is_alive();
  record["limbo"] = e.in_limbo();
  record["health"] = e.health.current;
  record["position"] = json_of(e.position);
  record["mission"] = e.mission.current;
  record["queued_mission"] = e.mission.queued;
  record["handler_state"] = e.mission.handler_state;
  record["dispatch_timer"] = json_of(e.mission.dispatch_timer);
  record["destination"] = nav ? json_of(*nav) : Record(nullptr);
  record["pending_deploy"] = std::move(pending);
  // A linear search per record, so the cost of the full list grows with the house's entities times
  // the length of the order.
  record["logic_registered"] = std::ranges::find(logic_order, id) != logic_order.end();
  return record;
}

template <class Admits>
std::size_t count(const EntityStore& store, Admits&& admits) {
  std::size_t n = 0;
  for (const GameEntity& e : store.values_sorted()) n += admits(e) ? 1 : 0;
  return n;
}

// The admitted entity of the greatest (health, id); a later one replaces the
// held one unless it is smaller.
template <class Admits>
std::optional<std::uint64_t> greatest_health(const EntityStore& store, intern::InternedId house, Admits&& admits) {
  std::optional<std::pair<std::int32_t, std::uint64_t>> best;
  for (const GameEntity& e : store.values_sorted()) {
    if (e.owner != house || !live(e) || !e.locomotor || !admits(e.category)) continue;
    const std::pair<std::int32_t, std::uint64_t> key{e.health.current, e.stable_id};
    // Pairs compare health first and id second: (120, 4) beats (80, 9), and (120, 11) then beats
    // (120, 4), so a tie in health goes to the higher id.
    if (!best || !(key < *best)) best = key;
  }
  if (!best) return std::nullopt;
  return best->second;
}

}  // namespace

util::Result<Record> ai_activity_entities(const EntityStore& store, const intern::StringInterner& interner,
                                          intern::InternedId house, std::span<const std::uint64_t> logic_order) {
  Record entities = Record::array();
  for (const GameEntity& e : store.values_sorted()) {
    if (e.owner != house) continue;
    auto record = ai_record(store, interner, e, logic_order);
    // The records built so far are dropped; the caller gets either the full list or the error.
    if (!record) return std::unexpected(std::move(record.error()));
    entities.push_back(std::move(*record));
  }
  return entities;
}

std::size_t ai_live_count(const EntityStore& store) {
  return count(store, [](const GameEntity& e) { return live(e) && e.category != EntityCategory::Structure; });
}

util::Result<std::optional<std::uint64_t>> AiObserver::observe(const EntityStore& store, intern::InternedId house) {
  // The limit counts live non-structures of every owner, not just this house; 1000 passes and 1001
  // fails. The test comes before the first set is taken, so a failing first call leaves initial_
  // empty and a later call can still take it.
  if (ai_live_count(store) > kUnitLimit) return util::fail("AI smoke exceeded its 1000-unit observation limit");
  // The call that takes the set finds nothing new, because the search below uses the same filter
  // on the same store. The set is never refreshed or tied to a house: a newcomer is returned again
  // on each call while it stays live and no lower new id appears, and one observer has to be kept
  // to one house. An entity in limbo at the first call counts as new once it leaves limbo.
  if (!initial_) {
    std::set<std::uint64_t> ids;
    for (const GameEntity& e : store.values_sorted()) {
      if (e.owner == house && live(e)) ids.insert(e.stable_id);
    }
    initial_ = std::move(ids);
  }
  for (const GameEntity& e : store.values_sorted()) {
    if (e.owner == house && live(e) && !initial_->contains(e.stable_id)) return e.stable_id;
  }
  return std::nullopt;
}

Record battle_opening_infantry(const EntityStore& store, const intern::StringInterner& interner) {
  Record list = Record::array();
  for (const GameEntity& e : store.values_sorted()) {
    // Liveness is not tested, which is why the record carries both alive and in_limbo for the
    // reader to tell the cases apart.
    if (!named(interner, e.type_ref, "E1")) continue;
    Record record;
    record["id"] = e.stable_id;
    record["owner"] = name_of(interner, e.owner);
    record["alive"] = e.is_alive();
    record["in_limbo"] = e.in_limbo();
    record["position"] = json_of(e.position);
    record["health"] = e.health.current;
    list.push_back(std::move(record));
  }
  return list;
}

Record battle_opening_buildings(const EntityStore& store, const intern::StringInterner& interner) {
  Record list = Record::array();
  for (const GameEntity& e : store.values_sorted()) {
    if (!live(e) || e.category != EntityCategory::Structure) continue;
    Record record;
    record["id"] = e.stable_id;
    record["owner"] = name_of(interner, e.owner);
    record["type"] = name_of(interner, e.type_ref);
    record["position"] = json_of(e.position);
    list.push_back(std::move(record));
  }
  return list;
}

Record live_mobile_objects(const EntityStore& store, const intern::StringInterner& interner) {
  Record list = Record::array();
  for (const GameEntity& e : store.values_sorted()) {
    if (e.category != EntityCategory::Unit && e.category != EntityCategory::Infantry) continue;
    Record record;
    record["id"] = e.stable_id;
    record["owner"] = name_of(interner, e.owner);
    record["position"] = json_of(e.position);
    record["alive"] = e.is_alive();
    list.push_back(std::move(record));
  }
  return list;
}

std::vector<std::uint64_t> observe_sale(const EntityStore& store, const intern::StringInterner& interner,
                                        intern::InternedId house) {
  std::vector<std::uint64_t> ids;
  for (const GameEntity& e : store.values_sorted()) {
    // Ids of dead or limbo entities are included as long as the store still holds them.
    if (e.owner == house && named(interner, e.type_ref, "E1")) ids.push_back(e.stable_id);
  }
  return ids;
}

std::size_t completed_live_count(const EntityStore& store, const intern::StringInterner& interner,
                                 std::string_view type_name) {
  return count(store, [&](const GameEntity& e) {
    return live(e) && !e.in_construction_bstate() && named(interner, e.type_ref, type_name);
  });
}

std::optional<std::uint64_t> live_type(const EntityStore& store, const intern::StringInterner& interner,
                                       intern::InternedId house, std::string_view type_name) {
  for (const GameEntity& e : store.values_sorted()) {
    // The walk ends at the first match, so with several matching entities the lowest id is
    // returned and the others are not looked at.
    if (e.owner == house && live(e) && named(interner, e.type_ref, type_name)) return e.stable_id;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> staging_centre(const EntityStore& store, const intern::StringInterner& interner,
                                            intern::InternedId house) {
  return live_type(store, interner, house, "GACNST");
}

std::optional<std::uint64_t> latency_view_unit(const EntityStore& store, intern::InternedId house) {
  return greatest_health(store, house, [](EntityCategory c) { return c == EntityCategory::Unit; });
}

std::optional<std::uint64_t> mouse_move_mobile(const EntityStore& store, intern::InternedId house) {
  return greatest_health(store, house,
                         [](EntityCategory c) { return c == EntityCategory::Unit || c == EntityCategory::Infantry; });
}

std::size_t alive_count(const EntityStore& store, intern::InternedId house) {
  return count(store, [&](const GameEntity& e) { return e.owner == house && e.is_alive(); });
}

bool opening_ready(const EntityStore& store) {
  const auto& flashing = store.columns().hot.flashing;
  // Only the existence of a match matters, so this walks the stored items directly instead of the
  // sorted view.
  for (const StoredItem item : store.stored()) {
    if (!item.entity.is_active()) continue;
    const EntitySlot slot = store.focused_slot(item.id);
    // The flashing column is indexed by slot, not by id, so the id is resolved first. A slot of
    // generation 0 is skipped before its index is used to read the column.
    if (slot.generation != 0 && flashing[slot.index].flashed()) return true;
  }
  return false;
}

}  // namespace sim::entity_store::capture
