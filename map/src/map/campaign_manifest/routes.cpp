// The Routes, CarryOver and Rules sections of a stage.

#include <array>
#include <string>
#include <string_view>

#include "map/campaign_manifest.h"
#include "map/campaign_manifest/sections.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace map::campaign_manifest {
namespace {

using rules::rule_policy::RulePolicy;

// How a rule override reads its value: a boolean, or one of two words for
// the bit clear and set.
struct RuleField {
  std::string_view key;  // ASCII lower case
  // Takes a policy and returns the changed one. It is null for the two keys that work_rules
  // handles by name, so it must not be called for those.
  RulePolicy (*apply)(RulePolicy, bool);
  // The word that passes false to `apply`, while set_word passes true. Both are compared ignoring
  // ASCII case.
  std::string_view clear_word;  // empty for a boolean value
  std::string_view set_word;
  // Shown to the manifest's author when the value is not one this rule accepts.
  std::string_view hint;
};

using rules::rule_policy::AiBasePolicy;
using rules::rule_policy::AllowWinTagsPolicy;
using rules::rule_policy::AuthoredCratePolicy;
using rules::rule_policy::ComputerParanoidPolicy;
using rules::rule_policy::DoubleOwnedPolicy;
using rules::rule_policy::TeamLimitScope;

// Turns the flag into the enumerator with the value 0 or 1. A table row must therefore give the
// word for value 0 first and the word for value 1 second.
template <class E>
constexpr E pick(bool set) {
  return static_cast<E>(set ? 1 : 0);
}

// Names the preferred pair only; boolean also knows 1 and 0 as well as true and false.
constexpr std::string_view kYesNo = "Choose Yes or No";

// The keys by length, as they are tested.
const std::array<RuleField, 33> kRuleFields = {{
    {"crates", [](RulePolicy p, bool v) { return p.with_crates(pick<AuthoredCratePolicy>(v)); }, "Keep", "Skip",
     "Choose Keep or Skip"},
    {"aibase", [](RulePolicy p, bool v) { return p.with_ai_base(pick<AiBasePolicy>(v)); }, "RetainAuthoredNodes",
     "ReplaceUnavailableNodes", "Choose RetainAuthoredNodes or ReplaceUnavailableNodes"},
    {"bootstrap", nullptr, "", "", "Use Campaign for an authored [Houses] roster"},
    {"doubleowned", [](RulePolicy p, bool v) { return p.with_double_owned(pick<DoubleOwnedPolicy>(v)); }, "OwnerMask",
     "AllCountries", "Choose OwnerMask or AllCountries"},
    {"allowwintags", [](RulePolicy p, bool v) { return p.with_allow_win_tags(pick<AllowWinTagsPolicy>(v)); },
     "RequireClear", "Ignore", "Choose RequireClear or Ignore"},
    {"usesaieconomy", [](RulePolicy p, bool v) { return p.with_uses_ai_economy(v); }, "", "", kYesNo},
    {"runsaistrategy", [](RulePolicy p, bool v) { return p.with_runs_ai_strategy(v); }, "", "", kYesNo},
    {"usesmatchcrates", [](RulePolicy p, bool v) { return p.with_uses_match_crates(v); }, "", "", kYesNo},
    {"usesroomoptions", [](RulePolicy p, bool v) { return p.with_uses_room_options(v); }, "", "", kYesNo},
    {"modmapadditions", [](RulePolicy p, bool v) { return p.with_mod_map_additions(v); }, "", "", kYesNo},
    {"computerparanoid", [](RulePolicy p, bool v) { return p.with_computer_paranoid(pick<ComputerParanoidPolicy>(v)); },
     "Disabled", "React", "Choose Disabled or React"},
    {"usesmanagedaibase", [](RulePolicy p, bool v) { return p.with_uses_managed_ai_base(v); }, "", "", kYesNo},
    {"useshouseteamrules", [](RulePolicy p, bool v) { return p.with_uses_house_team_rules(v); }, "", "", kYesNo},
    {"sharedalliedvictory", [](RulePolicy p, bool v) { return p.with_shared_allied_victory(v); }, "", "", kYesNo},
    {"allowsidleobjectsleep", [](RulePolicy p, bool v) { return p.with_allows_idle_object_sleep(v); }, "", "", kYesNo},
    {"usescampaigndiscovery", [](RulePolicy p, bool v) { return p.with_uses_campaign_discovery(v); }, "", "", kYesNo},
    {"usescampaigndiplomacy", [](RulePolicy p, bool v) { return p.with_uses_campaign_diplomacy(v); }, "", "", kYesNo},
    {"allowsmanualalliances", [](RulePolicy p, bool v) { return p.with_allows_manual_alliances(v); }, "", "", kYesNo},
    {"dissolveunfilledteams", [](RulePolicy p, bool v) { return p.with_dissolve_unfilled_teams(v); }, "", "", kYesNo},
    {"teamcreationlimitscope",
     [](RulePolicy p, bool v) { return p.with_team_creation_limit_scope(pick<TeamLimitScope>(v)); }, "AllHouses",
     "PerHouse", "Choose AllHouses or PerHouse"},
    {"useseliminationresults", [](RulePolicy p, bool v) { return p.with_uses_elimination_results(v); }, "", "", kYesNo},
    {"usescampaignbasedefense", [](RulePolicy p, bool v) { return p.with_uses_campaign_base_defense(v); }, "", "",
     kYesNo},
    {"skipsnetworkscoredialog", [](RulePolicy p, bool v) { return p.with_skips_network_score_dialog(v); }, "", "",
     kYesNo},
    {"networkdiplomacybriefing", [](RulePolicy p, bool v) { return p.with_network_diplomacy_briefing(v); }, "", "",
     kYesNo},
    {"countsplayercontrolashuman", nullptr, "", "", "Choose No for an authored multiplayer campaign"},
    {"startinghouserolealliances", [](RulePolicy p, bool v) { return p.with_starting_house_role_alliances(v); }, "", "",
     kYesNo},
    {"allowsownerlessterrainlogic", [](RulePolicy p, bool v) { return p.with_allows_ownerless_terrain_logic(v); }, "",
     "", kYesNo},
    {"usescountrydifficultybiases", [](RulePolicy p, bool v) { return p.with_uses_country_difficulty_biases(v); }, "",
     "", kYesNo},
    {"onyxpsychicrevealexclusions", [](RulePolicy p, bool v) { return p.with_onyx_psychic_reveal_exclusions(v); }, "",
     "", kYesNo},
    {"paranoidignoresalliesallowed", [](RulePolicy p, bool v) { return p.with_paranoid_ignores_allies_allowed(v); }, "",
     "", kYesNo},
    {"allowsconstructionyardredeploy", [](RulePolicy p, bool v) { return p.with_allows_construction_yard_redeploy(v); },
     "", "", kYesNo},
    {"skipslocalplayerauthoredbuildings",
     [](RulePolicy p, bool v) { return p.with_skips_local_player_authored_buildings(v); }, "", "", kYesNo},
    {"usesdirectedhunterseekertargeting",
     [](RulePolicy p, bool v) { return p.with_uses_directed_hunter_seeker_targeting(v); }, "", "", kYesNo},
}};

// Shared by unknown keys and refused values, so the hint is what tells the two cases apart.
constexpr std::string_view kInvalidRule = "invalid rule override";

}  // namespace

// Turns each Branch=StageId entry into a stage position, which is an index into manifest.stages.
// It needs the finished stage index, so parse runs it after all stages have been read.
ManifestResult<> work_routes(CampaignStage& stage, const Section& section, const StageIndexMap& stage_index,
                             const std::filesystem::path& file) {
  for (const Entry& entry : section.entries) {
    if (!is_identifier(entry.key)) {
      return std::unexpected(
          section.error(file, entry, "invalid branch name", "Use an identifier such as Win or Retry"));
    }
    // In [Routes One], "Retry=one" passes and "Retry=Two" is refused. The rule concerns this
    // branch name alone; another branch may lead back to the current stage too.
    if (util::ascii::equals_ignore_case(entry.key, "retry") &&
        !util::ascii::equals_ignore_case(entry.value, stage.id)) {
      return std::unexpected(section.error(file, entry, "Retry must restart the current stage",
                                           "Name the current stage or use a different branch name"));
    }
    // parse stores the ids in lower case, so the target is lowered before the lookup. An empty
    // value finds nothing, because a stage id has at least one character.
    const auto target = stage_index.find(util::ascii::lowercase(entry.value));
    if (target == stage_index.end()) {
      return std::unexpected(
          section.error(file, entry, "route targets an undeclared stage", "Name an existing [Stage <id>] section"));
    }
    // The branch is stored in lower case: "Win=Two" becomes "win" with 1 if Two is the second
    // stage. Since split_sections has refused keys that differ only in case, no earlier route is
    // replaced during a parse.
    stage.routes.insert_or_assign(util::ascii::lowercase(entry.key), target->second);
  }
  return {};
}

// Settings that the section does not mention stay false. The three switches take a boolean, and a
// House.<HouseId> key takes a list of the fields to carry.
ManifestResult<> work_carry_over(CampaignStage& stage, const Section& section, const std::filesystem::path& file) {
  for (const Entry& entry : section.entries) {
    // The lowered copy serves only to recognise the key; the house name is cut from the original
    // to keep its spelling.
    const std::string key = util::ascii::lowercase(entry.key);
    if (key == "globals" || key == "countdown" || key == "mapstage") {
      // The conditional expression below selects the member itself, not a copy of it, so one
      // assignment serves all three keys. Its last branch stands for "mapstage", the only key left
      // at that point.
      const std::optional<bool> value = boolean(entry.value);
      if (!value) return std::unexpected(section.error(file, entry, "invalid carry setting", "Choose Yes or No"));
      (key == "globals"     ? stage.carry.globals
       : key == "countdown" ? stage.carry.countdown
                            : stage.carry.map_stage) = *value;
    } else if (key.starts_with("house.")) {
      // Six is the length of "house.", and ASCII lower-casing does not change lengths, so the
      // offset found in `key` also fits entry.key: "House.North" gives "North".
      const std::string_view house = std::string_view(entry.key).substr(6);
      if (!is_house_name(house)) {
        return std::unexpected(section.error(file, entry, "invalid House name", "Use House.<HouseId> from the map"));
      }
      // Both flags start as false and are set by the list in the value.
      CarryHouse carried{std::string(house)};
      std::string_view rest = entry.value;
      // Takes one item in each round. "Credits, Difficulty" first gives "Credits", then "
      // Difficulty", which is trimmed; no comma follows, so the loop ends with both flags set.
      while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = util::utf8::trim(rest.substr(0, comma));
        bool* field = util::ascii::equals_ignore_case(item, "credits")      ? &carried.credits
                      : util::ascii::equals_ignore_case(item, "difficulty") ? &carried.difficulty
                                                                            : nullptr;
        // An empty item matches neither field, so an empty value and a trailing comma, as in
        // "Credits,", are refused. A stored house therefore has at least one flag set.
        if (field == nullptr) {
          return std::unexpected(
              section.error(file, entry, "invalid House carry field", "Select Credits, Difficulty, or both"));
        }
        // The flag doubles as the mark that this field has been seen, so "Credits, credits" is
        // refused on its second item.
        if (*field) {
          return std::unexpected(
              section.error(file, entry, "duplicate House carry field", "List each selected field once"));
        }
        *field = true;
        // This test has to come before the next line. npos + 1 wraps round to 0, so nothing would
        // be removed and the last item would be read again and refused as a duplicate.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      // Stored only after the complete list has been accepted. `house` is a view into entry.key,
      // not into `carried`, so it is still valid after the move.
      stage.carry.houses.push_back(std::move(carried));
      track_house(stage, section, entry, house);
    } else {
      return std::unexpected(
          section.error(file, entry, "unknown carry setting", "Use Globals, Countdown, MapStage, or House.<HouseId>"));
    }
  }
  return {};
}

// Each accepted entry replaces the stage's policy with a changed copy, so rules that are not
// mentioned keep the value from default_stage_rule_policy.
ManifestResult<> work_rules(CampaignStage& stage, const Section& section, const std::filesystem::path& file) {
  for (const Entry& entry : section.entries) {
    const std::string key = util::ascii::lowercase(entry.key);
    const RuleField* field = nullptr;
    // Compares the whole lowered key, so the order of the table does not affect which rule is
    // found. The keys in the table must be in lower case to match.
    for (const RuleField& candidate : kRuleFields) {
      if (candidate.key == key) {
        field = &candidate;
        break;
      }
    }
    if (field == nullptr) {
      return std::unexpected(section.error(file, entry, std::string(kInvalidRule),
                                           "Choose a rule field listed in docs/en/campaign-manifest.md"));
    }
    // Builds the error for a refused value of this entry; only the hint differs from one case to
    // another.
    const auto bad = [&](std::string_view hint) {
      return std::unexpected(section.error(file, entry, std::string(kInvalidRule), std::string(hint)));
    };
    // The two keys with a null `apply` are dealt with first, because the general branches below
    // call it without a test. A new row without `apply` needs its own branch here.
    if (key == "bootstrap") {
      // Campaign is the only value accepted for this key, in any ASCII case.
      if (!util::ascii::equals_ignore_case(entry.value, "Campaign")) return bad(field->hint);
      stage.rule_policy = stage.rule_policy.with_bootstrap(rules::rule_policy::BootstrapRuleProfile::Campaign);
    } else if (key == "countsplayercontrolashuman") {
      const std::optional<bool> value = boolean(entry.value);
      if (!value) return bad(field->hint);
      // A true value is understood but refused, with a hint that leads to the Roles section
      // instead of the one about the word itself.
      if (*value) return bad("Use No. Assign human-controlled Houses in [Roles <stage>]");
      // This repeats the default, so writing No states the setting openly without changing it.
      stage.rule_policy = stage.rule_policy.with_counts_player_control_as_human(false);
    } else if (field->clear_word.empty()) {
      // For rules without a pair of words: the boolean goes to `apply` as it is, so Yes and 1 have
      // the same effect.
      const std::optional<bool> value = boolean(entry.value);
      if (!value) return bad(field->hint);
      stage.rule_policy = field->apply(stage.rule_policy, *value);
    } else {
      // "Crates=Skip" is not the clear word but matches the set word, so `apply` receives true and
      // pick gives the value 1; "Crates=Keep" passes false and gives 0.
      const bool clear = util::ascii::equals_ignore_case(entry.value, field->clear_word);
      // Any third word is refused here, so below this line a value that is not the clear word is
      // certain to be the set word.
      if (!clear && !util::ascii::equals_ignore_case(entry.value, field->set_word)) return bad(field->hint);
      stage.rule_policy = field->apply(stage.rule_policy, !clear);
    }
  }
  return {};
}

}  // namespace map::campaign_manifest
