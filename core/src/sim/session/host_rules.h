#pragma once

// The host's personal rule switches that a launch carries with its options,
// and the retired shared rules file a host may still name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/personal_rules.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::session {

struct HostRules {
  static constexpr std::string_view kSavedName = "HostRules";
  bool terrain_deformation = false;
  std::uint8_t superweapon_limit = 0;
  bool building_production_queue = false;
  std::uint32_t wasm_budget = 0;
  bool automation_allowed = false;
  // The retired form in which a host shared a whole rules file; kept so that
  // applying the rules can refuse such a host.
  std::optional<std::string> personal_rules{};

  // Every switch off and both numbers 0; the retired text is not looked at.
  bool is_empty() const {
    return !terrain_deformation && superweapon_limit == 0 && !building_production_queue && wasm_budget == 0 &&
           !automation_allowed;
  }
  // The personal rules the switches describe; a host that shares the
  // retired rules file is refused.
  util::Result<rules::personal_rules::PersonalRules> to_personal_rules() const;

  template <class V>
  void fields(V& v) {
    using util::save_codec::json_skip_if;
    constexpr auto kOptional = util::save_codec::kJsonDefault;
    const auto off = json_skip_if([](bool on) { return !on; });
    v.field("terrain_deformation", terrain_deformation, kOptional, off);
    v.field("superweapon_limit", superweapon_limit, kOptional, json_skip_if([](std::uint8_t n) { return n == 0; }));
    v.field("building_production_queue", building_production_queue, kOptional, off);
    v.field("wasm_budget", wasm_budget, kOptional, json_skip_if([](std::uint32_t n) { return n == 0; }));
    v.field("automation_allowed", automation_allowed, kOptional, off);
    // Written when held, so that a launch read back keeps it.
    v.field("personal_rules", personal_rules, kOptional,
            json_skip_if([](const std::optional<std::string>& text) { return !text; }));
  }
  friend bool operator==(const HostRules&, const HostRules&) = default;
};

}  // namespace sim::session
