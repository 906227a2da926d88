#pragma once

// The ore kinds of a rule set: one tiberium type per processed [Tiberiums]
// entry, in allocation order, indexed by a byte id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/onyx_tiberium.h"
#include "rules/tiberium_type.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}
namespace rules::native_processing::processed_layers {
class ProcessedRulesLayers;
}

namespace rules::tiberium_type_registry {

struct TiberiumType {
  onyx_tiberium::TiberiumExtRules onyx;
  std::string name;
  std::vector<std::string> debris;
  std::optional<std::string> ui_name;  // "Name", at most 48 bytes
  util::native_x87::NativeF64Bits growth_percentage = util::native_x87::NativeF64Bits::from_bits(0x3FB999999999999Aull);
  util::native_x87::NativeF64Bits spread_percentage = util::native_x87::NativeF64Bits::from_bits(0x3FB999999999999Aull);
  tiberium_type::TiberiumImageState image;
  std::int32_t color_scheme = 0;
  std::int32_t value = 0;
  std::int32_t power = 0;
  std::int32_t growth = 0;
  std::int32_t spread = 0;
  bool unusable = true;  // no usable image
  tiberium_type::TiberiumTypeId id;

  // The section's own keys; the Onyx rules at their defaults, no debris, a
  // fresh image, colour scheme 0, unusable.
  static TiberiumType from_ini_section(tiberium_type::TiberiumTypeId id, std::string_view name,
                                       const ini_parser::IniSection& section);

  friend bool operator==(const TiberiumType&, const TiberiumType&) = default;
};

class TiberiumTypeRegistry {
 public:
  static constexpr std::size_t kMaxTypes = 256;

  // The processed tiberium types in allocation order, up to 256, each read
  // from its section of the processed INI and given the processed colour
  // scheme, debris and image; a type without a usable image is kept at its
  // index and logged. The Onyx rules are copied only the Onyx way.
  static TiberiumTypeRegistry from_processed_rules(
      const native_processing::processed_layers::ProcessedRulesLayers& layers);

  // None out of range.
  const TiberiumType* get(std::uint8_t id) const { return id < types_.size() ? &types_[id] : nullptr; }
  // None out of range and for an unusable type.
  const TiberiumType* live(std::uint8_t id) const;
  std::size_t len() const { return types_.size(); }
  bool is_empty() const { return types_.empty(); }
  std::span<const TiberiumType> types() const { return types_; }

  friend bool operator==(const TiberiumTypeRegistry&, const TiberiumTypeRegistry&) = default;

 private:
  std::vector<TiberiumType> types_;
};

}  // namespace rules::tiberium_type_registry
