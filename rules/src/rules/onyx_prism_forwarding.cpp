/*
 * Takes a building type's prism forwarding settings from one ini section and tells whether a tower
 * type belongs to the network. read_pass hands the stored values to the reads as the current ones,
 * so successive passes over the same object build on one another. The mode is settled first and
 * gates the other keys, and targets() then searches the list that read_pass left behind.
 */
#include "rules/onyx_prism_forwarding.h"

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::onyx_prism_forwarding {

namespace {

constexpr std::string_view kTarget = "rules::onyx_prism_forwarding";

// The two words are tried before the boolean reading, which knows only Yes and No. Text that
// decides nothing keeps the running mode, so a misspelt word changes nothing.
PrismForwardingMode mode_of(PrismForwardingMode running, std::string_view text) {
  if (util::ascii::equals_ignore_case(text, "forward")) return PrismForwardingMode::Forward;
  if (util::ascii::equals_ignore_case(text, "attack")) return PrismForwardingMode::Attack;
  switch (ini_value::read_bool_decision(text)) {
    case ini_value::kDecidesTrue:
      return PrismForwardingMode::Yes;
    case ini_value::kDecidesFalse:
      return PrismForwardingMode::No;
    default:
      return running;
  }
}

}  // namespace

bool PrismForwardingRules::read_pass(const ini_parser::IniSection& section, std::string_view type_name,
                                     const std::optional<std::string>& prism_type,
                                     const std::optional<std::vector<std::string>>& targets) {
  onyx_switch::OnyxReads onyx;
  if (!initialized) {
    initialized = true;
    // This runs before the key is read, so PrismForwarding can still override the default. The
    // names are compared with case, unlike in targets().
    if (prism_type && *prism_type == type_name) mode = PrismForwardingMode::Yes;
    targets_.emplace_back(type_name);
  }
  mode = section.read_string_with("PrismForwarding", 2048, mode, mode_of);
  // Leaves the limits and weapon settings as they were, though the first-read defaults above stay
  // in place.
  if (mode == PrismForwardingMode::No) return false;

  // A given list replaces the type's own name too, so a tower that should still accept its own
  // type has to be in the list.
  if (targets) targets_ = *targets;
  max_feeds_ = section.read_onyx_nullable_int("PrismForwarding.MaxFeeds", max_feeds_);
  max_chain_length = section.read_onyx_int("PrismForwarding.MaxChainLength", max_chain_length);
  max_network_size_ = section.read_onyx_nullable_int("PrismForwarding.MaxNetworkSize", max_network_size_);
  support_modifier_ = section.read_onyx_nullable_int("PrismForwarding.SupportModifier", support_modifier_);
  damage_add = section.read_onyx_int("PrismForwarding.DamageAdd", damage_add);
  to_allies = section.read_onyx_bool("PrismForwarding.ToAllies", to_allies);
  break_support = section.read_onyx_bool("PrismForwarding.BreakSupport", break_support);
  intensity = section.read_onyx_int("PrismForwarding.Intensity", intensity);
  charge_delay = section.read_onyx_int("PrismForwarding.ChargeDelay", charge_delay);
  if (charge_delay <= 0) {
    util::log::warn(kTarget, "{} has an invalid PrismForwarding.ChargeDelay ({}), overriding to 1", type_name,
                    charge_delay);
    charge_delay = 1;
  }
  return true;
}

bool PrismForwardingRules::targets(std::string_view name) const {
  for (const std::string& target : targets_) {
    if (util::ascii::equals_ignore_case(target, name)) return true;
  }
  return false;
}

}  // namespace rules::onyx_prism_forwarding
