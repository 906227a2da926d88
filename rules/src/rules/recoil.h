#pragma once

// Turret and barrel recoil settings.

#include <array>
#include <cstdint>
#include <string_view>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::recoil {

struct RecoilControl {
  std::int32_t travel = 0;
  std::int32_t compress_frames = 0;
  std::int32_t recover_frames = 0;
  std::int32_t hold_frames = 0;

  // Travel, compress, recover and hold frames.
  std::array<std::int32_t, 4> parameters() const { return {travel, compress_frames, recover_frames, hold_frames}; }

  static constexpr std::string_view kSavedName = "RecoilControl";
  template <class V>
  void fields(V& v) {
    v.field("travel", travel);
    v.field("compress_frames", compress_frames);
    v.field("recover_frames", recover_frames);
    v.field("hold_frames", hold_frames);
  }
  friend bool operator==(const RecoilControl&, const RecoilControl&) = default;
};

struct RecoilConfig {
  bool enabled = false;
  RecoilControl turret;
  RecoilControl barrel;

  // Reads one pass's keys; each default is the current value, and the
  // barrel's defaults are the turret's values of the same pass.
  void apply_pass(const ini_parser::IniSection& section);

  bool is_enabled() const { return enabled; }
  // The turret's control, then the barrel's.
  std::array<RecoilControl, 2> controls() const { return {turret, barrel}; }

  static constexpr std::string_view kSavedName = "RecoilConfig";
  template <class V>
  void fields(V& v) {
    v.field("enabled", enabled);
    v.field("turret", turret);
    v.field("barrel", barrel);
  }
  friend bool operator==(const RecoilConfig&, const RecoilConfig&) = default;
};

}  // namespace rules::recoil
