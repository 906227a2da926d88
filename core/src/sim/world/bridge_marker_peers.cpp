/*
 * Builds a record of one stored object for the marker search from the entity store, the rules and
 * the interner. An id that is not stored gives no record at all, while a missing at-coordinate or
 * an unknown type only leaves that part at its fallback.
 */
#include "sim/world/bridge_marker_peers.h"

#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"
#include "sim/movement/at_coord.h"

namespace sim::world::bridge_marker_peers {

using movement::path_markers::BridgeMarkerPeer;
using movement::path_markers::kMostPeerSteps;
using movement::path_markers::PeerAtCoord;

std::optional<BridgeMarkerPeer> bridge_marker_peer(const entity_store::EntityStore& store,
                                                   const rules::ruleset::RuleSet& rules,
                                                   const intern::StringInterner& interner, std::uint64_t id) {
  const game_entity::GameEntity* e = store.get(id);
  if (e == nullptr) return std::nullopt;
  BridgeMarkerPeer peer;
  if (const auto at = movement::at_coord::AtCoordQuery::from_entity(*e)) {
    peer.at_coord = PeerAtCoord{.track_point_valid = at->track_point_valid,
                                .track_x = at->track_x,
                                .track_y = at->track_y,
                                .z = at->z,
                                .head_x = at->head_x,
                                .head_y = at->head_y,
                                .head_z = at->head_z,
                                .drive_track = at->track_mover};
  }
  const components::FootPathQueue& queue = e->navigation.path_replay;
  // The limit counts gathered steps, not queue positions. With the cursor at 2 and directions 0,
  // 1, 4, 5, end, the record gets 4 and 5; a cursor at or past the end gathers none.
  for (std::size_t i = queue.cursor; i < queue.directions.size() && peer.pending.size() < kMostPeerSteps; ++i) {
    if (queue.directions[i] == components::FootPathQueue::kEnd) break;
    peer.pending.push_back(queue.directions[i]);
  }
  peer.type_index = kUnknownType;
  // The interner is asked for a name only once it confirms that it issued the id.
  if (interner.issued(e->type_ref)) {
    if (const auto handle = rules.type_handle(interner.name(e->type_ref));
        handle && handle->index < rules.objects.size()) {
      peer.type_index = handle->index;
      peer.speed = rules.objects[handle->index].movement.speed;
    }
  }
  if (queue.reference_cell) {
    peer.path_start_x = static_cast<std::uint16_t>(queue.reference_cell->first);
    peer.path_start_y = static_cast<std::uint16_t>(queue.reference_cell->second);
  } else {
    peer.path_start_x = e->position.rx;
    peer.path_start_y = e->position.ry;
  }
  // The cast carries the category over by number, so both enums must give each category the same
  // value.
  peer.category = static_cast<rules::object_type::EntityCategory>(e->category);
  peer.movable = e->category != map::entities::EntityCategory::Structure;
  return peer;
}

}  // namespace sim::world::bridge_marker_peers
