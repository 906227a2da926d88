#pragma once

// The record of one live animation: its frame stepping, drawing, owner and
// damage state, its state-hash fold and saved form, and the pure queries
// the world and the drawing read of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/bounce/bounce_state.h"
#include "sim/components/object_fall.h"
#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"
#include "util/state_hasher.h"

namespace sim::anim_class::object {

using util::native_x87::NativeF64Bits;

// Ids at or above this are presentation-only animations.
inline constexpr std::uint64_t kPresentationIdBase = std::uint64_t{1} << 56;
constexpr bool is_presentation_id(std::uint64_t id) { return (id >> 56) != 0; }

// 1.0: an untouched damage accumulator.
inline constexpr NativeF64Bits kDamageAccumulatorStart = NativeF64Bits::from_bits(0x3FF0000000000000ull);

// In leptons: 256 to a cell, 104 to a height level.
struct AnimWorldCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(const AnimWorldCoord&, const AnimWorldCoord&) = default;

  struct CellSubZ {
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::uint16_t cell_x = 0;
    std::uint16_t cell_y = 0;
    std::uint8_t level = 0;
    friend bool operator==(const CellSubZ&, const CellSubZ&) = default;
  };
  // Cells truncate toward zero, offsets keep the coordinate's sign; the
  // level is floor(z / 104) clamped to 0..255.
  CellSubZ to_cell_sub_z() const;

  static constexpr std::string_view kSavedName = "AnimWorldCoord";
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
    v.field("z", z);
  }
};

struct AnimRuntime {
  std::int32_t current_frame = 0;
  // +1, or -1 while playing backwards.
  std::int32_t frame_step = 1;
  std::int32_t delay_remaining = 0;
  // Frames between frame steps; 0 stops stepping.
  std::uint16_t rate_reload = 0;
  timer::CdTimer frame_timer{timer::CdTimer::kStopped, timer::CdTimer::kStopped};
  // 255 never counts down.
  std::uint8_t loop_remaining = 1;
  // Set at creation; the first visit only clears it.
  bool first_ai_guard = true;
  bool constructor_reverse = false;
  // The next visit destroys the animation.
  bool inactive = false;
  bool paused = false;
  bool temporal_paused = false;
  friend bool operator==(const AnimRuntime&, const AnimRuntime&) = default;

  // Due: stepping, unpaused and the frame timer run out at `frame`.
  bool due(std::int32_t frame) const {
    return !paused && !temporal_paused && rate_reload != 0 && frame_timer.has_run_out(frame);
  }

  static constexpr std::string_view kSavedName = "AnimRuntime";
  template <class V>
  void fields(V& v) {
    v.field("current_frame", current_frame);
    v.field("frame_step", frame_step);
    v.field("delay_remaining", delay_remaining);
    v.field("rate_reload", rate_reload);
    v.field("frame_timer", frame_timer);
    v.field("loop_remaining", loop_remaining);
    v.field("first_ai_guard", first_ai_guard);
    v.field("constructor_reverse", constructor_reverse);
    v.field("inactive", inactive);
    v.field("paused", paused);
    v.field("temporal_paused", temporal_paused);
  }
};

struct AnimDrawRuntime {
  bool hidden = false;
  bool special_hidden = false;
  std::uint8_t translucency_ramp = 0;
  bool forced_translucent = false;
  friend bool operator==(const AnimDrawRuntime&, const AnimDrawRuntime&) = default;

  static constexpr std::string_view kSavedName = "AnimDrawRuntime";
  template <class V>
  void fields(V& v) {
    v.field("hidden", hidden);
    v.field("special_hidden", special_hidden);
    v.field("translucency_ramp", translucency_ramp);
    v.field("forced_translucent", forced_translucent);
  }
};

struct AnimDisplayState {
  bool marked_on_map = false;
  std::int32_t y_sort_adjust = 0;
  friend bool operator==(const AnimDisplayState&, const AnimDisplayState&) = default;

  static constexpr std::string_view kSavedName = "AnimDisplayState";
  template <class V>
  void fields(V& v) {
    v.field("marked_on_map", marked_on_map);
    v.field("y_sort_adjust", y_sort_adjust);
  }
};

struct RemapExtraBuildingScheme {
  intern::InternedId house{};
  std::uint32_t palette = 0;
  friend bool operator==(const RemapExtraBuildingScheme&, const RemapExtraBuildingScheme&) = default;
  template <class V>
  void fields(V& v) {
    v.field("house", house);
    v.field("palette", palette);
  }
};
// In saved index order: ColorScheme (a house colour index), House,
// ExtraBuildingScheme.
using AnimRemap = std::variant<std::uint8_t, intern::InternedId, RemapExtraBuildingScheme>;

struct AnimViewerHidden {
  // Searched front to back; the first match wins.
  std::vector<std::pair<intern::InternedId, bool>> viewers;
  // The answer for a house not in the list.
  bool other_hidden = false;
  friend bool operator==(const AnimViewerHidden&, const AnimViewerHidden&) = default;

  static constexpr std::string_view kSavedName = "AnimViewerHidden";
  template <class V>
  void fields(V& v) {
    v.field("viewers", viewers);
    v.field("other_hidden", other_hidden);
  }
};

// An object's fall, as the object itself keeps it.
using AnimFallState = object_fall::ObjectFallState;

struct FlamingGuyState {
  std::optional<AnimWorldCoord> destination;
  std::int32_t retries = 0;
  bool expired = false;
  AnimFallState fall;
  friend bool operator==(const FlamingGuyState&, const FlamingGuyState&) = default;

  static constexpr std::string_view kSavedName = "FlamingGuyState";
  template <class V>
  void fields(V& v) {
    v.field("destination", destination);
    v.field("retries", retries);
    v.field("expired", expired);
    v.field("fall", fall);
  }
};

// (building entity id, slot or fire index).
using BuildingLink = std::pair<std::uint64_t, std::uint8_t>;

struct AnimObject {
  std::uint64_t stable_id = 0;
  std::uint32_t native_unique_id = 0;
  std::uint32_t type_id = 0;
  // An offset from the owner's position while owner_entity is set.
  AnimWorldCoord world_coord;
  // Bits 1 and 2: the translucency selector (2, 4, 6: 25, 50, 75 %).
  std::uint32_t draw_flags = 0;
  std::int32_t z_adjust = 0;
  std::optional<AnimRemap> remap;
  std::int32_t effective_end = 0;
  std::int32_t effective_loop_end = 0;
  AnimRuntime runtime;
  AnimDrawRuntime draw_runtime;
  // When present it replaces draw_runtime.hidden for drawing.
  std::optional<AnimViewerHidden> viewer_hidden;
  bool use_cell_drawer = false;
  bool terrain_attached = false;
  bool no_effects = false;
  NativeF64Bits damage_accumulator = kDamageAccumulatorStart;
  std::optional<std::uint64_t> owner_entity;
  bool building_anim = false;
  std::optional<std::uint64_t> invoker;
  std::optional<intern::InternedId> invoker_house;
  bool completed = false;
  bool start_sound_active = false;
  std::optional<intern::InternedId> stop_sound_id;
  AnimDisplayState display;
  std::optional<bounce::BounceState> bounce;
  std::optional<FlamingGuyState> flaming_guy;
  std::optional<intern::InternedId> owner_house;
  std::optional<std::uint64_t> attached_bullet;
  std::optional<std::uint64_t> owner_terrain;

  // Not saved. Hashed: building_slot, in_logic_vector.
  std::optional<BuildingLink> building_slot;
  std::optional<BuildingLink> damage_fire_slot;
  bool in_logic_vector = false;
  // Absent for a simulation animation; for a presentation one, its layer.
  std::optional<std::optional<std::uint8_t>> presentation;
  std::uint64_t presentation_order = 0;

  bool is_presentation() const { return presentation.has_value(); }
  std::optional<std::uint8_t> presentation_layer() const { return presentation ? *presentation : std::nullopt; }

  // The viewer's answer when viewer_hidden is present (other_hidden for a
  // house not listed or no viewer), else draw_runtime.hidden.
  bool hidden_for(std::optional<intern::InternedId> viewer) const;

  // The record's fold (without the bounce, which the world's section folds
  // after it).
  void hash(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const AnimObject&, const AnimObject&) = default;

  static constexpr std::string_view kSavedName = "AnimObject";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    v.field("native_unique_id", native_unique_id);
    v.field("type_id", type_id);
    v.field("world_coord", world_coord);
    v.field("draw_flags", draw_flags);
    v.field("z_adjust", z_adjust);
    v.field("remap", remap);
    v.field("effective_end", effective_end);
    v.field("effective_loop_end", effective_loop_end);
    v.field("runtime", runtime);
    v.field("draw_runtime", draw_runtime);
    v.field("viewer_hidden", viewer_hidden);
    v.field("use_cell_drawer", use_cell_drawer);
    v.field("terrain_attached", terrain_attached);
    v.field("no_effects", no_effects);
    v.field("damage_accumulator", damage_accumulator);
    v.field("owner_entity", owner_entity);
    v.field("building_anim", building_anim);
    v.field("invoker", invoker);
    v.field("invoker_house", invoker_house);
    v.field("completed", completed);
    v.field("start_sound_active", start_sound_active);
    v.field("stop_sound_id", stop_sound_id);
    v.field("display", display);
    v.field("bounce", bounce);
    v.field("flaming_guy", flaming_guy);
    v.field("owner_house", owner_house);
    v.field("attached_bullet", attached_bullet);
    v.field("owner_terrain", owner_terrain);
  }
};

// The draw-detail test of the drawing.
struct AnimDetailInputs {
  std::int32_t detail_level = 0;
  std::int32_t detail_setting = 0;
  bool low_detail_only = false;
  bool hidden = false;
  bool special_hidden = false;
  bool special_hidden_applies = false;
};
bool anim_draw_detail_visible(const AnimDetailInputs& in);

// The error of creating an animation.
struct AnimSpawnError {
  enum class Kind : std::uint8_t { MissingType, UnboundType, DuplicateId, LaunchOutOfDomain, Tiberium };
  Kind kind = Kind::MissingType;
  std::uint32_t type_id = 0;
  std::string type_name;
  std::uint64_t stable_id = 0;
  // The wrapped error's text (the x87 error, the tiberium image error).
  std::string cause;
  std::string message() const;
};

}  // namespace sim::anim_class::object

template <>
struct util::save_codec::VariantForm<sim::anim_class::object::AnimRemap> {
  static constexpr std::string_view kName = "AnimRemap";
  static constexpr std::array<VariantInfo, 3> kVariants = {{{"ColorScheme", VariantKind::Newtype},
                                                            {"House", VariantKind::Newtype},
                                                            {"ExtraBuildingScheme", VariantKind::Struct}}};
};
