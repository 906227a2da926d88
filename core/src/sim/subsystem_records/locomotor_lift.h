#pragma once

// Being lifted or carried, and the credit for a drop or a warp.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace sim::locomotor_lift {

struct LocomotorLift {
  bool swap_active = false;
  // The lift allows its piggybacked jumpjet to end while swapping.
  bool may_end = false;
  // On the holder: the object it holds.
  std::optional<std::uint64_t> target;
  // On the held object: the object that holds it.
  std::optional<std::uint64_t> source;
  friend bool operator==(const LocomotorLift&, const LocomotorLift&) = default;

  static constexpr std::string_view kSavedName = "LocomotorLift";
  template <class V>
  void fields(V& v) {
    v.field("swap_active", swap_active);
    v.field("may_end", may_end, util::save_codec::kJsonDefault);
    v.field("target", target, util::save_codec::kJsonDefault);
    v.field("source", source, util::save_codec::kJsonDefault);
  }
};

// Manipulation of an object by another (a drop or a warp).
struct DropCredit {
  // The object was dropped by a holder; its landing then runs the dropped
  // impact.
  bool being_manipulated = false;
  // The holder that dropped it.
  std::optional<std::uint64_t> manipulated_by;
  // The owning house of that holder.
  std::optional<intern::InternedId> warped_by_house;
  friend bool operator==(const DropCredit&, const DropCredit&) = default;

  static constexpr std::string_view kSavedName = "DropCredit";
  template <class V>
  void fields(V& v) {
    v.field("being_manipulated", being_manipulated);
    v.field("manipulated_by", manipulated_by);
    v.field("warped_by_house", warped_by_house);
  }
};

// Whether a shot of the strength lifts an object of the type's Size: the
// integer against the double, compared in the x87 emulation; an unordered
// Size is never exceeded.
bool shot_strength_exceeds_size(std::int32_t strength, util::native_x87::NativeF64Bits size);

}  // namespace sim::locomotor_lift
