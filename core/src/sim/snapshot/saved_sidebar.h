#pragma once

// The sidebar's cameo order and the tactical view a saved game keeps beside
// the world, with the checks a load makes of them before the interface
// takes them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/intern/intern.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::snapshot {

using intern::InternedId;

enum class ProductionCategory : std::uint8_t { Building, Defense, Infantry, Vehicle, Aircraft, Ship };

// The factory visit a cameo is linked to.
struct ProductionFactoryVisit {
  InternedId type_id;
  ProductionCategory category = ProductionCategory::Building;
  std::uint64_t construction_order = 0;

  friend bool operator==(const ProductionFactoryVisit&, const ProductionFactoryVisit&) = default;

  static constexpr std::string_view kSavedName = "ProductionFactoryVisit";
  template <class V>
  void fields(V& v) {
    v.field("type_id", type_id);
    v.field("category", category);
    v.field("construction_order", construction_order);
  }
};

// Variant 0 an object type's cameo, 1 a superweapon's, each by its name.
using SavedCameoId = std::variant<InternedId, InternedId>;
inline constexpr std::size_t kObjectCameo = 0;
inline constexpr std::size_t kSuperWeaponCameo = 1;

// The four strips in tab order: buildings, defences, infantry, vehicles.
inline constexpr std::size_t kStrips = 4;
template <class T>
using PerStrip = std::array<std::vector<T>, kStrips>;

struct SavedSidebarOrder {
  InternedId owner;
  PerStrip<SavedCameoId> strips;
  // Per cameo position, the frame until which it flashes.
  PerStrip<std::int32_t> flash_deadlines;
  std::int32_t redraw_until = 0;
  // Per cameo, its production request state 0 to 2.
  PerStrip<std::uint8_t> request_states;
  PerStrip<std::optional<ProductionFactoryVisit>> factory_links;
  // Ascending, each at most once.
  std::vector<ProductionCategory> prediction_categories;
  std::uint8_t active_tab = 0;

  // The owner's strips, every cameo without flash, request or link, tab 0.
  static SavedSidebarOrder with_strips(InternedId owner, PerStrip<SavedCameoId> strips);

  friend bool operator==(const SavedSidebarOrder&, const SavedSidebarOrder&) = default;

  static constexpr std::string_view kSavedName = "SavedSidebarOrder";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("strips", strips);
    v.field("flash_deadlines", flash_deadlines);
    v.field("redraw_until", redraw_until);
    v.field("request_states", request_states);
    v.field("factory_links", factory_links);
    v.field("prediction_categories", prediction_categories);
    v.field("active_tab", active_tab);
  }
};

// The cameos one strip admits unless the rule set lifts the limit.
inline constexpr std::size_t kStripCapacity = 76;
// A strip's flash list may run this long even with fewer cameos.
inline constexpr std::size_t kFlashListRoom = 75;

// The checks of a read order that need neither the rules nor the world, in
// the load's order: the active tab, repeated prediction categories, then
// per strip the list lengths, the request states and the capacity, then per
// cameo a superweapon's request and link and a repeated identity. The
// message is the rule's text; the loader adds "invalid saved sidebar order".
util::Result<> check_saved_order(const SavedSidebarOrder& order, bool capacity_lifted);

struct SavedTacticalView {
  // The world pixel at the view's centre, x then y. The singles are only
  // carried and checked by their bits, never computed with.
  std::array<float, 2> view_center_world_pixels{};
  float zoom = 1.0F;
  // The pending scroll: from, to, rate and progress (bits of singles).
  std::array<std::int32_t, 2> focus_start{};
  std::array<std::int32_t, 2> focus_target{};
  std::uint32_t focus_rate_bits = 0;
  std::uint32_t focus_progress_bits = 0;
  // All ones when the scroll has not advanced.
  std::uint32_t last_ai_frame = 0xFFFFFFFF;

  friend bool operator==(const SavedTacticalView&, const SavedTacticalView&) = default;

  static constexpr std::string_view kSavedName = "SavedTacticalView";
  template <class V>
  void fields(V& v) {
    v.field("view_center_world_pixels", view_center_world_pixels);
    v.field("zoom", zoom);
    v.field("focus_start", focus_start);
    v.field("focus_target", focus_target);
    v.field("focus_rate_bits", focus_rate_bits);
    v.field("focus_progress_bits", focus_progress_bits);
    v.field("last_ai_frame", last_ai_frame);
  }
};

// A finite centre and a zoom above 0 up to 4.0, one of the camera's focus
// rates, and a focus progress from 0 to 1. The message is the rule's text;
// the loader adds "invalid saved tactical view".
util::Result<> check_saved_tactical_view(const SavedTacticalView& view);

}  // namespace sim::snapshot

template <>
struct util::save_codec::EnumForm<sim::snapshot::ProductionCategory> {
  static constexpr std::string_view kName = "ProductionCategory";
  static constexpr std::array<std::string_view, 6> kVariants = {"Building", "Defense",  "Infantry",
                                                                "Vehicle",  "Aircraft", "Ship"};
};

template <>
struct util::save_codec::VariantForm<sim::snapshot::SavedCameoId> {
  static constexpr std::string_view kName = "SavedCameoId";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Object", VariantKind::Newtype}, {"SuperWeapon", VariantKind::Newtype}}};
};
