#pragma once

// The open answer of the standard foundation outlines, which no production
// step asks yet.

#include <array>
#include <cstdint>
#include <span>

#include "sim/movement/factory_exit.h"

namespace sim::match::open_questions {

// --- rules (the standard foundation table's outlines) ---
// The rules hold no outline of a standard foundation; each answers as the
// rules pad a custom foundation that lists none: ten slots of the end
// marker, then the end marker. Its exit entry is the end marker, far off any
// map, and an exit asked of it does not stop the program.
class OpenStandardOutlines final : public movement::factory_exit::StandardOutlineHost {
 public:
  std::span<const movement::factory_exit::FoundationPoint> standard_outline(std::uint8_t) const override {
    return kPadded;
  }

 private:
  static constexpr std::array<movement::factory_exit::FoundationPoint, movement::factory_exit::kExitEntry + 1> kPadded =
      [] {
        std::array<movement::factory_exit::FoundationPoint, movement::factory_exit::kExitEntry + 1> outline{};
        outline.fill(rules::foundation::kOutlineEnd);
        return outline;
      }();
};

}  // namespace sim::match::open_questions
