#pragma once

// The display layers: for every drawn object, which of the five layers it
// belongs to and in which order it was submitted there. Identities whose top
// byte is set are local to this machine: they take order keys between the
// shared ones and never reach the hash or the saved game.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/lookup_hasher.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::world::display_layers {

// Draw order of the layers, lowest first.
enum class DisplayLayer : std::uint8_t { Underground = 0, Surface = 1, Ground = 2, Air = 3, Top = 4 };
inline constexpr std::size_t kLayerCount = 5;

std::optional<DisplayLayer> layer_from_index(std::uint32_t index);
constexpr std::uint8_t layer_index(DisplayLayer layer) { return static_cast<std::uint8_t>(layer); }

// An identity of this machine only: its top byte is set.
constexpr bool is_local(std::uint64_t identity) { return (identity >> 56) != 0; }

struct Registration {
  std::uint64_t order = 0;
  DisplayLayer layer = DisplayLayer::Ground;
  friend bool operator==(const Registration&, const Registration&) = default;
};

// The saved form: the shared members of each layer, lowest layer first.
using SharedLayers = std::array<std::vector<std::int64_t>, kLayerCount>;

class DisplayLayers {
 public:
  // Registers the identity in the layer, or moves it there; with `present`
  // false only removes it. Identity 0 is ignored. A layer index above 4 is a
  // broken invariant. True when the identity is registered afterwards.
  bool submit(std::uint64_t identity, bool present, std::uint8_t layer);
  // Takes the identity out; false when it was not registered.
  bool remove(std::uint64_t identity);

  // The members of a layer (for Ground the shared ones only).
  std::span<const std::uint64_t> members(std::uint8_t layer) const;
  std::span<const std::uint64_t> local_ground() const { return local_ground_; }
  std::optional<DisplayLayer> layer_of(std::uint64_t identity) const;
  std::optional<std::uint64_t> submission_order(std::uint64_t identity) const;
  std::uint64_t next_order() const { return next_order_; }

  // The five layers without local identities.
  std::array<std::vector<std::uint64_t>, kLayerCount> shared_layers() const;

  // The count 5, then each layer's shared members as a sequence of words.
  void fold_hash(util::state_hasher::StateHasher& hasher) const;

  SharedLayers saved() const;
  // Rebuilds the registry from saved layers: identity i of their
  // concatenation gets the order key 2i + 1. An identity 0 or one that
  // stands twice is refused.
  static std::expected<DisplayLayers, std::string> restore(const SharedLayers& layers);

  friend bool operator==(const DisplayLayers& a, const DisplayLayers& b) {
    return a.layers_ == b.layers_ && a.orders_ == b.orders_ && a.local_ground_ == b.local_ground_ &&
           a.next_order_ == b.next_order_ && a.registrations_.size() == b.registrations_.size();
  }

 private:
  bool erase(DisplayLayer layer, std::uint64_t identity, std::optional<std::uint64_t> hint);

  std::array<std::vector<std::uint64_t>, kLayerCount> layers_;
  std::array<std::vector<std::uint64_t>, kLayerCount> orders_;
  std::vector<std::uint64_t> local_ground_;
  util::lookup_hasher::LookupMap<std::uint64_t, Registration> registrations_;
  util::lookup_hasher::LookupMap<std::uint64_t, std::uint32_t> ground_index_;
  std::uint64_t next_order_ = 0;
};

}  // namespace sim::world::display_layers

template <>
struct util::save_codec::ProxyForm<sim::world::display_layers::DisplayLayers> {
  struct Refusal {
    std::string text;
    const std::string& message() const { return text; }
  };
  using Proxy = sim::world::display_layers::SharedLayers;
  static Proxy to_proxy(const sim::world::display_layers::DisplayLayers& layers) { return layers.saved(); }
  static std::expected<void, Refusal> from_proxy(sim::world::display_layers::DisplayLayers& layers, Proxy&& saved);
};
