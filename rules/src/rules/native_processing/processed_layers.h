/*
 * Keeps the result of a rules run in one ProcessedRulesLayers object and hands out read-only
 * sequences over the registry's type families. A reader picks a family, `view` looks up its list,
 * and a FamilyView applies a small projection to a type at the moment the iterator is
 * dereferenced, so nothing is computed or cached ahead of time. Most of what comes out borrows
 * text and members from the registry, so the layers must stay alive and unmoved, and their type
 * lists unchanged, while results are in use. Art checks, image loads and terrain building come in
 * through abstract roles, with the owners' implementations as defaults or supplied by the caller.
 */
#pragma once

// The finished product of a rules processing run: the merged INI, the
// registry (inside its construction trace) and the recorded extension
// inputs. The rule-set model reads it through the state views here; saved
// games carry it whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/error.h"
#include "rules/helios_switch.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/processed_type.h"
#include "rules/native_processing/registry_state.h"
#include "rules/npatch_switch.h"
#include "rules/object_image.h"
#include "rules/onyx_switch.h"
#include "rules/particle_system_type.h"
#include "rules/particle_type.h"
#include "rules/superweapon_type.h"
#include "rules/terrain_object_type.h"
#include "rules/tiberium_type.h"
#include "rules/voxel_anim_type.h"
#include "rules/voxel_model_plan.h"
#include "rules/zavido_switch.h"
#include "util/native_x87.h"

namespace rules::native_processing::processed_layers {

using processed_type::NativeTypeConstructionEvent;
using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;
using registry_state::NativeRulesRegistryState;
using registry_state::NativeTypeConstructionTrace;

// The random map generator's urban object kinds, in its order.
enum class UrbanTypeKind : std::uint8_t { Building, Infantry, Vehicle };

// A lazy sequence over one family's list, each type mapped by `project`;
// empty when the family has no entry.
template <class Project>
class FamilyView {
  using List = std::vector<ProcessedType>;

 public:
  using value_type = std::invoke_result_t<const Project&, const ProcessedType&>;

  // Walks the list by position and goes back through the view for both list and projection. The
  // FamilyView must therefore outlive its iterators: keep a view in a variable, or loop over it
  // directly, before holding on to begin().
  class iterator {
   public:
    using value_type = FamilyView::value_type;
    using difference_type = std::ptrdiff_t;
    // A default-made iterator has no view behind it. It may be assigned to or compared, but not
    // dereferenced.
    iterator() = default;
    iterator(const FamilyView* view, std::size_t at) : view_(view), at_(at) {}
    // Runs the projection anew on each dereference and returns its result by value. Reading the
    // same position twice does the work twice, so keep the value when the projection builds a
    // whole type. The position must be below size().
    value_type operator*() const { return view_->project_((*view_->list_)[at_]); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    // Compares positions alone, so position 3 of one view equals position 3 of another. Compare
    // only iterators that come from the same view.
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const FamilyView* view_ = nullptr;
    std::size_t at_ = 0;
  };

  // Keeps the pointer and not a copy of the list; null stands for a family without an entry. Types
  // appended later show up in a new end(), while an end() taken earlier keeps the old size.
  FamilyView(const List* list, Project project) : list_(list), project_(std::move(project)) {}
  iterator begin() const { return iterator(this, 0); }
  // With a null list the end position is 0, the same as begin(), so a loop stops before it could
  // touch the list.
  iterator end() const { return iterator(this, list_ == nullptr ? 0 : list_->size()); }
  // Counts the types without running the projection, which makes it and empty() cheap even for
  // views that build objects.
  std::size_t size() const { return list_ == nullptr ? 0 : list_->size(); }
  bool empty() const { return size() == 0; }
  // Runs the projection once for each type and stores the results. It fixes the sequence, not the
  // lifetime: elements such as Named still refer into the registry's types afterwards.
  std::vector<value_type> to_vector() const { return {begin(), end()}; }

 private:
  const List* list_;
  Project project_;
};

// The second half is a reference, so a Named cannot be reassigned and is valid only while the
// processed type stays in place. Appending to the family's list may move its types and leave the
// pair dangling.
template <class T>
using Named = std::pair<std::string_view, const T&>;

// One weapon as the projection reads it, with the names of its projectile
// and warhead.
struct WeaponState {
  // The views and reference members own nothing, so a WeaponState must not outlive the storage
  // they point into. The references also rule out assigning one WeaponState to another; build a
  // new one instead.
  std::string_view name;
  const std::vector<std::string>& anim;
  const processed_type::ThreeStateName& onyx_bolt_particle_system;
  const processed_type::ThreeStateName& onyx_ivan_bomb_warhead;
  std::optional<std::string_view> projectile;
  std::optional<std::string_view> warhead;
  std::optional<std::string_view> assault_anim;
  std::optional<std::string_view> occupant_anim;
  std::optional<std::string_view> open_topped_anim;
  std::optional<std::string_view> attached_particle_system;
  std::optional<std::string_view> onyx_abductor_anim;
  const onyx_mouse_cursor::WeaponCursors& onyx_cursors;
  std::int32_t damage;
  std::int32_t speed;
  std::int32_t range_leptons;
};

// A flat, borrowed picture of one overlay type, filled by overlay_type_states(). The numbers and
// the flag are copies, while the name, the image and both optional texts point into the processed
// type.
struct OverlayTypeState {
  std::string_view name;
  std::int32_t damage_levels;
  bool explodes;
  // Absent when the type stores no name here. A stored but empty name arrives as a present, empty
  // view, so test for presence and emptiness separately.
  std::optional<std::string_view> cell_anim;
  const object_image::ObjectImageState& image;
  std::optional<std::string_view> crush_sound;
};

// The checks of art and image state that other subsystems own; the
// saved-rules validation asks them through this role.
class ArtStateChecks {
 public:
  virtual ~ArtStateChecks() = default;
  virtual bool model_plan_valid(const voxel_model_plan::VoxelModelPlan& plan) const = 0;
  virtual bool model_slots_valid(const voxel_model_plan::VoxelModelPlan& plan,
                                 const object_image::ModelSlots& slots) const = 0;
  // Unlike the yes-or-no checks beside it, this one hands back the error itself, so the caller can
  // pass on the reason; an absent value means there is none.
  virtual std::optional<RulesError> object_image_error(const object_image::ObjectImageState& image) const = 0;
  virtual bool tiberium_image_valid(const tiberium_type::TiberiumImageState& image,
                                    std::size_t overlay_count) const = 0;
};

// The image and voxel loads that the restore of saved image loads performs.
class ImageLoadHost {
 public:
  virtual ~ImageLoadHost() = default;
  virtual object_image::ImageTheater image_theater(std::string_view theater_name) = 0;
  // Plan and slots are both passed for change, because slots have meaning only together with the
  // plan they were loaded into. Pass the pair that belongs together.
  virtual void load_generic(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                            const voxel_model_plan::GenericVoxelRequest& request) = 0;
  virtual void optional_pair(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                             voxel_model_plan::PairSlot slot, std::string_view name) = 0;
  // Control is turned round twice here: the caller supplies `walk`, and `walk` takes a visitor
  // that receives ModelSlots it may change. The host can so reach the slots without knowing which
  // types hold them. A walk that skips a holder keeps that holder's slots out of the host's reach.
  virtual void compact(voxel_model_plan::VoxelModelPlan& plan,
                       const std::function<void(const std::function<void(object_image::ModelSlots&)>&)>& walk) = 0;
  virtual void load_unowned_shp(object_image::ObjectImageState& image, std::uint8_t load_kind,
                                object_image::ImageTheater theater) = 0;
  virtual void load_saved_anim_theater_shp(object_image::ObjectImageState& image, std::string_view name) = 0;
  virtual void load_anim_shp(object_image::ObjectImageState& image, std::string_view name,
                             object_image::ImageTheater theater) = 0;
  virtual void init_anim_theater(object_image::ObjectImageState& image, std::string_view name,
                                 object_image::ImageTheater theater) = 0;
  virtual void append_saved_overlay_shp(object_image::ObjectImageState& image) = 0;
  virtual void init_overlay_theater(object_image::ObjectImageState& image) = 0;
  // Two levels can be absent: the whole pair, or only its first name while the second is present.
  // Test the outer optional before looking at the pair.
  virtual std::optional<std::pair<std::optional<std::string>, std::string>> building_voxel_read_names(
      const ini_parser::IniSection& section) = 0;
};

// Builds the terrain object type of a map-named terrain type.
class TerrainTypeBuilder {
 public:
  virtual ~TerrainTypeBuilder() = default;
  virtual std::optional<terrain_object_type::TerrainObjectType> from_retained(
      std::string_view name, const ini_parser::IniSection& section,
      const terrain_object_type::TerrainTypeReadState& read_state,
      const object_image::ObjectImageState& image) const = 0;
};

// The owners' own implementations of the roles above.
const ArtStateChecks& owned_art_state_checks();
// Returned for change, unlike the two roles beside it, because the load operations are non-const.
ImageLoadHost& owned_image_loads();
const TerrainTypeBuilder& owned_terrain_type_builder();

// Owns its terrain type outright, so it stays usable when the registry's lists grow later.
struct MapTerrainType {
  terrain_object_type::TerrainObjectType type;
  std::optional<NativeTypeConstructionEvent> event;  // present when the type is new
};

// The data members are public and the accessors are thin, so no invariant is enforced on a write.
// Code that edits the registry must itself keep indices between families valid, since the views
// follow them.
class ProcessedRulesLayers {
 public:
  // Carries the trailing underscore because the accessor ini() already takes the plain name; the
  // saved field is still called "ini".
  ini_parser::IniFile ini_;
  std::uint64_t content_hash = 0;
  // The registry lives inside this trace, so moving the trace away takes the types along and
  // leaves registry() looking at a moved-from state.
  NativeTypeConstructionTrace native_type_construction_trace;
  onyx_switch::OnyxInputs onyx_inputs;
  zavido_switch::ZavidoInputs zavido_inputs;
  npatch_switch::NPatchInputs npatch_inputs;
  helios_switch::HeliosInputs helios_inputs;

  static constexpr std::string_view kSavedName = "ProcessedRulesLayers";
  // The one list of members that a visitor sees, so a member left out here is not passed to it.
  // The function is non-const and passes the members themselves, which lets a visitor that reads
  // also assign them.
  template <class V>
  void fields(V& v) {
    v.field("ini", ini_);
    v.field("content_hash", content_hash);
    v.field("native_type_construction_trace", native_type_construction_trace);
    v.field("onyx_inputs", onyx_inputs);
    v.field("zavido_inputs", zavido_inputs);
    v.field("npatch_inputs", npatch_inputs);
    v.field("helios_inputs", helios_inputs);
  }

  // --- Accessors ------------------------------------------------------------

  const NativeRulesRegistryState& registry() const { return native_type_construction_trace.registry_state; }
  // Both overloads reach the same object inside the trace, so a change made through this one is
  // seen by the views at once. It may also invalidate references already handed out when it makes
  // a list grow.
  NativeRulesRegistryState& registry() { return native_type_construction_trace.registry_state; }
  const ini_parser::IniFile& ini() const { return ini_; }
  compatibility::RulesCompatibility compatibility() const { return registry().compatibility; }
  // (unit repair rate bits, infantry repair step, infantry repair rate bits).
  std::tuple<std::uint64_t, std::int32_t, std::uint64_t> repair_service_inputs() const;
  // The body of the techno type at `index` of the category's family.
  const ini_parser::IniSection* techno_type_read_section(object_type::ObjectCategory category,
                                                         std::int32_t index) const;
  // The "NeutralTechBuildings" list of the resolved type references.
  const std::vector<std::string>& neutral_tech_buildings() const;
  bool registers_urban_type(UrbanTypeKind kind, std::string_view name) const;

  // --- State views ------------------------------------------------------------

  // (stored name, the member of every type of the family), borrowed.
  template <class T>
  auto member_view(RulesTypeFamily family, T ProcessedType::*member) const {
    // The member pointer is captured by value, so the view does not depend on this call's stack
    // frame. T follows from the pointer, and the pair refers to the member itself without copying
    // it.
    return view(family, [member](const ProcessedType& t) { return Named<T>(t.native_stored_id, t.*member); });
  }
  // (owned stored name, project(type)).
  template <class Project>
  auto member_states(RulesTypeFamily family, Project project) const {
    // The name is copied, but the second half has exactly the return type of `project`. A lambda
    // declared to return a reference still borrows from the type, whereas one without a declared
    // return type gives an independent value.
    return view(family, [project = std::move(project)](const ProcessedType& t) {
      return std::pair<std::string, decltype(project(t))>(t.native_stored_id, project(t));
    });
  }
  // The other views are built on this function. The lookup does not add an entry for a missing
  // family: it gives a null list, and the result is an empty sequence.
  template <class Project>
  auto view(RulesTypeFamily family, Project project) const {
    return FamilyView<Project>(processed_type::family_list(registry().families, family), std::move(project));
  }

  auto super_weapon_building_requirements() const {
    return member_view(RulesTypeFamily::SuperWeapon, &ProcessedType::super_weapon_building_requirements);
  }
  auto super_weapon_presentation_states() const {
    return member_view(RulesTypeFamily::SuperWeapon, &ProcessedType::super_weapon_presentation);
  }
  // Both names are optional and returned as references to the stored optionals, so an unset name
  // stays distinct from an empty one.
  auto super_weapon_reference_states() const {
    return view(RulesTypeFamily::SuperWeapon, [](const ProcessedType& t) {
      return std::tuple<std::string_view, const std::optional<std::string>&, const std::optional<std::string>&>(
          t.native_stored_id, t.super_weapon_weapon, t.super_weapon_aux_building);
    });
  }
  // The result combines seven members of the type and is worked out on each dereference. Changing
  // any of those members alters what the next read returns.
  auto super_weapon_availability_states() const {
    return member_states(RulesTypeFamily::SuperWeapon, [](const ProcessedType& t) {
      return superweapon_type::project(t.super_weapon_availability, t.super_weapon_aux_building,
                                       t.super_weapon_building_requirements, t.super_weapon_charge,
                                       t.super_weapon_influence, t.super_weapon_targeting, t.super_weapon_launch);
    });
  }
  // The lambda names a reference as its return type on purpose: without it the cursors would be
  // copied for each element. The name in the pair is owned, the cursors are not.
  auto onyx_super_weapon_cursor_states() const {
    return member_states(RulesTypeFamily::SuperWeapon,
                         [](const ProcessedType& t) -> const onyx_mouse_cursor::SuperWeaponCursors& {
                           return t.onyx_super_weapon_cursors;
                         });
  }
  auto unit_delivery_states() const { return member_view(RulesTypeFamily::SuperWeapon, &ProcessedType::unit_delivery); }
  auto hunter_seeker_states() const { return member_view(RulesTypeFamily::SuperWeapon, &ProcessedType::hunter_seeker); }
  auto generic_super_weapon_warhead_states() const {
    return member_view(RulesTypeFamily::SuperWeapon, &ProcessedType::generic_super_weapon_warhead);
  }
  // Stops on a projectile or warhead index outside its family (the passes
  // store only indices of existing types; saved layers are validated).
  auto weapon_states() const {
    // A weapon refers to types of other families, so the projection needs the whole table and not
    // just the weapon. The pointer is captured by value because the lambda outlives this function;
    // it dangles if the layers are moved or destroyed.
    const auto* families = &registry().families;
    return view(RulesTypeFamily::Weapon, [families](const ProcessedType& t) { return weapon_state(*families, t); });
  }
  auto building_type_ext_states() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::building_type_ext);
  }
  auto infiltration_states() const { return member_view(RulesTypeFamily::Building, &ProcessedType::infiltration); }
  auto academy_states() const { return member_view(RulesTypeFamily::Building, &ProcessedType::academy); }
  auto additional_super_weapon_states() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::additional_super_weapons);
  }
  auto building_foundation_geometries() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::building_foundation);
  }
  auto building_target_coord_offsets() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::building_target_coord_offset);
  }
  auto building_extra_power_states() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::building_extra_power);
  }
  auto building_spotlight_flags() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::building_has_spotlight);
  }
  auto du2_base_defense_states() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::du2_base_defense);
  }
  auto explicit_factory_states() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::explicit_factory);
  }
  auto building_upgrade_states() const {
    return member_view(RulesTypeFamily::Building, &ProcessedType::building_upgrade);
  }
  auto building_light_states() const { return member_view(RulesTypeFamily::Building, &ProcessedType::building_light); }
  auto secret_lab_states() const { return member_view(RulesTypeFamily::Building, &ProcessedType::secret_lab); }
  auto building_half_damage_smoke_locations() const {
    return view(RulesTypeFamily::Building, [](const ProcessedType& t) {
      return std::tuple<std::string_view, const std::array<std::int32_t, 3>&, const std::array<std::int32_t, 3>&>(
          t.native_stored_id, t.building_half_damage_smoke_location1, t.building_half_damage_smoke_location2);
    });
  }
  // The stored names only; the consumer maps each to its position.
  auto warhead_read_states() const {
    // Yields bare views instead of pairs. Order is list order, so the first name belongs to
    // warhead index 0.
    return view(RulesTypeFamily::Warhead, [](const ProcessedType& t) { return std::string_view(t.native_stored_id); });
  }
  auto onyx_warhead_states() const { return member_view(RulesTypeFamily::Warhead, &ProcessedType::onyx_warhead); }
  auto warhead_particle_states() const {
    return member_view(RulesTypeFamily::Warhead, &ProcessedType::warhead_particle);
  }
  auto infantry_damage_spark_states() const {
    return member_view(RulesTypeFamily::Infantry, &ProcessedType::infantry_damage_sparks);
  }
  auto infantry_civilian_states() const {
    return member_view(RulesTypeFamily::Infantry, &ProcessedType::infantry_civilian);
  }
  auto infantry_sequence_banks() const {
    return member_view(RulesTypeFamily::Infantry, &ProcessedType::infantry_sequence_bank);
  }
  auto infantry_pip_states() const { return member_view(RulesTypeFamily::Infantry, &ProcessedType::infantry_pips); }
  auto infantry_art_states() const { return member_view(RulesTypeFamily::Infantry, &ProcessedType::infantry_art); }
  auto infantry_infiltration_states() const {
    return member_view(RulesTypeFamily::Infantry, &ProcessedType::infantry_infiltration);
  }
  auto unit_speed_type_states() const { return member_view(RulesTypeFamily::Vehicle, &ProcessedType::unit_speed_type); }
  auto unit_shp_read_states() const { return member_view(RulesTypeFamily::Vehicle, &ProcessedType::unit_shp); }
  auto aircraft_trailer_states() const {
    return member_view(RulesTypeFamily::Aircraft, &ProcessedType::aircraft_trailer);
  }
  auto projectile_art_states() const {
    return member_view(RulesTypeFamily::Projectile, &ProcessedType::projectile_art);
  }
  auto projectile_weapon_states() const {
    return view(RulesTypeFamily::Projectile, [](const ProcessedType& t) {
      return std::tuple<std::string_view, const std::optional<std::string>&, const std::optional<std::string>&>(
          t.native_stored_id, t.shrapnel_weapon, t.airburst_weapon);
    });
  }
  // As with the cursor states, the declared reference return avoids copying an image state for
  // each animation.
  auto anim_type_image_states() const {
    return member_states(
        RulesTypeFamily::Animation,
        [](const ProcessedType& t) -> const object_image::ObjectImageState& { return t.object_image; });
  }
  auto anim_type_reference_states() const {
    return member_states(
        RulesTypeFamily::Animation,
        [](const ProcessedType& t) -> const processed_type::AnimTypeReferences& { return t.anim_references; });
  }
  auto anim_type_art_read_states() const {
    return member_view(RulesTypeFamily::Animation, &ProcessedType::anim_art_read);
  }
  // The damage is copied while the references are borrowed, so a kept tuple can show an old damage
  // beside current references.
  auto voxel_anim_reference_states() const {
    return view(RulesTypeFamily::VoxelAnimation, [](const ProcessedType& t) {
      return std::tuple<std::string_view, const processed_type::VoxelAnimTypeReferences&, std::int32_t>(
          t.native_stored_id, t.voxel_anim_references, t.voxel_anim_damage);
    });
  }

  // --- Type projections -------------------------------------------------------

  auto particle_type_projections() const {
    // Builds the particle from its stored name, its INI body and the state recorded by the passes.
    // The next-particle index goes through optional_size so that "no next particle" does not turn
    // into index 0.
    return view(RulesTypeFamily::Particle, [](const ProcessedType& t) {
      return particle_type::from_read_state(t.native_stored_id, t.body, t.particle_read, optional_size(t.particle_next),
                                            t.particle_warhead);
    });
  }
  auto particle_system_type_projections() const {
    // The held particle is passed as an optional index, in the same way as the next particle
    // above.
    return view(RulesTypeFamily::ParticleSystem, [](const ProcessedType& t) {
      return particle_system_type::from_read_state(t.native_stored_id, t.body, t.particle_system_behavior,
                                                   optional_size(t.holds_what));
    });
  }
  auto voxel_anim_type_projections() const {
    return view(RulesTypeFamily::VoxelAnimation, [](const ProcessedType& t) {
      // A type whose read flag is unset gets the defaults, even though it has a body. The
      // processed values are laid over either start afterwards; that order matters, since the
      // other way round would lose them.
      voxel_anim_type::VoxelAnimType type =
          t.voxel_anim_read ? voxel_anim_type::VoxelAnimType::from_ini_section(t.native_stored_id, t.body)
                            : voxel_anim_type::VoxelAnimType::with_defaults(t.native_stored_id);
      project_voxel_anim(type, t);
      return type;
    });
  }
  // The two texts are narrowed from optional strings to optional views. Nothing here follows an
  // index into another family, so the overlay type alone is enough.
  auto overlay_type_states() const {
    return view(RulesTypeFamily::Overlay, [](const ProcessedType& t) {
      return OverlayTypeState{t.native_stored_id, t.overlay_damage_levels,
                              t.overlay_explodes, borrowed(t.overlay_cell_anim),
                              t.object_image,     borrowed(t.object_crush_sound)};
    });
  }

  // Steps 2 to 4 of a voxel animation's projection: image name, share flags,
  // angular velocities and model slots from the processed type.
  static void project_voxel_anim(voxel_anim_type::VoxelAnimType& type, const ProcessedType& processed);

  // --- Operations that consume or change the layers --------------------------

  // Moves the events out (the trace keeps an empty list) with a copy of the
  // super weapon count.
  std::pair<processed_type::ConstructionEvents, std::uint64_t> take_constructor_events();
  // Callable only on layers being given up, as in std::move(layers).into_...(). The registry
  // leaves with the trace, so the layers must not be read afterwards.
  std::pair<ini_parser::IniFile, NativeTypeConstructionTrace> into_ini_and_native_type_construction_trace() &&;
  // Also consumes the layers but returns the INI alone; a caller that still needs the registry
  // must use the function above.
  ini_parser::IniFile into_projection_discarding_native_receipt() &&;

  // Finds or allocates the Terrain type a map names. Absent for "", "none"
  // and "<none>"; an error when the type's retained state builds no terrain
  // object type.
  std::expected<std::optional<MapTerrainType>, RulesError> find_or_allocate_map_terrain_type(
      std::string_view name, const TerrainTypeBuilder& builder = owned_terrain_type_builder());

  // The saved-rules check; the first failing check's error.
  std::expected<void, RulesError> validate_saved_state(const ArtStateChecks& checks = owned_art_state_checks()) const;

  // Rebuilds the image and voxel loads of all types after the layers were
  // read from a saved game. On a validation error nothing changes.
  std::expected<void, RulesError> restore_object_image_loads(std::string_view theater_name);
  // Takes the checks and the loads as arguments, so a caller can put its own implementations in
  // place of the owned ones.
  std::expected<void, RulesError> restore_object_image_loads(std::string_view theater_name,
                                                             const ArtStateChecks& checks, ImageLoadHost& loads);

  // Static, with the table passed in, so that a weapon can be projected without a layers object.
  // The weapon should come from that same table, because its indices are meaningful only there.
  static WeaponState weapon_state(const processed_type::FamiliesTable& families, const ProcessedType& weapon);

 private:
  // Stored indices have a fixed 64-bit width, while lists are indexed with size_t. Absence is kept
  // as absence: nullopt stays nullopt, and 0 stays the valid first index.
  static std::optional<std::size_t> optional_size(const std::optional<std::uint64_t>& index) {
    if (!index) return std::nullopt;
    return static_cast<std::size_t>(*index);
  }
  // The view points into the string given here, so the argument must be a member that lives on,
  // not a temporary. An empty string gives a present, empty view.
  static std::optional<std::string_view> borrowed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
  }
};

// The player slot (0 to 119) that "<Player @ A>" to "<Player @ DP>" stands for.
std::optional<std::uint32_t> house_type_player_at(std::string_view name);
// The player-slot house name of a house type index 4475 to 4594.
std::optional<std::string> house_type_player_at_text(std::int32_t index);

}  // namespace rules::native_processing::processed_layers
