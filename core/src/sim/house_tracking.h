/*
 * Plain records of per-object facts and flags, without any counting logic of their own. Each
 * compares by value and offers fields(), which hands its members to a visitor one by one under
 * fixed names. The members themselves are passed, so a visitor that takes references can fill a
 * record as well as read it. A new member has to be added to fields() by hand: the defaulted
 * comparison picks it up automatically, but a visitor would never see it.
 */
#pragma once

// The facts a house tracks about each of its objects.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::house_tracking {

// Holds no data, so its presence in an optional is the whole fact. Any two instances are equal,
// and comparing two such optionals only asks whether both are present or both absent.
struct ForceValueFacts {
  friend bool operator==(const ForceValueFacts&, const ForceValueFacts&) = default;

  static constexpr std::string_view kSavedName = "ForceValueFacts";
  template <class V>
  void fields(V&) {}
};

// A marker like ForceValueFacts: it says that a slot exists, not which one.
struct FactorySlot {
  friend bool operator==(const FactorySlot&, const FactorySlot&) = default;

  static constexpr std::string_view kSavedName = "FactorySlot";
  template <class V>
  void fields(V&) {}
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
    // The text is the name the visitor sees and is independent of the member's name, so renaming
    // the member alone leaves that name unchanged.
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
