// Being lifted or carried.

#include "sim/subsystem_records/locomotor_lift.h"

#include "util/native_x87/masked.h"

namespace sim::locomotor_lift {

bool shot_strength_exceeds_size(std::int32_t strength, util::native_x87::NativeF64Bits size) {
  using util::native_x87::MaskedX87Chop53;
  using util::native_x87::MaskedX87Ordering;
  // Only Greater passes, so a tie does not lift: strength 3 against Size 3.0 gives false, strength
  // 4 gives true.
  return MaskedX87Chop53::compare(MaskedX87Chop53::load_i32(strength), MaskedX87Chop53::load_f64(size.bits())) ==
         MaskedX87Ordering::Greater;
}

}  // namespace sim::locomotor_lift
