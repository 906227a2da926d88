/*
 * Packs a match's rule switches into one small value type that is cheap to copy, compare and save.
 * A policy starts from one of two presets, and each with_ method returns a changed copy, so calls
 * can be chained while the source stays as it was. Readers go through bit and the with_ methods
 * through with_bit, and the enums only give names to the two states of a bit. Saving and comparing
 * use the whole word, not the single fields.
 */
#pragma once

// The rule policy of a match: which of the retail engine's game-mode
// behaviours apply. Bits 0 to 33 of one 64-bit word are its fields; bits 34
// to 63 carry none and every operation keeps them.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace rules::rule_policy {

// The two-valued fields: value 0 is the bit clear.
enum class BootstrapRuleProfile : std::uint8_t { Campaign = 0, Multiplayer = 1 };
// Ignore is the set bit, so it pairs with a false result of
// victory_requires_cleared_allow_win_tags.
enum class AllowWinTagsPolicy : std::uint8_t { RequireClear = 0, Ignore = 1 };
enum class ComputerParanoidPolicy : std::uint8_t { Disabled = 0, React = 1 };
enum class AuthoredCratePolicy : std::uint8_t { Keep = 0, Skip = 1 };
enum class AiBasePolicy : std::uint8_t { RetainAuthoredNodes = 0, ReplaceUnavailableNodes = 1 };
enum class DoubleOwnedPolicy : std::uint8_t { OwnerMask = 0, AllCountries = 1 };
enum class TeamLimitScope : std::uint8_t { AllHouses = 0, PerHouse = 1 };

// Takes the profile, not the policy, so a caller holding a RulePolicy passes bootstrap().
constexpr bool uses_multiplayer_rules(BootstrapRuleProfile profile) {
  return profile == BootstrapRuleProfile::Multiplayer;
}

// An aggregate: `RulePolicy{word}` takes the word as it is, with no check or masking, and
// `RulePolicy{}` is the campaign preset.
struct RulePolicy {
  // The initializer may name a constant declared further down because default member initializers
  // are looked up in the complete class.
  std::uint64_t flags = kDefaultFlags;

  // The campaign preset: bits 17, 18, 25, 26 and 31.
  static constexpr std::uint64_t kDefaultFlags = 0x86060000ull;
  // Bits 0 to 8, 14 to 17, 19 to 24, 27 to 30, 32 and 33.
  static constexpr std::uint64_t kStockMultiplayerFlags = 0x379FBC1FFull;

  // Replaces the whole word, unlike with_bootstrap, which moves bit 0 alone. Bits 18, 25, 26 and
  // 31 of the campaign preset are clear here.
  static constexpr RulePolicy stock_multiplayer() { return RulePolicy{kStockMultiplayerFlags}; }

  constexpr BootstrapRuleProfile bootstrap() const {
    return bit(0) ? BootstrapRuleProfile::Multiplayer : BootstrapRuleProfile::Campaign;
  }
  // Changes the profile and none of the other switches: on the campaign preset, Multiplayer gives
  // 0x86060001, which still holds the campaign bits 17, 18, 25, 26 and 31.
  constexpr RulePolicy with_bootstrap(BootstrapRuleProfile value) const {
    return with_bit(0, value == BootstrapRuleProfile::Multiplayer);
  }
  // Bit 1, read inverted: true while the bit is clear.
  constexpr bool victory_requires_cleared_allow_win_tags() const { return !bit(1); }
  // Setting the bit turns the requirement off, so Ignore makes the reader above return false and
  // RequireClear makes it return true. The campaign preset has the requirement, the stock
  // multiplayer preset does not.
  constexpr RulePolicy with_allow_win_tags(AllowWinTagsPolicy value) const {
    return with_bit(1, value == AllowWinTagsPolicy::Ignore);
  }
  constexpr bool permits_paranoid_reactions() const { return bit(2); }
  constexpr RulePolicy with_computer_paranoid(ComputerParanoidPolicy value) const {
    return with_bit(2, value == ComputerParanoidPolicy::React);
  }
  constexpr AuthoredCratePolicy crates() const {
    return bit(3) ? AuthoredCratePolicy::Skip : AuthoredCratePolicy::Keep;
  }
  constexpr RulePolicy with_crates(AuthoredCratePolicy value) const {
    return with_bit(3, value == AuthoredCratePolicy::Skip);
  }
  constexpr AiBasePolicy ai_base() const {
    return bit(4) ? AiBasePolicy::ReplaceUnavailableNodes : AiBasePolicy::RetainAuthoredNodes;
  }
  constexpr RulePolicy with_ai_base(AiBasePolicy value) const {
    return with_bit(4, value == AiBasePolicy::ReplaceUnavailableNodes);
  }
  constexpr DoubleOwnedPolicy double_owned() const {
    return bit(5) ? DoubleOwnedPolicy::AllCountries : DoubleOwnedPolicy::OwnerMask;
  }
  constexpr RulePolicy with_double_owned(DoubleOwnedPolicy value) const {
    return with_bit(5, value == DoubleOwnedPolicy::AllCountries);
  }
  constexpr bool mod_map_additions() const { return bit(6); }
  constexpr RulePolicy with_mod_map_additions(bool value) const { return with_bit(6, value); }
  constexpr TeamLimitScope team_creation_limit_scope() const {
    return bit(7) ? TeamLimitScope::PerHouse : TeamLimitScope::AllHouses;
  }
  constexpr RulePolicy with_team_creation_limit_scope(TeamLimitScope value) const {
    return with_bit(7, value == TeamLimitScope::PerHouse);
  }
  constexpr bool unfilled_team_timeout() const { return bit(8); }
  // The writer for unfilled_team_timeout; the two names differ but share bit 8, so they must move
  // together.
  constexpr RulePolicy with_dissolve_unfilled_teams(bool value) const { return with_bit(8, value); }
  // Bits 9 to 13, from here to allies_starting_houses_by_role, are clear in both presets, so these
  // five switches are on only after a with_ call or when the word comes from elsewhere.
  constexpr bool shared_allied_victory() const { return bit(9); }
  constexpr RulePolicy with_shared_allied_victory(bool value) const { return with_bit(9, value); }
  constexpr bool skips_network_score_dialog() const { return bit(10); }
  constexpr RulePolicy with_skips_network_score_dialog(bool value) const { return with_bit(10, value); }
  constexpr bool paranoid_ignores_allies_allowed() const { return bit(11); }
  constexpr RulePolicy with_paranoid_ignores_allies_allowed(bool value) const { return with_bit(11, value); }
  constexpr bool restates_mission_for_network_diplomacy() const { return bit(12); }
  // Sets bit 12, which restates_mission_for_network_diplomacy reads.
  constexpr RulePolicy with_network_diplomacy_briefing(bool value) const { return with_bit(12, value); }
  constexpr bool allies_starting_houses_by_role() const { return bit(13); }
  constexpr RulePolicy with_starting_house_role_alliances(bool value) const { return with_bit(13, value); }
  constexpr bool onyx_psychic_reveal_exclusions() const { return bit(14); }
  constexpr RulePolicy with_onyx_psychic_reveal_exclusions(bool value) const { return with_bit(14, value); }
  constexpr bool allows_construction_yard_redeploy() const { return bit(15); }
  constexpr RulePolicy with_allows_construction_yard_redeploy(bool value) const { return with_bit(15, value); }
  constexpr bool allows_idle_object_sleep() const { return bit(16); }
  constexpr RulePolicy with_allows_idle_object_sleep(bool value) const { return with_bit(16, value); }
  // Bit 17 is the one bit that both presets set.
  constexpr bool allows_ownerless_terrain_logic() const { return bit(17); }
  constexpr RulePolicy with_allows_ownerless_terrain_logic(bool value) const { return with_bit(17, value); }
  // Set in the campaign preset and clear in the stock multiplayer one, like bits 25, 26 and 31.
  constexpr bool counts_player_control_as_human() const { return bit(18); }
  constexpr RulePolicy with_counts_player_control_as_human(bool value) const { return with_bit(18, value); }
  constexpr bool uses_country_difficulty_biases() const { return bit(19); }
  constexpr RulePolicy with_uses_country_difficulty_biases(bool value) const { return with_bit(19, value); }
  constexpr bool skips_local_player_authored_buildings() const { return bit(20); }
  constexpr RulePolicy with_skips_local_player_authored_buildings(bool value) const { return with_bit(20, value); }
  constexpr bool uses_managed_ai_base() const { return bit(21); }
  constexpr RulePolicy with_uses_managed_ai_base(bool value) const { return with_bit(21, value); }
  constexpr bool uses_ai_economy() const { return bit(22); }
  constexpr RulePolicy with_uses_ai_economy(bool value) const { return with_bit(22, value); }
  constexpr bool runs_ai_strategy() const { return bit(23); }
  constexpr RulePolicy with_runs_ai_strategy(bool value) const { return with_bit(23, value); }
  constexpr bool uses_house_team_rules() const { return bit(24); }
  constexpr RulePolicy with_uses_house_team_rules(bool value) const { return with_bit(24, value); }
  // The campaign switches are independent of bootstrap() and of each other; no method here keeps
  // them consistent, so a caller that changes the profile has to set them as well.
  constexpr bool uses_campaign_discovery() const { return bit(25); }
  constexpr RulePolicy with_uses_campaign_discovery(bool value) const { return with_bit(25, value); }
  constexpr bool uses_campaign_base_defense() const { return bit(26); }
  constexpr RulePolicy with_uses_campaign_base_defense(bool value) const { return with_bit(26, value); }
  constexpr bool uses_directed_hunter_seeker_targeting() const { return bit(27); }
  constexpr RulePolicy with_uses_directed_hunter_seeker_targeting(bool value) const { return with_bit(27, value); }
  constexpr bool uses_match_crates() const { return bit(28); }
  constexpr RulePolicy with_uses_match_crates(bool value) const { return with_bit(28, value); }
  constexpr bool uses_elimination_results() const { return bit(29); }
  constexpr RulePolicy with_uses_elimination_results(bool value) const { return with_bit(29, value); }
  constexpr bool uses_room_options() const { return bit(30); }
  constexpr RulePolicy with_uses_room_options(bool value) const { return with_bit(30, value); }
  constexpr bool uses_campaign_diplomacy() const { return bit(31); }
  constexpr RulePolicy with_uses_campaign_diplomacy(bool value) const { return with_bit(31, value); }
  // Bits 32 and 33 lie above the low half of the word. Storing the flags in 32 bits would drop
  // them and turn the stock multiplayer value into 0x79FBC1FF.
  constexpr bool allows_manual_alliances() const { return bit(32); }
  constexpr RulePolicy with_allows_manual_alliances(bool value) const { return with_bit(32, value); }
  constexpr bool tilm_commander_player_rules() const { return bit(33); }
  constexpr RulePolicy with_tilm_commander_player_rules(bool value) const { return with_bit(33, value); }

  static constexpr std::string_view kSavedName = "RulePolicy";
  // Hands the visitor a mutable reference to the whole word under one name, so a visitor can read
  // it or write it, and a new bit needs no new saved field.
  template <class V>
  void fields(V& v) {
    v.field("flags", flags);
  }

  // Compares the whole word, so two policies that differ only in a bit without a field, such as
  // bit 40, are unequal.
  friend bool operator==(const RulePolicy&, const RulePolicy&) = default;

 private:
  // `n` must be below 64, since a shift by the full width or more is undefined.
  constexpr bool bit(unsigned n) const { return ((flags >> n) & 1u) != 0; }
  constexpr RulePolicy with_bit(unsigned n, bool set) const {
    // The one has to be 64 bits wide before the shift; a plain int could not reach bits 32 and 33.
    const std::uint64_t mask = std::uint64_t{1} << n;
    // For bit 17 the mask is 0x20000: clearing it in 0x86060000 gives 0x86040000, and setting it
    // again restores the first value. Writing a state that the bit already has returns an equal
    // policy.
    return RulePolicy{set ? flags | mask : flags & ~mask};
  }
};

// Writes the word as one number, bits without a field included, so they are not lost in the text.
std::string to_json(const RulePolicy& policy);
// An object with "flags" (other members skipped) or an array of one element.
util::Result<RulePolicy> from_json(std::string_view text);

}  // namespace rules::rule_policy
