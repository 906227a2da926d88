#pragma once

// The facts a house tracks about each of its objects.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace util::save_codec {
template <class E>
struct EnumForm;
}

namespace sim::house_tracking {

// Which of its house's force values an object adds to.
enum class ForceKind : std::uint8_t { Infantry = 0, Vehicles = 1, Air = 2 };

// The production slot a factory building counts in.
enum class FactorySlot : std::uint8_t { Aircraft = 0, Infantry = 1, Vehicle = 2, Building = 3, Naval = 4 };

// How an object adds to its house's force values: its type's cost, adjusted
// by the house's cost factors of the slot when it enters or leaves the game.
struct ForceValueFacts {
  ForceKind kind = ForceKind::Infantry;
  std::int32_t cost = 0;
  // An index 0 to 4 into the house's cost factors.
  std::uint8_t factor_slot = 0;
  // The facts were made from rules in Onyx form.
  bool onyx_form = false;
  friend bool operator==(const ForceValueFacts&, const ForceValueFacts&) = default;

  static constexpr std::string_view kSavedName = "ForceValueFacts";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("cost", cost);
    v.field("factor_slot", factor_slot);
    v.field("onyx_form", onyx_form);
  }
};

struct TrackingFacts {
  bool dont_score = false;
  bool insignificant = false;
  bool unit_like_building = false;
  bool naval_combatant = false;
  bool resource_gatherer = false;
  bool resource_destination = false;
  bool war_factory = false;
  std::optional<ForceValueFacts> force_value;
  std::optional<FactorySlot> factory;
  std::int32_t storage_capacity = 0;
  bool keep_alive = false;
  friend bool operator==(const TrackingFacts&, const TrackingFacts&) = default;

  static constexpr std::string_view kSavedName = "TrackingFacts";
  template <class V>
  void fields(V& v) {
    v.field("dont_score", dont_score);
    v.field("insignificant", insignificant);
    v.field("unit_like_building", unit_like_building);
    v.field("naval_combatant", naval_combatant);
    v.field("resource_gatherer", resource_gatherer);
    v.field("resource_destination", resource_destination);
    v.field("war_factory", war_factory);
    v.field("force_value", force_value);
    v.field("factory", factory);
    v.field("storage_capacity", storage_capacity);
    v.field("keep_alive", keep_alive);
  }
};

struct InfantryTrackingLatches {
  bool counted_infantry_total = false;
  bool skip_infantry_total_on_add = false;
  friend bool operator==(const InfantryTrackingLatches&, const InfantryTrackingLatches&) = default;

  static constexpr std::string_view kSavedName = "InfantryTrackingLatches";
  template <class V>
  void fields(V& v) {
    v.field("counted_infantry_total", counted_infantry_total);
    v.field("skip_infantry_total_on_add", skip_infantry_total_on_add);
  }
};

struct HeliosPlacement {
  bool placed = false;
  friend bool operator==(const HeliosPlacement&, const HeliosPlacement&) = default;

  static constexpr std::string_view kSavedName = "HeliosPlacement";
  template <class V>
  void fields(V& v) {
    v.field("placed", placed);
  }
};

}  // namespace sim::house_tracking

template <>
struct util::save_codec::EnumForm<sim::house_tracking::ForceKind> {
  static constexpr std::string_view kName = "ForceKind";
  static constexpr std::array<std::string_view, 3> kVariants = {"Infantry", "Vehicles", "Air"};
};

template <>
struct util::save_codec::EnumForm<sim::house_tracking::FactorySlot> {
  static constexpr std::string_view kName = "FactorySlot";
  static constexpr std::array<std::string_view, 5> kVariants = {"Aircraft", "Infantry", "Vehicle", "Building", "Naval"};
};
