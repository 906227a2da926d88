/*
 * Turns a match launch into a record that a replay can start from, and back again. Capture keeps
 * the authored parts of a launch session and wraps them in one of three launch kinds, chosen from
 * the admitted session and the match mode. The JSON pair writes and reads that record, and
 * launch_descriptor rebuilds a launch session from it and resolves it into a match descriptor.
 * Both capture and launch_descriptor run validate, but from_json does not, so a loaded record has
 * only had its shape checked until one of validate or launch_descriptor is called. A record
 * without a launch is valid, yet gives no descriptor.
 */
#include "sim/replay/blueprint.h"

#include <algorithm>

#include "sim/session/house_roster.h"
#include "util/save_codec/json.h"

namespace sim::replay::blueprint {
namespace {

using scenario_session::ScenarioGameMode;
using util::save_codec::Json;

// Humans plus computer players a launch seats at most, and the most
// computer players its options may count.
constexpr std::size_t kMaxSeats = 120;

bool networked(const AdmittedSession& s) {
  return s.game_mode == ScenarioGameMode::Lan || s.game_mode == ScenarioGameMode::Ruv;
}

// A session that is not networked passes whatever its profile; a Lan or Ruv session passes only
// with the Multiplayer bootstrap profile. A false answer is what makes a launch a campaign one, in
// capture and in validate alike.
bool stock_seats(const AdmittedSession& s) {
  return !networked(s) || s.rule_policy.bootstrap() == rules::rule_policy::BootstrapRuleProfile::Multiplayer;
}

// The lambda is generic, so each alternative of the variant must have a start member. The
// reference points into the launch passed in and must not outlive it.
const AuthoredMatchStart& start_of(const ReplayLaunch& launch) {
  return std::visit([](const auto& l) -> const AuthoredMatchStart& { return l.start; }, launch);
}

// The names go by position in the variant, so reordering its alternatives would write the wrong
// kind. from_json accepts exactly these three words.
std::string_view kind_name(const ReplayLaunch& launch) {
  switch (launch.index()) {
    case 0:
      return "skirmish";
    case 1:
      return "cooperative";
    default:
      return "campaign";
  }
}

}  // namespace

session::SkirmishLaunchOptions from_game_options(const session::GameOptions& g) {
  session::SkirmishLaunchOptions o;
  o.game = g;
  // The number of computer players travels beside the options, not in them: launch_descriptor sets
  // it on the session as ai_player_count, and capture passes that count to game_options.
  o.game.ai_players = 0;
  return o;
}

util::Result<MatchStartBlueprint> MatchStartBlueprint::capture(const session::SkirmishLaunchSession& source,
                                                               const AdmittedSession& session,
                                                               const ReplayStartupExtras& extras) {
  AuthoredMatchStart start;
  start.mode = MatchMode{.mode_class = source.mode.mode_class,
                         .id = source.mode.id,
                         .override_file = source.mode.override_file,
                         .allies_allowed = source.mode.allies_allowed,
                         .must_ally = source.mode.must_ally};
  start.humans = source.humans;
  start.local_player_index = source.local_player_index;
  start.opponents = source.opponents;
  // Stored at capture because launch_descriptor hands this same roster to
  // retain_recorded_house_roster before resolving the session.
  start.constructor_roster = session::pre_fill_house_roster(source);
  // The launch options' queue and host rules are not kept.
  start.options = source.options.game_options(source.ai_player_count);
  start.teams = source.options.teams;
  start.campaign_carry_over = extras.campaign_carry_over;
  start.personal_rules = extras.personal_rules;
  start.quick_coop_starts = extras.quick_coop_starts;

  MatchStartBlueprint out{.admitted = session, .launch = std::nullopt};
  // The seat test comes before the mode test, so a networked session without the Multiplayer
  // profile becomes a campaign launch even when its mode class is Cooperative. validate expects
  // the same precedence.
  if (!stock_seats(session)) {
    out.launch = CampaignLaunch{std::move(start)};
  } else if (start.mode.mode_class == session::MpModeClass::Cooperative) {
    out.launch = CooperativeLaunch{std::move(start)};
  } else {
    out.launch = SkirmishLaunch{std::move(start)};
  }
  if (auto valid = out.validate(); !valid) return std::unexpected(std::move(valid.error()));
  return out;
}

util::Result<void> MatchStartBlueprint::validate() const {
  if (!launch) return {};
  const AuthoredMatchStart& s = start_of(*launch);
  const bool stock = stock_seats(admitted);
  const bool cooperative = s.mode.mode_class == session::MpModeClass::Cooperative;
  bool kind_fits = false;
  if (std::holds_alternative<SkirmishLaunch>(*launch)) kind_fits = stock && !cooperative;
  if (std::holds_alternative<CooperativeLaunch>(*launch)) kind_fits = stock && cooperative;
  if (std::holds_alternative<CampaignLaunch>(*launch)) kind_fits = !stock;
  // The admitted session must also name a mode class, and the same one as the start; an absent
  // class fails.
  if (!kind_fits || !admitted.multiplayer_mode_class || *admitted.multiplayer_mode_class != s.mode.mode_class) {
    return util::fail("replay launch kind disagrees with its admitted mode");
  }
  // A campaign launch that got this far is already networked, so the network test matters only for
  // a cooperative one.
  if (s.campaign_carry_over && (std::holds_alternative<SkirmishLaunch>(*launch) || !networked(admitted))) {
    return util::fail("only a Cooperative or scripted lockstep replay can inherit a campaign record");
  }
  // An empty list of humans fails here, since index 0 is not below size 0. For the seats, 100
  // humans and 20 opponents pass, while 21 opponents fail. The cast turns a negative count such as
  // -1 into 4294967295, which the limit rejects.
  if (s.local_player_index >= s.humans.size() || s.humans.size() + s.opponents.size() > kMaxSeats ||
      static_cast<std::uint32_t>(s.options.ai_players) > kMaxSeats) {
    return util::fail("invalid replay launch seats");
  }
  // Random countries and colors must have been settled before the launch is recorded; a slot still
  // marked random is refused.
  const bool humans_chosen = std::ranges::none_of(
      s.humans, [](const session::SkirmishHumanSlot& h) { return h.slot.country_random || h.slot.color_random; });
  bool opponents_chosen = true;
  for (std::size_t i = 0; i < s.opponents.size(); ++i) {
    const session::SkirmishAiSlot& o = s.opponents[i];
    if (o.country_random || o.color_random || o.raw_slot_index > session::kMaxRawSlot) opponents_chosen = false;
    // Slot indices must rise strictly, which also rules out duplicates: 1, 3, 4 passes, while 1,
    // 3, 3 and 3, 1 fail.
    if (i > 0 && s.opponents[i - 1].raw_slot_index >= o.raw_slot_index) opponents_chosen = false;
  }
  if (!humans_chosen || !opponents_chosen) return util::fail("invalid replay launch choices");
  return {};
}

util::Result<session::MatchLaunchDescriptor> MatchStartBlueprint::launch_descriptor(
    std::string_view map_file, std::span<const std::uint8_t> commander_slots) const {
  if (auto valid = validate(); !valid) return std::unexpected(std::move(valid.error()));
  if (!launch) return util::fail("replay start has no launch to seat its houses");
  const AuthoredMatchStart& s = start_of(*launch);
  session::SkirmishLaunchSession built;
  // The name key, tooltip key, map filter and random map flag are not part of the recorded mode,
  // so they are left empty or false.
  built.mode = session::SkirmishLaunchMode{.mode_class = s.mode.mode_class,
                                           .id = s.mode.id,
                                           .ui_name_key = {},
                                           .tooltip_key = {},
                                           .override_file = s.mode.override_file,
                                           .map_filter = {},
                                           .random_maps_allowed = false,
                                           .allies_allowed = s.mode.allies_allowed,
                                           .must_ally = s.mode.must_ally};
  // This replaces the whole options object, so the teams have to be set after it.
  built.options = from_game_options(s.options);
  built.options.teams = s.teams;
  built.selected_map_file = std::string(map_file);
  built.humans = s.humans;
  built.opponents = s.opponents;
  built.local_player_index = s.local_player_index;
  built.ai_player_count = s.options.ai_players;
  for (const session::SkirmishAiSlot& o : s.opponents) {
    // Opponents whose slot is not among the commander slots are listed, in slot order. With
    // opponents in slots 1, 2 and 3 and commander slots holding only 2, the list becomes 1, 3.
    if (std::ranges::find(commander_slots, o.raw_slot_index) == commander_slots.end()) {
      built.previous_tilm_slots.push_back(o.raw_slot_index);
    }
  }
  session::retain_recorded_house_roster(built, s.constructor_roster);
  auto resolved = session::MatchLaunchDescriptor::from_resolved(std::move(built));
  if (!resolved) return std::unexpected(util::Error(resolved.error().message()).context("invalid replay launch"));
  // The quick start flag and the network start are set on the resolved descriptor, so they can
  // only follow a successful resolve.
  resolved->quick_coop_starts = s.quick_coop_starts;
  if (networked(admitted)) {
    resolved->network_start = session::MatchNetworkStart{
        .ruv_squad_lists = admitted.ruv_squad_lists,
        .network_max_ahead_frames =
            admitted.network_max_ahead_frames
                ? std::optional<std::int32_t>(static_cast<std::int32_t>(*admitted.network_max_ahead_frames))
                : std::nullopt,
        .ruv_tournament = admitted.ruv_tournament};
  }
  return std::move(*resolved);
}

util::Result<Json> to_json(const MatchStartBlueprint& blueprint) {
  auto admitted = util::save_codec::to_json(blueprint.admitted);
  if (!admitted) return util::fail("the admitted session: {}", admitted.error().message());
  Json out = Json::object();
  out["admitted"] = std::move(*admitted);
  if (!blueprint.launch) return out;
  out["kind"] = std::string(kind_name(*blueprint.launch));
  auto start = util::save_codec::to_json(start_of(*blueprint.launch));
  if (!start) return util::fail("the replay launch: {}", start.error().message());
  // The start's keys are spread out beside "admitted" and "kind", so no field of the start may be
  // saved under either name: it would overwrite that entry here and be dropped by from_json.
  for (auto& [key, value] : start->items()) out[key] = std::move(value);
  return out;
}

util::Result<MatchStartBlueprint> from_json(const Json& json) {
  if (!json.is_object()) return util::fail("a match start blueprint is a JSON object");
  const auto admitted = json.find("admitted");
  if (admitted == json.end()) return util::fail("missing key \"admitted\"");
  auto session = util::save_codec::from_json<AdmittedSession>(*admitted);
  if (!session) return util::fail("\"admitted\": {}", session.error().message());
  MatchStartBlueprint out{.admitted = std::move(*session), .launch = std::nullopt};
  const auto kind = json.find("kind");
  // A blueprint of "admitted" alone is the start of a map-only match; any
  // launch key needs its kind.
  if (kind == json.end()) {
    if (json.size() != 1) return util::fail("a replay launch without \"kind\"");
    return out;
  }
  if (!kind->is_string()) return util::fail("\"kind\" is not a string");
  const std::string& name = kind->get_ref<const std::string&>();
  if (name != "skirmish" && name != "cooperative" && name != "campaign") {
    return util::fail("unknown replay launch kind \"{}\"", name);
  }
  // Undoes the spreading in to_json, so that the start's decoder sees only the launch's own keys.
  Json rest = Json::object();
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() != "admitted" && it.key() != "kind") rest[it.key()] = it.value();
  }
  if (name == "campaign" && rest.contains("map_houses")) {
    return util::fail("a campaign replay on the map's own house roster is not supported");
  }
  auto start = util::save_codec::from_json<AuthoredMatchStart>(rest);
  if (!start) return util::fail("replay launch \"{}\": {}", name, start.error().message());
  if (name == "skirmish") {
    out.launch = SkirmishLaunch{std::move(*start)};
  } else if (name == "cooperative") {
    out.launch = CooperativeLaunch{std::move(*start)};
  } else {
    out.launch = CampaignLaunch{std::move(*start)};
  }
  return out;
}

}  // namespace sim::replay::blueprint
