#pragma once

// The entity's legacy bomb slot: older saves kept a bomb inside the object
// here; the running record holds nothing in it. While an older save is read
// each bomb found is set aside under its entity's id for the snapshot load
// to move into the bomb store. All state is per thread.

#include <cstdint>
#include <map>
#include <memory>

#include "sim/game_entity/manager_cache.h"
#include "sim/subsystem_records/bomb.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/previous_layout.h"

namespace sim::game_entity::legacy_bomb_wire {

struct AbsentSlot {
  friend bool operator==(AbsentSlot, AbsentSlot) = default;
};

using BombMap = std::map<std::uint64_t, bomb::Bomb>;

// No entity record being written or read.
inline constexpr std::uint64_t kNoEntity = ~std::uint64_t{0};

// The id of the entity record being written or read on this thread; set at
// its `stable_id` and kept until the next record sets it.
std::uint64_t& current();
// Bombs offered to the writers, by entity id.
BombMap& offered();
// Bombs read from older entity records, by entity id, waiting for the
// snapshot load.
BombMap& decoded();
// Empties the decoded bombs (at the start of a load or a migration).
void clear_decoded();
// Hands over and empties the decoded bombs.
BombMap take_decoded();

// The element is left out of the record: the historical-layout flag is
// clear.
inline bool absent() { return !util::save_codec::historical_layout(); }

// Sets a bomb read for the current record aside; one read while no record
// is current is dropped, one for an id already set aside replaces it.
void set_aside(std::unique_ptr<bomb::Bomb> bomb);

// The element `bomb` of an entity record for any visitor: writers find the
// offered bomb of the current record (none: a 0 tag, null), readers and the
// describer set aside what they produce. While absent nothing, or the empty
// marker for the describer.
template <class V>
void visit(V& v) {
  using util::save_codec::VisitKind;
  if (absent()) {
    if constexpr (V::kKind == VisitKind::Describe) {
      manager_cache::ManagerCache marker;
      v.field("bomb", marker);
    }
    return;
  }
  std::unique_ptr<bomb::Bomb> bomb;
  if constexpr (V::kKind == VisitKind::Read || V::kKind == VisitKind::JsonRead || V::kKind == VisitKind::Describe) {
    v.field("bomb", bomb);
    set_aside(std::move(bomb));
  } else {
    const auto found = offered().find(current());
    if (found != offered().end()) bomb = std::make_unique<bomb::Bomb>(found->second);
    v.field("bomb", bomb);
  }
}

}  // namespace sim::game_entity::legacy_bomb_wire
