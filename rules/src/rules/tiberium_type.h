#pragma once

// The binding of a tiberium type to its overlay images.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "rules/error.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::tiberium_type {

struct TiberiumImageState {
  std::optional<std::uint32_t> base_overlay;
  std::int32_t density_levels = 0;
  std::int32_t primary_count = 0;
  std::int32_t slope_count = 0;

  static constexpr std::string_view kSavedName = "TiberiumImageState";
  template <class V>
  void fields(V& v) {
    v.field("base_overlay", base_overlay);
    v.field("density_levels", density_levels);
    v.field("primary_count", primary_count);
    v.field("slope_count", slope_count);
  }
  friend bool operator==(const TiberiumImageState&, const TiberiumImageState&) = default;

  // Reads one pass's "Image" key; a block beyond the overlay list fails and
  // leaves the state as it was.
  std::expected<void, RulesError> read_ini(const ini_parser::IniSection& section, std::size_t overlay_count);

  // The base overlay lies below the overlay count and the counts have the
  // stock shape.
  static bool valid_saved_state(const TiberiumImageState& image, std::size_t overlay_count);
};

}  // namespace rules::tiberium_type
