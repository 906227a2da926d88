#pragma once

// The state hash's section tags: a tag's length in bytes as u64, taken from
// the tag itself, then its bytes in one write. Every module that folds a
// section into the state hash writes its tag here.

#include <string_view>

namespace util::state_hasher {
class StateHasher;
}

namespace sim::state_tag {

void write_tag(util::state_hasher::StateHasher& hasher, std::string_view tag);

}  // namespace sim::state_tag
