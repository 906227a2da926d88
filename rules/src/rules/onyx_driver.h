#pragma once

// A techno type's driver rules: the operator it needs, who may drive or
// steal it, and its protected driver.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/saved_real.h"
#include "rules/superweapon_type.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_driver {

using saved_real::Real64;
using superweapon_type::TechnoTypeReference;

struct NoOperator {
  friend bool operator==(NoOperator, NoOperator) = default;
};
struct AnyOperator {
  friend bool operator==(AnyOperator, AnyOperator) = default;
};
// By variant index: 0 no operator required, 1 any infantry, 2 one of the
// listed types.
using OperatorRequirement = std::variant<NoOperator, AnyOperator, std::vector<TechnoTypeReference>>;

struct DriverTypeRules {
  OperatorRequirement operator_;
  bool can_drive = false;
  bool can_be_driven = true;
  std::int32_t kill_pilots = 0;
  bool break_mind_control = true;
  bool theft_allowed = true;
  bool one_time = false;
  bool protected_ = false;
  std::optional<Real64> protected_min_health;

  static constexpr std::string_view kSavedName = "DriverTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("operator", operator_);
    v.field("can_drive", can_drive);
    v.field("can_be_driven", can_be_driven);
    v.field("kill_pilots", kill_pilots);
    v.field("break_mind_control", break_mind_control);
    v.field("theft_allowed", theft_allowed);
    v.field("one_time", one_time);
    v.field("protected", protected_);
    v.field("protected_min_health", protected_min_health);
  }
  friend bool operator==(const DriverTypeRules&, const DriverTypeRules&) = default;

  // A given operator requirement replaces the stored one; then the other
  // keys, each with the current value as default.
  static void read_pass(DriverTypeRules& driver, const ini_parser::IniSection& section,
                        const std::optional<OperatorRequirement>& required);

  const OperatorRequirement& required_operator() const { return operator_; }
  bool is_protected() const { return protected_; }
};

}  // namespace rules::onyx_driver

template <>
struct util::save_codec::VariantForm<rules::onyx_driver::OperatorRequirement> {
  static constexpr std::string_view kName = "OperatorRequirement";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"None", VariantKind::Unit}, {"Any", VariantKind::Unit}, {"Types", VariantKind::Newtype}}};
};
