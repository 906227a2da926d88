/*
 * A fall-rate step reports an invariant failure and changes none of the fields.
 */
#include "sim/object_fall.h"

#include "util/panic.h"

namespace sim::object_fall {

void ObjectFallState::advance_rate(std::int32_t, std::int32_t, std::int32_t) {
  util::invariant_failed("ObjectFallState::advance_rate is not built yet");
}

}  // namespace sim::object_fall
