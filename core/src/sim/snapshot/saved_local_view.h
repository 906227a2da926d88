#pragma once

// What the local player's interface showed and was doing when a save was
// taken: camera bookmarks, selection, followed object, cursor modes, the
// sidebar's power bar, the radar, the credits counter and the local cell
// lighting. The reader enforces the byte form only; the view's own rules are
// checked when it is restored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "map/lighting.h"
#include "sim/snapshot/saved_radar.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/instances.h"

namespace sim::snapshot::saved_local_view {

// The sidebar's power bar as it animates. The number of segments it can
// show and the timer pacing the bands are not saved.
struct SavedPowerBar {
  // Surplus, output, drain.
  std::array<std::int32_t, 3> counts_surplus_output_drain{};
  std::int32_t cached_output = -1;
  std::int32_t cached_drain = -1;
  std::int32_t flashes_remaining = 0;
  // Start (-1 when stopped), then duration.
  std::array<std::int32_t, 2> flash_timer{};
  bool animating = false;

  friend bool operator==(const SavedPowerBar&, const SavedPowerBar&) = default;

  static constexpr std::string_view kSavedName = "SavedPowerBar";
  template <class V>
  void fields(V& v) {
    v.field("counts_surplus_output_drain", counts_surplus_output_drain);
    v.field("cached_output", cached_output);
    v.field("cached_drain", cached_drain);
    v.field("flashes_remaining", flashes_remaining);
    v.field("flash_timer", flash_timer);
    v.field("animating", animating);
  }
};

// A building waiting to be placed: its type's name, the finished product in
// its factory while it exists, and the house the player commands for.
struct BuildingPlacement {
  std::string type_id;
  std::optional<std::uint64_t> product_id;
  std::string owner;

  friend bool operator==(const BuildingPlacement&, const BuildingPlacement&) = default;

  template <class V>
  void fields(V& v) {
    v.field("type_id", type_id);
    v.field("product_id", product_id);
    v.field("owner", owner);
  }
};

// Variant 0 a building placement, 1 a superweapon aimed, by its type's name.
using SavedTargeting = std::variant<BuildingPlacement, std::string>;

struct SavedCursorModes {
  bool repair = false;
  bool sell = false;
  // Always written false; a load ignores it.
  bool planning = false;
  std::optional<SavedTargeting> targeting;
  bool command_bar_closed = false;
  // The placement preview: the cell under the cursor and its flag.
  std::optional<std::pair<std::pair<std::uint16_t, std::uint16_t>, bool>> foundation;

  friend bool operator==(const SavedCursorModes&, const SavedCursorModes&) = default;

  static constexpr std::string_view kSavedName = "SavedCursorModes";
  template <class V>
  void fields(V& v) {
    v.field("repair", repair);
    v.field("sell", sell);
    v.field("planning", planning);
    v.field("targeting", targeting);
    v.field("command_bar_closed", command_bar_closed);
    v.field("foundation", foundation);
  }
};

using Cell = std::array<std::uint16_t, 2>;

struct SavedLocalView {
  // The cell at the view's centre when each of the four was set.
  std::array<Cell, 4> view_bookmarks{};
  // Selected entity ids in selection order.
  std::vector<std::uint64_t> selection_order;
  // The selection comes from selection commands not yet applied.
  bool selection_order_pending = false;
  std::optional<std::uint64_t> follow_target;
  SavedCursorModes modes;
  std::optional<SavedPowerBar> power_bar;
  std::optional<saved_radar::SavedRadarEvents> radar_events;
  std::optional<saved_radar::SavedRadarHousing> radar_housing;
  std::optional<std::int32_t> credits_counter;
  std::optional<map::lighting::SavedCellLighting> lighting;

  friend bool operator==(const SavedLocalView&, const SavedLocalView&) = default;

  static constexpr std::string_view kSavedName = "SavedLocalView";
  template <class V>
  void fields(V& v) {
    v.field("view_bookmarks", view_bookmarks);
    v.field("selection_order", selection_order);
    v.field("selection_order_pending", selection_order_pending);
    v.field("follow_target", follow_target);
    v.field("modes", modes);
    v.field("power_bar", power_bar);
    v.field("radar_events", radar_events);
    v.field("radar_housing", radar_housing);
    v.field("credits_counter", credits_counter);
    v.field("lighting", lighting);
  }
};

}  // namespace sim::snapshot::saved_local_view

template <>
struct util::save_codec::VariantForm<sim::snapshot::saved_local_view::SavedTargeting> {
  static constexpr std::string_view kName = "SavedTargeting";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"BuildingPlacement", VariantKind::Struct}, {"SuperWeapon", VariantKind::Newtype}}};
};

// The record's codec, compiled once per family (snapshot_parts_saved_<family>.cpp).
TILMARK_SAVE_CODEC_EXTERN(sim::snapshot::saved_local_view::SavedLocalView);
