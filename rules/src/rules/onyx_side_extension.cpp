#include "rules/onyx_side_extension.h"

#include "util/panic.h"

namespace rules::onyx_side_extension {

OnyxSideExtension extra_side_defaults(std::size_t) {
  util::invariant_failed("OnyxSideExtension::extra_side_defaults is not built yet");
}

const OnyxSideExtension& extra_side_defaults_shared() {
  util::invariant_failed("OnyxSideExtension::extra_side_defaults_shared is not built yet");
}

}  // namespace rules::onyx_side_extension
