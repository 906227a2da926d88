#include "util/save_codec/read.h"

namespace util::save_codec::detail {

bool check_absent_variant(Deserializer& d, std::string_view enum_name, std::span<const std::string_view> variants) {
  for (const AbsentVariant& entry : d.previous()->absent_variants) {
    if (entry.enum_name != enum_name) continue;
    auto index = d.peek_u32();
    if (!index) return d.fail(std::move(index.error()));
    const bool is_last = !variants.empty() && variants.back() == entry.variant;
    const bool selects = *index < variants.size() && variants[*index] == entry.variant;
    if (!is_last || selects) return d.fail(Error::custom("invalid {} tag {} for the saved layout", enum_name, *index));
    return true;
  }
  return true;
}

}  // namespace util::save_codec::detail
