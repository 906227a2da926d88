#pragma once

// Ammunition of objects whose type has it, and the type values its reload
// rules read.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/native_x87.h"

namespace sim::ammo {

// A vehicle reload asked of a unit without a locomotor to ask.
struct ReloadWithoutLocomotor {
  static constexpr std::string_view message() { return "Unit Reload736CA0 requires ILocomotion+10 (E_POINTER)"; }
  friend bool operator==(ReloadWithoutLocomotor, ReloadWithoutLocomotor) = default;
};

// The values of an object's type that ammunition and reloading read.
struct AmmoType {
  // −1 means the type has no ammunition.
  std::int32_t ammo = -1;
  std::int32_t reload = 0;
  // −1 when not set.
  std::int32_t empty_reload = -1;
  std::int32_t reload_increment = 0;
  std::int32_t pip_wrap = 0;
  // Full hit points.
  std::int32_t strength = 0;
  bool damage_reduces_readiness = false;
  util::native_x87::NativeF32Bits readiness_factor;
  // A unit's reload runs on while it moves.
  bool reload_while_moving = false;
  // The extension's reload amounts: `empty_reload_amount` at count 0 when set.
  std::int32_t reload_amount = 1;
  std::optional<std::int32_t> empty_reload_amount;

  // The reload delay for a count of n shots.
  std::int32_t reload_delay(std::int32_t n) const;
  // The extension's reload amount for the current count.
  std::int32_t onyx_reload_amount(std::int32_t current) const {
    return current == 0 && empty_reload_amount ? *empty_reload_amount : reload_amount;
  }
};

struct TechnoAmmo {
  std::int32_t current = 0;
  std::int32_t max = 0;
  bool pending_release = false;
  std::optional<std::uint64_t> dock;

  // `current` less `capacity` × factor × damage / strength in the retail
  // 53-bit arithmetic, truncated; never below 0.
  void reduce_readiness(std::int32_t damage, std::int32_t strength, std::int32_t capacity,
                        util::native_x87::NativeF32Bits factor);

  friend bool operator==(const TechnoAmmo&, const TechnoAmmo&) = default;

  static constexpr std::string_view kSavedName = "TechnoAmmo";
  template <class V>
  void fields(V& v) {
    v.field("current", current);
    v.field("max", max);
    v.field("pending_release", pending_release);
    v.field("dock", dock);
  }
};

}  // namespace sim::ammo
