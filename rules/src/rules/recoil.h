#pragma once

// Turret and barrel recoil settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace rules::recoil {

// One part's recoil motion.
struct RecoilControl {
  std::int32_t travel = 0;
  std::int32_t compress_frames = 0;
  std::int32_t recover_frames = 0;
  std::int32_t hold_frames = 0;

  // (distance, out frames, back frames, hold frames).
  std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> parameters() const {
    return {travel, compress_frames, recover_frames, hold_frames};
  }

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
