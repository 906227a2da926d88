#pragma once

// The recoil of a voxel unit's turret and barrel. Recoil arithmetic is the
// host's 32-bit and 64-bit floating point, as the retail engine's is.

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/recoil.h"

namespace sim::game_entity::voxel_recoil {

struct Recoil {
  rules::recoil::RecoilControl control;
  // The travel added each frame.
  float step = 0.0F;
  float travel = 0.0F;
  // 0 idle, 1 moving out, 2 holding, 3 returning.
  std::int32_t state = 0;
  std::int32_t left = 0;

  void fire();
  void update();

  friend bool operator==(const Recoil&, const Recoil&) = default;

  static constexpr std::string_view kSavedName = "Recoil";
  template <class V>
  void fields(V& v) {
    v.field("control", control);
    v.field("step", step);
    v.field("travel", travel);
    v.field("state", state);
    v.field("left", left);
  }
};

struct VoxelRecoil {
  // 0 the turret, 1 the barrel.
  std::array<Recoil, 2> parts{};

  friend bool operator==(const VoxelRecoil&, const VoxelRecoil&) = default;

  static constexpr std::string_view kSavedName = "VoxelRecoil";
  template <class V>
  void fields(V& v) {
    v.field("parts", parts);
  }
};

// The two travels and whether either part is moving.
struct RecoilReading {
  float turret_travel = 0.0F;
  float barrel_travel = 0.0F;
  bool moving = false;
  friend bool operator==(const RecoilReading&, const RecoilReading&) = default;
};

}  // namespace sim::game_entity::voxel_recoil
