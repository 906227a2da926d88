#include "rules/foundation.h"

#include "util/ascii.h"

namespace rules::foundation {

std::uint8_t foundation_def(std::string_view name) {
  for (std::size_t i = 0; i < kStockFoundationNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(kStockFoundationNames[i], name)) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

}  // namespace rules::foundation
