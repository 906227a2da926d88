#pragma once

// The record-level steps of changing a live entity's type in place.

#include <cstdint>
#include <optional>
#include <string>

#include "rules/object_type/category.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::game_entity::type_conversion {

enum class Surface : std::uint8_t { Water, Land };

// The surface a conversion looks at: land on a bridge; otherwise water for
// the land types 2 (water) and 6 (beach), and none without a cell to read.
std::optional<Surface> conversion_surface(bool on_bridge, std::optional<std::uint8_t> land_type);

// Ammunition after the change: `current` capped by and `max` set to the new
// type's `Ammo`; nothing without ammunition.
void carry_ammo(GameEntity& entity, std::int32_t new_ammo);

// The barrel after the change: an Aircraft, or a foot object whose new type
// has `Turret`, keeps its barrel or gets one from the body facing, turning at
// min(secondary turn rate, 127) × 256; every other entity loses it.
void refit_barrel(GameEntity& entity, bool new_type_turret, std::int32_t secondary_turn_rate);

// The type an object converts into: a name and its category.
struct ConversionTarget {
  std::string name;
  rules::object_type::ObjectCategory category = rules::object_type::ObjectCategory::Vehicle;
  friend bool operator==(const ConversionTarget&, const ConversionTarget&) = default;
};

// What a conversion reads of the old and the new type.
struct ConversionType {
  std::int32_t strength = 0;
  // The type has an auto-death behaviour, with its delay.
  bool auto_death = false;
  std::int32_t auto_death_delay = 0;
  // The rate of the type's passenger deletion, when it has one.
  std::optional<std::int32_t> passenger_deletion_rate;
  std::int32_t ammo = 0;
  bool turret = false;
  std::int32_t secondary_turn_rate = 0;
  std::int32_t turn_rate = 0;
  bool balloon_hover = false;
  bool deploy_to_land = false;
  // The type's locomotor kind, and whether it is the jump-jet one.
  std::uint32_t locomotor_kind = 0;
  bool jump_jet = false;
};

// The world as a conversion sees it. Calls take the object's id; none of
// them removes it from the store.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;
  // The target type in its category, none when the rules lack it.
  virtual std::optional<ConversionType> target_type(const ConversionTarget& target) const = 0;
  // The object's current type through the type handles.
  virtual std::optional<ConversionType> current_type(const GameEntity& entity) const = 0;
  virtual void temporal_clear_linked_list(std::uint64_t id) = 0;
  virtual void run_follow_ups() = 0;
  // False when there is nothing to do.
  virtual bool begin_house_removed_from_game(std::uint64_t id) = 0;
  virtual void finish_house_removed_from_game(std::uint64_t id) = 0;
  // House tracking of the object's owner, when the owner has it.
  virtual void track_house(std::uint64_t id, std::int32_t delta) = 0;
  virtual void register_house_tracking(std::uint64_t id) = 0;
  // The record swap: the new type's name, art and movement flags go into
  // the stored entity; false when the id is not stored.
  virtual bool replace_live_type(std::uint64_t id, const ConversionTarget& target) = 0;
  virtual void remove_from_auto_death(std::uint64_t id) = 0;
  virtual void change_miner_type(std::uint64_t id, const ConversionTarget& target) = 0;
  virtual void house_added_to_game(std::uint64_t id) = 0;
  virtual void set_tech_recheck(intern::InternedId house) = 0;
  // Resets the self attached effect for the change from `previous_type` and
  // recomputes the attached statistics.
  virtual void reset_attach_effects_for_type_change(std::uint64_t id, intern::InternedId previous_type) = 0;
  // Takes and finishes the object's spotlight, if any, and builds it anew.
  virtual void rebuild_spotlight(std::uint64_t id) = 0;
  virtual void set_body_rot(std::uint64_t id, std::int32_t turn_rate) = 0;
  // A fresh locomotor of the new type, or the held one bound to it.
  virtual void create_locomotor(std::uint64_t id, const ConversionTarget& target) = 0;
  virtual void rebind_locomotor(std::uint64_t id, std::uint32_t old_kind, const ConversionTarget& target) = 0;
  virtual void jumpjet_move_to_own_coords(std::uint64_t id) = 0;
};

// Changes a live unit, infantry or aircraft into the target type in place;
// false, with nothing changed, for a structure, another category or a type
// the rules lack.
bool convert_techno_type(entity_store::EntityStore& store, std::uint64_t id, const ConversionTarget& target,
                         ConversionHost& host);

}  // namespace sim::game_entity::type_conversion
