/*
 * Keeps the draw lists of the five display layers, plus a registration per identity with its layer
 * and order key. Outside Ground a layer is two parallel vectors, members and keys, in submission
 * order. Ground keeps its shared members behind a position index, in an order that removals may
 * change, and its local ones in a separate list. Submitting removes an identity before appending
 * it, so it never stands in two places. Hashing and saving both work on a copy without local
 * identities, and restoring numbers the saved members afresh.
 */
#include "sim/world/display_layers.h"

#include <algorithm>
#include <limits>

#include "util/panic.h"
#include "util/save_codec/layout.h"

namespace sim::world::display_layers {

namespace {

constexpr std::uint8_t kGround = layer_index(DisplayLayer::Ground);

DisplayLayer checked_layer(std::uint8_t index) {
  const auto layer = layer_from_index(index);
  if (!layer) util::invariant_failed("a display layer index is at most 4");
  return *layer;
}

}  // namespace

// The test runs on the full 32-bit value before the cast to the enum's byte, so 256 is refused
// instead of becoming 0, Underground.
std::optional<DisplayLayer> layer_from_index(std::uint32_t index) {
  if (index >= kLayerCount) return std::nullopt;
  return static_cast<DisplayLayer>(index);
}

bool DisplayLayers::submit(std::uint64_t identity, bool present, std::uint8_t layer_number) {
  if (identity == 0) return false;
  // An identity that stays in its layer is taken out too, so it moves to the end with a new key.
  // With present false the layer number is not looked at.
  remove(identity);
  if (!present) return false;
  const DisplayLayer layer = checked_layer(layer_number);
  const bool local = is_local(identity);
  // Shared keys are odd and local ones even: at next_order_ 3 a local identity gets 6 and a shared
  // one 7, then the next local gets 8. Doubling saturates at the 64-bit maximum, where the + 1 is
  // left out because it would wrap to 0 and break the ascending order that erase searches by.
  const std::uint64_t doubled = next_order_ > std::numeric_limits<std::uint64_t>::max() / 2
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : 2 * next_order_;
  const std::uint64_t key = local || doubled == std::numeric_limits<std::uint64_t>::max() ? doubled : doubled + 1;
  if (layer == DisplayLayer::Ground) {
    if (local) {
      local_ground_.push_back(identity);
    } else {
      // The size before the push is the position the identity is about to take. Ground has no key
      // vector; its keys live in the registrations alone.
      ground_index_.insert_or_assign(identity, static_cast<std::uint32_t>(layers_[kGround].size()));
      layers_[kGround].push_back(identity);
    }
  } else {
    orders_[layer_index(layer)].push_back(key);
    layers_[layer_index(layer)].push_back(identity);
  }
  registrations_.insert_or_assign(identity, Registration{key, layer});
  // Local identities leave the counter alone, so they don't shift the keys of shared ones. Several
  // locals in a row therefore get the same key.
  if (!local) ++next_order_;
  return true;
}

bool DisplayLayers::remove(std::uint64_t identity) {
  const auto found = registrations_.find(identity);
  if (found == registrations_.end()) return false;
  const Registration registration = found->second;
  registrations_.erase(found);
  // The recorded layer and key are the quick way in. If the identity isn't there, the layers are
  // searched from the lowest up without a key.
  if (!erase(registration.layer, identity, registration.order)) {
    for (std::uint8_t layer = 0; layer < kLayerCount; ++layer) {
      if (erase(static_cast<DisplayLayer>(layer), identity, std::nullopt)) break;
    }
  }
  return true;
}

bool DisplayLayers::erase(DisplayLayer layer, std::uint64_t identity, std::optional<std::uint64_t> hint) {
  if (layer == DisplayLayer::Ground) {
    if (is_local(identity)) {
      const auto at = std::find(local_ground_.begin(), local_ground_.end(), identity);
      if (at == local_ground_.end()) return false;
      local_ground_.erase(at);
      return true;
    }
    const auto found = ground_index_.find(identity);
    if (found == ground_index_.end()) return false;
    const std::uint32_t position = found->second;
    ground_index_.erase(found);
    auto& ground = layers_[kGround];
    // The last member fills the gap, so nothing else shifts: removing A from [A, B, C] leaves [C,
    // B] and re-indexes C to 0. When the removed member was itself last, position equals the new
    // size and nothing is moved.
    const std::uint64_t last = ground.back();
    ground.pop_back();
    if (position < ground.size()) {
      ground[position] = last;
      ground_index_.insert_or_assign(last, position);
    }
    return true;
  }
  auto& members = layers_[layer_index(layer)];
  auto& orders = orders_[layer_index(layer)];
  std::optional<std::size_t> at;
  if (hint) {
    // Equal keys are possible, so the key only narrows the range and the identity decides.
    const auto [first, end] = std::equal_range(orders.begin(), orders.end(), *hint);
    for (auto it = first; it != end; ++it) {
      const auto index = static_cast<std::size_t>(it - orders.begin());
      if (members[index] == identity) {
        at = index;
        break;
      }
    }
  }
  if (!at) {
    const auto it = std::find(members.begin(), members.end(), identity);
    if (it == members.end()) return false;
    at = static_cast<std::size_t>(it - members.begin());
  }
  // Both vectors must lose the same index, or members and keys no longer pair up. Shifting instead
  // of swapping keeps the submission order.
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(*at));
  orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

std::span<const std::uint64_t> DisplayLayers::members(std::uint8_t layer) const {
  return layers_[layer_index(checked_layer(layer))];
}

std::optional<DisplayLayer> DisplayLayers::layer_of(std::uint64_t identity) const {
  const auto found = registrations_.find(identity);
  if (found == registrations_.end()) return std::nullopt;
  return found->second.layer;
}

std::optional<std::uint64_t> DisplayLayers::submission_order(std::uint64_t identity) const {
  const auto found = registrations_.find(identity);
  if (found == registrations_.end()) return std::nullopt;
  return found->second.order;
}

std::array<std::vector<std::uint64_t>, kLayerCount> DisplayLayers::shared_layers() const {
  std::array<std::vector<std::uint64_t>, kLayerCount> shared;
  for (std::size_t layer = 0; layer < kLayerCount; ++layer) {
    for (const std::uint64_t identity : layers_[layer]) {
      if (!is_local(identity)) shared[layer].push_back(identity);
    }
  }
  return shared;
}

void DisplayLayers::fold_hash(util::state_hasher::StateHasher& hasher) const {
  hasher.write_u64(kLayerCount);
  for (const auto& layer : shared_layers()) {
    // The length marks where a layer ends: A and B in one layer hash different input from A and B
    // in two. Order keys are not folded, only the sequence they produced.
    hasher.write_u64(layer.size());
    hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(layer.data()), layer.size() * sizeof(layer[0])));
  }
}

SharedLayers DisplayLayers::saved() const {
  SharedLayers saved;
  const auto shared = shared_layers();
  for (std::size_t layer = 0; layer < kLayerCount; ++layer) {
    saved[layer].assign(shared[layer].begin(), shared[layer].end());
  }
  return saved;
}

std::expected<DisplayLayers, std::string> DisplayLayers::restore(const SharedLayers& saved) {
  DisplayLayers layers;
  for (std::size_t layer = 0; layer < kLayerCount; ++layer) {
    for (const std::int64_t value : saved[layer]) {
      const auto identity = static_cast<std::uint64_t>(value);
      // The counter runs on across layers: saved layers [7] and [9, 4] give keys 1, 3 and 5 and
      // leave next_order_ at 3.
      const std::uint64_t key = 2 * layers.next_order_ + 1;
      // The emplace doubles as the duplicate test, within a layer and across layers.
      if (identity == 0 ||
          !layers.registrations_.try_emplace(identity, Registration{key, static_cast<DisplayLayer>(layer)}).second) {
        return std::unexpected(std::string("null or duplicate display identity"));
      }
      if (layer == kGround) {
        layers.ground_index_.insert_or_assign(identity, static_cast<std::uint32_t>(layers.layers_[layer].size()));
      } else {
        layers.orders_[layer].push_back(key);
      }
      layers.layers_[layer].push_back(identity);
      ++layers.next_order_;
    }
  }
  return layers;
}

}  // namespace sim::world::display_layers

std::expected<void, util::save_codec::ProxyForm<sim::world::display_layers::DisplayLayers>::Refusal>
util::save_codec::ProxyForm<sim::world::display_layers::DisplayLayers>::from_proxy(
    sim::world::display_layers::DisplayLayers& layers, Proxy&& saved) {
  if (layout::describing()) {
    layers = {};
    return {};
  }
  auto restored = sim::world::display_layers::DisplayLayers::restore(saved);
  // The target is assigned only after a successful restore, so a refusal leaves its old contents
  // in place.
  if (!restored) return std::unexpected(Refusal{std::move(restored.error())});
  layers = std::move(*restored);
  return {};
}
