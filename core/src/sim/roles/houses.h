#pragma once

// What the strike steps ask of houses. Calls run on the simulation thread
// and only read.

#include "sim/roles/forward.h"

namespace rules::ini_value {
struct Rgb;
}
namespace sim::intern {
struct InternedId;
}

namespace sim::roles {

class Houses {
 public:
  virtual ~Houses() = default;

  // The house's colour for lasers drawn in house colour.
  virtual rules::ini_value::Rgb house_colour(const Simulation& world, const FrameInputs& inputs,
                                             intern::InternedId house) const = 0;
};

}  // namespace sim::roles
