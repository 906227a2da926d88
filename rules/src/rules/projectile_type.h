#pragma once

// A projectile type's art read state.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rules::projectile_type {

struct ProjectileArtState {
  std::int32_t color_scheme = 0;
  bool degenerates = false;
  bool airburst = false;
  bool inviso = false;
  bool inverse_rotates = false;
  bool flat = false;
  bool anim_palette = false;
  std::uint8_t anim_low = 0;
  std::uint8_t anim_high = 0;
  std::uint8_t anim_rate = 0;
  std::int32_t spawn_delay = 0;
  std::optional<std::string> trailer;
  bool use_line_trail = false;
  std::array<std::uint8_t, 3> line_trail_color{};
  std::int32_t line_trail_color_decrement = 0;

  static constexpr std::string_view kSavedName = "ProjectileArtState";
  template <class V>
  void fields(V& v) {
    v.field("color_scheme", color_scheme);
    v.field("degenerates", degenerates);
    v.field("airburst", airburst);
    v.field("inviso", inviso);
    v.field("inverse_rotates", inverse_rotates);
    v.field("flat", flat);
    v.field("anim_palette", anim_palette);
    v.field("anim_low", anim_low);
    v.field("anim_high", anim_high);
    v.field("anim_rate", anim_rate);
    v.field("spawn_delay", spawn_delay);
    v.field("trailer", trailer);
    v.field("use_line_trail", use_line_trail);
    v.field("line_trail_color", line_trail_color);
    v.field("line_trail_color_decrement", line_trail_color_decrement);
  }
  friend bool operator==(const ProjectileArtState&, const ProjectileArtState&) = default;
};

}  // namespace rules::projectile_type
