#include "rules/tiberium_type.h"

#include "util/panic.h"

namespace rules::tiberium_type {

bool TiberiumImageState::valid_saved_state(const TiberiumImageState&, std::size_t) {
  util::invariant_failed("TiberiumImageState::valid_saved_state is not built yet");
}

}  // namespace rules::tiberium_type
