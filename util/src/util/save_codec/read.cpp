#include "util/save_codec/read.h"

#include <algorithm>

namespace util::save_codec::detail {

// Every entry for the enum counts: the k entries must name the enum's last k
// variants, each once, and a saved index must not designate one of them.
bool check_absent_variant(Deserializer& d, std::string_view enum_name, std::span<const std::string_view> variants) {
  const auto entries = d.previous()->absent_variants;
  std::size_t added = 0;
  for (const AbsentVariant& entry : entries) added += entry.enum_name == enum_name ? 1 : 0;
  if (added == 0) return true;
  auto index = d.peek_u32();
  if (!index) return d.fail(std::move(index.error()));
  bool trailing = added <= variants.size();
  if (trailing) {
    const auto tail = variants.subspan(variants.size() - added);
    for (const std::string_view name : tail) {
      const auto names = [&](const AbsentVariant& entry) {
        return entry.enum_name == enum_name && entry.variant == name;
      };
      if (std::count_if(entries.begin(), entries.end(), names) != 1) trailing = false;
    }
  }
  const bool selects = *index < variants.size() && *index >= variants.size() - std::min(added, variants.size());
  if (!trailing || selects) return d.fail(Error::custom("invalid {} tag {} for the saved layout", enum_name, *index));
  return true;
}

}  // namespace util::save_codec::detail
