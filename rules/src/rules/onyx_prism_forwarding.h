#pragma once

// A building type's prism forwarding settings: whether its towers forward
// or attack, which tower types join its network, the network's limits and
// the support weapons.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_prism_forwarding {

// Yes both attacks and forwards.
enum class PrismForwardingMode : std::uint32_t { No, Yes, Forward, Attack };

struct PrismForwardingRules {
  bool initialized = false;  // the type's first read has happened
  PrismForwardingMode mode = PrismForwardingMode::No;
  std::vector<std::string> targets_;  // tower types accepted in the network
  std::optional<std::int32_t> max_feeds_;
  std::int32_t max_chain_length = 1;
  std::optional<std::int32_t> max_network_size_;
  std::optional<std::int32_t> support_modifier_;
  std::int32_t damage_add = 0;
  std::int32_t intensity = -2;
  std::int32_t charge_delay = 1;  // frames; never below 1 after a read
  bool to_allies = false;
  bool break_support = false;
  std::int32_t support_weapon_index_ = -1;  // weapon slot 2 to 17, -1 while none is assigned
  std::int32_t elite_support_weapon_index_ = -1;

  static constexpr std::string_view kSavedName = "PrismForwardingRules";
  template <class V>
  void fields(V& v) {
    v.field("initialized", initialized);
    v.field("mode", mode);
    v.field("targets", targets_);
    v.field("max_feeds", max_feeds_);
    v.field("max_chain_length", max_chain_length);
    v.field("max_network_size", max_network_size_);
    v.field("support_modifier", support_modifier_);
    v.field("damage_add", damage_add);
    v.field("intensity", intensity);
    v.field("charge_delay", charge_delay);
    v.field("to_allies", to_allies);
    v.field("break_support", break_support);
    v.field("support_weapon_index", support_weapon_index_);
    v.field("elite_support_weapon_index", elite_support_weapon_index_);
  }
  friend bool operator==(const PrismForwardingRules&, const PrismForwardingRules&) = default;

  // Reads one pass's keys; true when the mode after the read is not No.
  // The first read makes a type named as the prism type a tower (Yes) and
  // lets every tower accept its own type; `targets` are the existing
  // building types that "PrismForwarding.Targets" names, when given.
  bool read_pass(const ini_parser::IniSection& section, std::string_view type_name,
                 const std::optional<std::string>& prism_type, const std::optional<std::vector<std::string>>& targets);

  bool can_attack() const { return mode == PrismForwardingMode::Yes || mode == PrismForwardingMode::Attack; }
  bool can_forward() const { return mode == PrismForwardingMode::Yes || mode == PrismForwardingMode::Forward; }
  // Whether the network accepts a tower type (ASCII case ignored).
  bool targets(std::string_view name) const;
  std::int32_t max_feeds(std::int32_t fallback) const { return max_feeds_.value_or(fallback); }
  std::int32_t max_network_size(std::int32_t fallback) const { return max_network_size_.value_or(fallback); }
  std::int32_t support_modifier(std::int32_t fallback) const { return support_modifier_.value_or(fallback); }
  std::int32_t support_weapon_index(bool elite) const {
    return elite ? elite_support_weapon_index_ : support_weapon_index_;
  }
  void set_support_weapon_index(bool elite, std::int32_t slot) {
    (elite ? elite_support_weapon_index_ : support_weapon_index_) = slot;
  }
};

}  // namespace rules::onyx_prism_forwarding

template <>
struct util::save_codec::EnumForm<rules::onyx_prism_forwarding::PrismForwardingMode> {
  static constexpr std::string_view kName = "PrismForwardingMode";
  static constexpr std::array<std::string_view, 4> kVariants = {"No", "Yes", "Forward", "Attack"};
};
