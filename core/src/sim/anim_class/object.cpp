/*
 * Implements an animation record's state hash and the pure queries on it: splitting a coordinate,
 * visibility and error text. The hash feeds fields to the hasher one by one, so the order and
 * width of the writes are part of the result, and changing either changes the hash of an unchanged
 * animation. The fold helpers give flags and optional values one fixed form. Most fields are
 * folded unconditionally, while the viewer list and the tagged parts add bytes only when they are
 * set.
 */
#include "sim/anim_class/object.h"

#include <algorithm>

#include "fmt/format.h"

namespace sim::anim_class::object {

namespace {

using util::state_hasher::StateHasher;

void fold_flag(StateHasher& h, bool value) { h.write_u8(value ? 1 : 0); }

// Folds a presence mark before the value, so an absent id (0) differs from a present id of zero
// (1, then 0).
template <class T, class Fold>
void fold_option(StateHasher& h, const std::optional<T>& value, Fold&& fold) {
  h.write_i64(value ? 1 : 0);
  if (value) fold(*value);
}

void fold_id_option(StateHasher& h, const std::optional<std::uint64_t>& value) {
  fold_option(h, value, [&](std::uint64_t v) { h.write_u64(v); });
}
void fold_interned_option(StateHasher& h, const std::optional<intern::InternedId>& value) {
  fold_option(h, value, [&](intern::InternedId v) { h.write_u32(v.value); });
}

}  // namespace

// For example, x = 700 gives cell 2 and offset 188, and z = 250 gives level 2. The level is capped
// before it is narrowed to a byte: z = 30000 divides to 288, which becomes 255, where the bare
// cast would give 32.
AnimWorldCoord::CellSubZ AnimWorldCoord::to_cell_sub_z() const {
  CellSubZ out;
  out.offset_x = x % 256;
  out.offset_y = y % 256;
  out.cell_x = static_cast<std::uint16_t>(x / 256);
  out.cell_y = static_cast<std::uint16_t>(y / 256);
  // Below 0 the floor is negative and clamps to 0.
  out.level = z < 0 ? 0 : static_cast<std::uint8_t>(std::min(z / 104, 255));
  return out;
}

bool AnimObject::hidden_for(std::optional<intern::InternedId> viewer) const {
  // A present but empty viewer list still overrides draw_runtime.hidden, and the answer is then
  // other_hidden for everyone.
  if (!viewer_hidden) return draw_runtime.hidden;
  if (viewer) {
    for (const auto& [house, hidden] : viewer_hidden->viewers) {
      if (house == *viewer) return hidden;
    }
  }
  return viewer_hidden->other_hidden;
}

void AnimObject::hash(StateHasher& h) const {
  h.write_u64(stable_id);
  h.write_i32(static_cast<std::int32_t>(native_unique_id));
  h.write_u32(type_id);
  h.write_i32(world_coord.x);
  h.write_i32(world_coord.y);
  h.write_i32(world_coord.z);
  h.write_u32(draw_flags);
  h.write_i32(z_adjust);
  // The alternative's index goes in before its value, so colour scheme 3 (1, 0, 3) and house 3 (1,
  // 1, 3) stay apart.
  fold_option(h, remap, [&](const AnimRemap& r) {
    h.write_i64(static_cast<std::int64_t>(r.index()));
    if (const auto* scheme = std::get_if<std::uint8_t>(&r)) h.write_u8(*scheme);
    if (const auto* house = std::get_if<intern::InternedId>(&r)) h.write_u32(house->value);
    if (const auto* extra = std::get_if<RemapExtraBuildingScheme>(&r)) {
      h.write_u32(extra->house.value);
      h.write_u32(extra->palette);
    }
  });
  h.write_i32(effective_end);
  h.write_i32(effective_loop_end);
  h.write_i32(runtime.current_frame);
  h.write_i32(runtime.frame_step);
  h.write_i32(runtime.delay_remaining);
  h.write_u16(runtime.rate_reload);
  h.write_i32(runtime.frame_timer.start_frame);
  h.write_i32(runtime.frame_timer.duration);
  h.write_u8(runtime.loop_remaining);
  fold_flag(h, runtime.first_ai_guard);
  fold_flag(h, runtime.constructor_reverse);
  fold_flag(h, runtime.inactive);
  fold_flag(h, runtime.paused);
  fold_flag(h, runtime.temporal_paused);
  fold_flag(h, draw_runtime.hidden);
  fold_flag(h, draw_runtime.special_hidden);
  h.write_u8(draw_runtime.translucency_ramp);
  fold_flag(h, draw_runtime.forced_translucent);
  // Unlike the options above, an absent list folds no presence mark at all.
  if (viewer_hidden) {
    // The record's name folded as a string, then the marker byte.
    constexpr std::string_view kName = "AnimViewerHidden";
    h.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kName.data()), kName.size()));
    h.write_u8(0xFF);
    h.write_u8(0xFF);
    // The count fixes where the list ends. Entries are folded in list order, so the same pairs in
    // another order give another hash.
    h.write_u64(viewer_hidden->viewers.size());
    for (const auto& [house, hidden] : viewer_hidden->viewers) {
      h.write_u32(house.value);
      fold_flag(h, hidden);
    }
    fold_flag(h, viewer_hidden->other_hidden);
  }
  fold_flag(h, use_cell_drawer);
  fold_flag(h, terrain_attached);
  fold_flag(h, in_logic_vector);
  fold_id_option(h, owner_entity);
  fold_option(h, building_slot, [&](const BuildingLink& link) {
    h.write_u64(link.first);
    h.write_u8(link.second);
  });
  fold_flag(h, start_sound_active);
  fold_interned_option(h, stop_sound_id);
  fold_flag(h, completed);
  fold_flag(h, building_anim);
  // Later parts, each only when it differs from its default.
  if (no_effects) {
    // The tag names the part that follows, which keeps one optional part from being mistaken for
    // another when those between them are left out.
    util::state_hasher::write_tag(h, "anim-no-effects-v1");
    h.write_u8(1);
  }
  // Compares bit patterns, not numbers, so the test matches exactly what is folded.
  if (damage_accumulator.bits() != kDamageAccumulatorStart.bits()) {
    util::state_hasher::write_tag(h, "anim-damage-accumulator-v1");
    h.write_u64(damage_accumulator.bits());
  }
  // Either value brings in both folds, and their presence marks tell a house alone from a bullet
  // alone.
  if (owner_house || attached_bullet) {
    util::state_hasher::write_tag(h, "anim-owner-house-bullet-v1");
    fold_interned_option(h, owner_house);
    fold_id_option(h, attached_bullet);
  }
  if (invoker || invoker_house) {
    util::state_hasher::write_tag(h, "anim-invoker-v1");
    fold_id_option(h, invoker);
    fold_interned_option(h, invoker_house);
  }
  if (flaming_guy) {
    util::state_hasher::write_tag(h, "anim-flaming-guy-v1");
    fold_option(h, flaming_guy->destination, [&](const AnimWorldCoord& c) {
      h.write_i32(c.x);
      h.write_i32(c.y);
      h.write_i32(c.z);
    });
    h.write_i32(flaming_guy->retries);
    fold_flag(h, flaming_guy->expired);
    const AnimFallState& fall = flaming_guy->fall;
    h.write_i32(fall.rate);
    fold_flag(h, fall.parachuted);
    fold_id_option(h, fall.parachute_animation);
    fold_flag(h, fall.falling);
    fold_flag(h, fall.was_falling);
    fold_flag(h, fall.dropped_as_bomb);
  }
  if (owner_terrain) {
    util::state_hasher::write_tag(h, "anim-owner-terrain-v1");
    h.write_u64(*owner_terrain);
  }
  // These two are folded every time and without a tag, although they follow the optional parts.
  fold_flag(h, display.marked_on_map);
  h.write_i32(display.y_sort_adjust);
}

// All the conditions must hold. A low-detail-only animation at level 2 stays undrawn even when the
// setting is 2, and special_hidden counts only together with special_hidden_applies.
bool anim_draw_detail_visible(const AnimDetailInputs& in) {
  return (!in.low_detail_only || in.detail_level <= 1) && !in.hidden && in.detail_level <= in.detail_setting &&
         !(in.special_hidden && in.special_hidden_applies);
}

std::string AnimSpawnError::message() const {
  switch (kind) {
    case Kind::MissingType:
      return fmt::format("animation type id {} does not resolve to bound runtime metadata", type_id);
    case Kind::UnboundType:
      return fmt::format("animation type [{}] has no bound SHP frame count", type_name);
    case Kind::DuplicateId:
      return fmt::format("animation stable id {} collided with an existing object", stable_id);
    case Kind::LaunchOutOfDomain:
      return fmt::format("bouncing animation [{}] launched outside the verified x87 domain: {}", type_name, cause);
    case Kind::Tiberium:
      return cause;
  }
  // Reached only if kind holds a number outside its enumerators, as each case above returns.
  return cause;
}

}  // namespace sim::anim_class::object
