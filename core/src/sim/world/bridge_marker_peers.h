#pragma once

// The bridge marker search's peers, read from the live entity store.

#include <cstdint>
#include <optional>

#include "sim/movement/path_markers.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::intern {
class StringInterner;
}

namespace sim::world::bridge_marker_peers {

// A stored object's peer record: its at-coordinate query, the pending steps
// of its path queue (from the cursor up to the first end mark, at most 24),
// its type's position in the rules' type list and Speed, its path start (the
// queue's reference cell, else its own cell), and whether it moves (not a
// structure). A type the rules lack has index kUnknownType and Speed 0.
inline constexpr std::uint32_t kUnknownType = 0xFFFFFFFF;

std::optional<movement::path_markers::BridgeMarkerPeer> bridge_marker_peer(const entity_store::EntityStore& store,
                                                                           const rules::ruleset::RuleSet& rules,
                                                                           const intern::StringInterner& interner,
                                                                           std::uint64_t id);

class StorePeers final : public movement::path_markers::BridgeMarkerPeerLookup {
 public:
  StorePeers(const entity_store::EntityStore& store, const rules::ruleset::RuleSet& rules,
             const intern::StringInterner& interner)
      : store_(store), rules_(rules), interner_(interner) {}
  std::optional<movement::path_markers::BridgeMarkerPeer> peer(std::uint64_t id) const override {
    return bridge_marker_peer(store_, rules_, interner_, id);
  }

 private:
  const entity_store::EntityStore& store_;
  const rules::ruleset::RuleSet& rules_;
  const intern::StringInterner& interner_;
};

}  // namespace sim::world::bridge_marker_peers
