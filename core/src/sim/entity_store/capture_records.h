#pragma once

// What the capture harness reads of a running match: its entity records and
// the picks and counts its steps act on. Every query walks the store in
// ascending id order, so lists are ascending and a pick of a first entity
// takes the lowest matching id. Records are JSON objects with their members
// sorted by name. Rule answers (a type that deploys into a building, a
// construction yard) come in as callables of the type id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"
#include "util/error.h"

namespace sim::entity_store::capture {

using Record = nlohmann::json;

// The AI activity records of every entity the house owns, whatever its
// state; "logic_registered" tells whether the id is in `logic_order`. The
// first entity dump that fails ends the list with its error.
util::Result<Record> ai_activity_entities(const EntityStore& store, const intern::StringInterner& interner,
                                          intern::InternedId house, std::span<const std::uint64_t> logic_order);

// Alive, not in limbo and not a Structure, of any owner.
std::size_t ai_live_count(const EntityStore& store);

// The AI observer: the house's live ids at its first observation, then the
// first live entity of the house outside them.
class AiObserver {
 public:
  static constexpr std::size_t kUnitLimit = 1000;

  // Fails with "AI smoke exceeded its 1000-unit observation limit" when the
  // live count exceeds the limit.
  util::Result<std::optional<std::uint64_t>> observe(const EntityStore& store, intern::InternedId house);

  const std::optional<std::set<std::uint64_t>>& initial() const { return initial_; }

 private:
  std::optional<std::set<std::uint64_t>> initial_;
};

// The records of every entity named "E1", any owner, dead ones included.
Record battle_opening_infantry(const EntityStore& store, const intern::StringInterner& interner);
// The records of every Structure alive and not in limbo, any owner.
Record battle_opening_buildings(const EntityStore& store, const intern::StringInterner& interner);
// The records of every Unit and Infantry, any owner, alive or not.
Record live_mobile_objects(const EntityStore& store, const intern::StringInterner& interner);

// The ids of the house's entities named "E1".
std::vector<std::uint64_t> observe_sale(const EntityStore& store, const intern::StringInterner& interner,
                                        intern::InternedId house);
// Entities of any owner, alive, not in limbo and not under construction,
// whose type name is `type_name`.
std::size_t completed_live_count(const EntityStore& store, const intern::StringInterner& interner,
                                 std::string_view type_name);
// The house's first entity, alive and not in limbo, named `type_name`.
std::optional<std::uint64_t> live_type(const EntityStore& store, const intern::StringInterner& interner,
                                       intern::InternedId house, std::string_view type_name);
// live_type for "GACNST".
std::optional<std::uint64_t> staging_centre(const EntityStore& store, const intern::StringInterner& interner,
                                            intern::InternedId house);
// The house's Unit, alive, not in limbo and with a locomotor state, of the
// greatest (health, id).
std::optional<std::uint64_t> latency_view_unit(const EntityStore& store, intern::InternedId house);
// The same among the house's Units and Infantry.
std::optional<std::uint64_t> mouse_move_mobile(const EntityStore& store, intern::InternedId house);
// The house's alive entities.
std::size_t alive_count(const EntityStore& store, intern::InternedId house);
// Whether an active entity's flashing entry is flashed.
bool opening_ready(const EntityStore& store);

// The first entity whose owner's name is `local_owner` (byte for byte) and
// whose type `matches`; none without a local owner name.
template <class Matches>
std::optional<std::uint64_t> local_entity(const EntityStore& store, const intern::StringInterner& interner,
                                          std::optional<std::string_view> local_owner, Matches&& matches) {
  if (!local_owner) return std::nullopt;
  for (const GameEntity& e : store.values_sorted()) {
    if (interner.name(e.owner) == *local_owner && matches(e.type_ref)) return e.stable_id;
  }
  return std::nullopt;
}

}  // namespace sim::entity_store::capture
