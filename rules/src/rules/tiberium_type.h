#pragma once

// The identity of a tiberium type, the binding of its image to overlay
// slots, and the errors of that binding.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "util/save_codec/forms.h"

#include "rules/error.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::tiberium_type {

// The slot number of a tiberium type; its text form is TiberiumTypeId(n).
struct TiberiumTypeId {
  std::uint8_t value = 0;
  std::string text() const;
  friend constexpr auto operator<=>(const TiberiumTypeId&, const TiberiumTypeId&) = default;
};

struct TiberiumImageState {
  std::optional<std::uint32_t> base_overlay;  // the first overlay slot of the image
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

// A tiberium type's image cannot be bound to overlay slots.
class TiberiumImageError {
 public:
  struct MissingType {
    TiberiumTypeId tiberium;
    friend bool operator==(const MissingType&, const MissingType&) = default;
  };
  struct UnboundImage {
    TiberiumTypeId tiberium;
    friend bool operator==(const UnboundImage&, const UnboundImage&) = default;
  };
  struct MissingOverlay {
    std::int32_t overlay = 0;
    friend bool operator==(const MissingOverlay&, const MissingOverlay&) = default;
  };
  struct InvalidDivisor {
    TiberiumTypeId tiberium;
    std::string field;
    std::int32_t value = 0;
    friend bool operator==(const InvalidDivisor&, const InvalidDivisor&) = default;
  };
  struct InvalidSlope {
    TiberiumTypeId tiberium;
    std::uint8_t slope = 0;
    friend bool operator==(const InvalidSlope&, const InvalidSlope&) = default;
  };
  using Variant = std::variant<MissingType, UnboundImage, MissingOverlay, InvalidDivisor, InvalidSlope>;

  template <class Alternative>
    requires std::is_constructible_v<Variant, Alternative&&>
  TiberiumImageError(Alternative&& alternative)  // NOLINT(google-explicit-constructor)
      : variant_(std::forward<Alternative>(alternative)) {}

  const Variant& variant() const { return variant_; }
  // The error's message, e.g. "Tiberium slot TiberiumTypeId(2) does not exist".
  std::string message() const;
  // The variant name with its payload, e.g. MissingType(TiberiumTypeId(2)).
  std::string debug_text() const;
  friend bool operator==(const TiberiumImageError&, const TiberiumImageError&) = default;

 private:
  Variant variant_;
};

}  // namespace rules::tiberium_type

template <>
struct util::save_codec::NewtypeForm<rules::tiberium_type::TiberiumTypeId> {
  static constexpr std::string_view kName = "TiberiumTypeId";
  using Inner = std::uint8_t;
  static Inner get(const rules::tiberium_type::TiberiumTypeId& v) { return v.value; }
  static void set(rules::tiberium_type::TiberiumTypeId& v, Inner inner) { v.value = inner; }
};
