/*
 * Defines small value records of an object's state, each with defaults, value equality and a
 * `fields` template that hands its members to a visitor under their saved names. A visitor sees
 * just what `fields` passes on, so a new member has to be added there as well as to the struct.
 * `TypeFacts` owns the building facts through a pointer, which is why it writes its own copy and
 * equality while the other records use the defaulted ones.
 */
#pragma once

// The lifecycle records embedded in every object: existence on the map, the
// final death sequence, discovery, removal and crushing facts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "map/entities.h"
#include "rules/object_type/hidden_occupancy.h"

namespace sim::world::lifecycle {

// A new record is alive yet in limbo with no cell marked: existing and being placed on the map are
// separate facts.
struct ObjectLifecycle {
  bool object_alive = true;
  bool in_limbo = true;
  bool cell_marked = false;
  friend bool operator==(const ObjectLifecycle&, const ObjectLifecycle&) = default;

  static constexpr std::string_view kSavedName = "ObjectLifecycle";
  // Non-const and handing out the members themselves, so a visitor can fill the record as well as
  // read it.
  template <class V>
  void fields(V& v) {
    v.field("object_alive", object_alive);
    v.field("in_limbo", in_limbo);
    v.field("cell_marked", cell_marked);
  }
};

struct TerminalLifetime {
  bool dying = false;
  friend bool operator==(const TerminalLifetime&, const TerminalLifetime&) = default;

  static constexpr std::string_view kSavedName = "TerminalLifetime";
  template <class V>
  void fields(V& v) {
    v.field("dying", dying);
  }
};

struct TechnoDiscoveryHistory {
  std::uint32_t network_human_discovery = 0;
  bool network_other_discovery = false;
  friend bool operator==(const TechnoDiscoveryHistory&, const TechnoDiscoveryHistory&) = default;

  static constexpr std::string_view kSavedName = "TechnoDiscoveryHistory";
  template <class V>
  void fields(V& v) {
    v.field("network_human_discovery", network_human_discovery);
    v.field("network_other_discovery", network_other_discovery);
  }
};

struct RemovalFacts {
  bool dirty_rect_eligible = false;
  bool occupier = false;
  friend bool operator==(const RemovalFacts&, const RemovalFacts&) = default;

  static constexpr std::string_view kSavedName = "RemovalFacts";
  template <class V>
  void fields(V& v) {
    v.field("dirty_rect_eligible", dirty_rect_eligible);
    v.field("occupier", occupier);
  }
};

struct CrushableFacts {
  bool crushable = false;
  // Starts true while `crushable` starts false, so a default record is not all false.
  bool deployed_crushable = true;
  friend bool operator==(const CrushableFacts&, const CrushableFacts&) = default;

  static constexpr std::string_view kSavedName = "CrushableFacts";
  template <class V>
  void fields(V& v) {
    v.field("crushable", crushable);
    v.field("deployed_crushable", deployed_crushable);
  }
};

// The building facts of a building's type; present only for buildings.
struct BuildingTypeFacts {
  // Empty by default; `TypeFacts::new_for` fills it with a default profile, so the two kinds of
  // new record compare unequal.
  std::optional<rules::object_type::BuildingHiddenOccupancyProfile> building_hidden_occupancy;
  // The spacing the base reservation keeps around the building.
  std::optional<std::uint32_t> base_reservation_spacing;
  // Counts as a construction yard.
  bool build_const_eligible = false;
  // The type's index in the computer player's base plan.
  std::int32_t base_plan_type_index = -1;
  bool base_plan_is_defense = false;
  bool base_plan_has_undeploy_target = false;
  friend bool operator==(const BuildingTypeFacts&, const BuildingTypeFacts&) = default;

  static constexpr std::string_view kSavedName = "BuildingTypeFacts";
  template <class V>
  void fields(V& v) {
    v.field("building_hidden_occupancy", building_hidden_occupancy);
    v.field("base_reservation_spacing", base_reservation_spacing);
    v.field("build_const_eligible", build_const_eligible);
    v.field("base_plan_type_index", base_plan_type_index);
    v.field("base_plan_is_defense", base_plan_is_defense);
    v.field("base_plan_has_undeploy_target", base_plan_has_undeploy_target);
  }
};

// A building's light.
struct BuildingLight {
  bool spotlight_capable = false;
  // The spotlight the building carries.
  std::optional<std::uint64_t> light;
  friend bool operator==(const BuildingLight&, const BuildingLight&) = default;

  static constexpr std::string_view kSavedName = "BuildingLight";
  template <class V>
  void fields(V& v) {
    v.field("spotlight_capable", spotlight_capable);
    v.field("light", light);
  }
};

// Facts taken from the object's type.
struct TypeFacts {
  bool spawned_non_missile_aircraft = false;
  // Null means the object has no building facts; test it before use.
  std::unique_ptr<BuildingTypeFacts> building;

  // The facts of a new object of the category.
  static TypeFacts new_for(map::entities::EntityCategory category);

  TypeFacts() = default;
  // Clones the building facts, so changing a copy cannot alter the source; a null pointer stays
  // null.
  TypeFacts(const TypeFacts& other)
      : spawned_non_missile_aircraft(other.spawned_non_missile_aircraft),
        building(other.building ? std::make_unique<BuildingTypeFacts>(*other.building) : nullptr) {}
  TypeFacts& operator=(const TypeFacts& other) {
    // The temporary is copied in full before it is moved in, so a failed allocation leaves this
    // object unchanged. Being an rvalue, it selects the move assignment below; without that one
    // this line would call itself forever.
    if (this != &other) *this = TypeFacts(other);
    return *this;
  }
  TypeFacts(TypeFacts&&) noexcept = default;
  TypeFacts& operator=(TypeFacts&&) noexcept = default;
  friend bool operator==(const TypeFacts& a, const TypeFacts& b) {
    if (a.spawned_non_missile_aircraft != b.spawned_non_missile_aircraft) return false;
    // With either pointer null, the two are equal only if both are. A defaulted comparison would
    // compare addresses and find a copy unequal to its source.
    if (!a.building || !b.building) return !a.building && !b.building;
    return *a.building == *b.building;
  }

  static constexpr std::string_view kSavedName = "TypeFacts";
  template <class V>
  void fields(V& v) {
    v.field("spawned_non_missile_aircraft", spawned_non_missile_aircraft);
    v.field("building", building);
  }
};

}  // namespace sim::world::lifecycle
