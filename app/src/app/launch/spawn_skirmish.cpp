/*
 * Builds a launch session from the INI sections of a spawn file and stops at the first value it
 * refuses. skirmish reads the humans first and then the computer players; both passes claim starts
 * in one shared usage table and append to one list of houses. teams turns that whole list into one
 * team entry per house, so it has to run after both passes. The options are read and the session
 * is made once the rows are filled, and the checks on participants, colours, teams and roles then
 * run on the finished session.
 */
#include "app/launch/spawn_skirmish.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/launch/spawn_values.h"
#include "skirmish_modes/mp_mode_class.h"
#include "util/ascii.h"

namespace app::launch::spawn_skirmish {
namespace {

namespace session = sim::session;
namespace mp = skirmish_modes::mp_mode_class;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using spawn_values::boolean;
using spawn_values::integer;
using spawn_values::ranged;

// Equals the larger value house_capacity gives, so an index below the capacity fits both the usage
// table and a row of the alliance matrix in teams.
constexpr std::size_t kStartPositions = 120;
// Lies outside the two marks below, so an unclaimed start can't be mistaken for a claimed one.
constexpr std::uint8_t kFreeStart = 255;
// Humans may share a start in every mode class; a computer player never.
constexpr std::uint8_t kHumanSharingMark = 1;
constexpr std::uint8_t kComputerMark = 2;
constexpr std::int32_t kLegacyHouses = 8;
constexpr std::int32_t kObserverColour = 8;

using StartUsage = std::array<std::uint8_t, kStartPositions>;

// House indices count from zero and the file's keys from one: house 0 is read under "Multi1".
std::string multi_key(std::int32_t house) { return fmt::format("Multi{}", house + 1); }

const IniSection& section_of(const IniFile& file, std::string_view name) { return file.section_or_empty(name); }

// A section that is absent reads as an empty one of that name.
IniSection named_or_empty(const IniFile& file, std::string_view name) {
  // The section must keep its name even when it is absent, because the spawn_values readers print
  // section.name() in their refusals.
  if (const IniSection* s = file.section(name)) return *s;
  return IniSection(name);
}

util::Result<bool> spectator(const IniFile& file, std::int32_t house) {
  return boolean(named_or_empty(file, "IsSpectator"), multi_key(house), false);
}

// Reads a house's start and claims it in usage, which must be the same table for every house of
// one launch. Two humans may both name start 3, but a computer player naming it afterwards is
// refused, and so is a second computer player on a start the first one took.
util::Result<session::LaunchStartPosition> start(const IniFile& file, std::int32_t house, std::int32_t capacity,
                                                 std::uint8_t mark, StartUsage& usage) {
  // The upper bound also keeps the index into usage in range. An absent key reads as -2, and both
  // -2 and -1 mean an automatic start, which claims nothing.
  auto p = ranged(named_or_empty(file, "SpawnLocations"), multi_key(house), -2, -2, capacity - 1);
  if (!p) return std::unexpected(std::move(p.error()));
  if (*p < 0) return session::AutoStart{};
  std::uint8_t& used = usage[static_cast<std::size_t>(*p)];
  // The first claim decides the mark. A later claim passes only when both the stored mark and the
  // new one are the human one.
  if (used == kFreeStart) {
    used = mark;
  } else if (used == kComputerMark || mark != 1) {
    return util::fail("duplicate starting waypoint {}", *p);
  }
  return static_cast<std::uint8_t>(*p);
}

// Refuses per-house settings that the session has no place for, rather than dropping them
// silently. The neutral values, -1 for the difficulty and 1.0 for the credits factor, pass just as
// absent keys do.
util::Result<void> validate_house_extensions(const IniFile& file, std::int32_t house) {
  const std::string key = multi_key(house);
  auto difficulty = integer(named_or_empty(file, "HandicapDifficulty"), key, -1);
  if (!difficulty) return std::unexpected(std::move(difficulty.error()));
  if (*difficulty != -1) return util::fail("per-house HandicapDifficulty is unsupported ({})", key);
  if (section_of(file, "CreditsFactor").read_double(key, 1.0) != 1.0) {
    return util::fail("per-house CreditsFactor is unsupported ({})", key);
  }
  return {};
}

// The fallback -1 is outside 0..30, so an absent key is refused and the colour is in effect
// required. Colour 8 is inside the range and needs its own refusal, which leaves 0..7 and 9..30.
util::Result<std::uint8_t> colour(const IniSection& section, std::string_view key, std::string_view shown) {
  auto c = ranged(section, key, -1, 0, 30);
  if (!c) return std::unexpected(std::move(c.error()));
  if (*c == kObserverColour) return util::fail("{}={} is the observer's colour, not a player's", shown, *c);
  return static_cast<std::uint8_t>(*c);
}

// One house of the launch: its house index (section order) and source index.
struct House {
  // Zero-based; multi_key turns it into the key used in the house-keyed sections.
  std::int32_t index = 0;
  // A human's SourceIndex in a network launch. A computer player's source equals its house index,
  // which starts at the number of humans and so lies above the human sources.
  std::int32_t source = 0;
};

// Gives one entry per house, in the order of houses. Teams come either directly from [HouseTeams]
// or from the [MultiN_Alliances] sections, whose pairwise alliances must form closed groups before
// they can be expressed as team numbers.
util::Result<std::vector<session::LaunchTeam>> teams(const IniFile& file, const std::vector<House>& houses,
                                                     std::int32_t capacity) {
  const auto listed = [&](std::int32_t index) {
    return std::ranges::any_of(houses, [&](const House& h) { return h.index == index; });
  };
  const IniSection* house_teams = file.section("HouseTeams");
  bool any_alliances = false;
  // Looks at the whole capacity and not just the active houses, so a stray alliance section of an
  // unused house also counts as mixing the two forms.
  for (std::int32_t j = 1; j <= capacity; ++j) {
    any_alliances = any_alliances || file.section(fmt::format("Multi{}_Alliances", j)) != nullptr;
  }
  if (house_teams != nullptr && any_alliances) {
    return util::fail("[HouseTeams] cannot be combined with [MultiN_Alliances]");
  }
  std::vector<session::LaunchTeam> out(houses.size(), session::NoTeam{});
  if (house_teams != nullptr) {
    // Runs over house indices, not over the list, to catch a team given to a house that nobody
    // plays.
    for (std::int32_t k = 0; k < capacity; ++k) {
      if (house_teams->is_present(multi_key(k)) && !listed(k)) {
        return util::fail("[HouseTeams] {} names an inactive house", multi_key(k));
      }
    }
    for (std::size_t i = 0; i < houses.size(); ++i) {
      const std::string key = multi_key(houses[i].index);
      if (!house_teams->is_present(key)) continue;
      // The key is known to be present here, so the fallback never applies. A house without a team
      // has to leave its key out, since an explicit -1 is below the minimum and refused.
      auto team = ranged(*house_teams, key, -1, 0, capacity - 1);
      if (!team) return std::unexpected(std::move(team.error()));
      out[i] = static_cast<std::uint8_t>(*team);
    }
    return out;
  }
  for (std::int32_t j = kLegacyHouses + 1; j <= capacity; ++j) {
    if (file.section(fmt::format("Multi{}_Alliances", j)) != nullptr) {
      return util::fail("[Multi{}_Alliances] is beyond the eight legacy houses; use [HouseTeams]", j);
    }
  }
  // Rows by house index; every house is allied with itself.
  std::vector<std::array<bool, kStartPositions>> allied(static_cast<std::size_t>(capacity));
  for (std::int32_t h = 0; h < capacity; ++h) allied[static_cast<std::size_t>(h)][static_cast<std::size_t>(h)] = true;
  static constexpr std::array<std::string_view, 8> kAllyKeys = {"HouseAllyOne",   "HouseAllyTwo",  "HouseAllyThree",
                                                                "HouseAllyFour",  "HouseAllyFive", "HouseAllySix",
                                                                "HouseAllySeven", "HouseAllyEight"};
  // The section name counts from one but the ally values from zero: HouseAllyOne=1 in
  // [Multi1_Alliances] allies house 0 with house 1. A value of -1, or an absent key, names no
  // ally.
  for (std::int32_t h = 0; h < kLegacyHouses && h < capacity; ++h) {
    const IniSection section = named_or_empty(file, fmt::format("Multi{}_Alliances", h + 1));
    for (const std::string_view key : kAllyKeys) {
      auto a = ranged(section, key, -1, -1, kLegacyHouses - 1);
      if (!a) return std::unexpected(std::move(a.error()));
      if (*a < 0) continue;
      if (!listed(h) || !listed(*a)) return util::fail("alliance references an inactive house");
      allied[static_cast<std::size_t>(h)][static_cast<std::size_t>(*a)] = true;
    }
  }
  const auto ally = [&](const House& r, const House& s) {
    return allied[static_cast<std::size_t>(r.index)][static_cast<std::size_t>(s.index)];
  };
  for (const House& r : houses) {
    for (const House& s : houses) {
      // An alliance must be declared from both sides; the matrix is never mirrored on the houses'
      // behalf.
      if (ally(r, s) != ally(s, r)) return util::fail("asymmetric alliances are unsupported");
      if (!ally(r, s)) continue;
      for (const House& t : houses) {
        // Two allied houses must have identical rows, which makes the alliances split into
        // separate groups. If house 0 is allied with 1 and 1 with 2, but 0 not with 2, the rows of
        // 0 and 1 differ at 2 and the launch is refused.
        if (ally(r, t) != ally(s, t)) return util::fail("overlapping non-team alliances are unsupported");
      }
    }
  }
  for (std::size_t i = 0; i < houses.size(); ++i) {
    // Each group takes the smallest source index among its members as its team number, so houses
    // with sources 1 and 4 both get team 1. Identical rows make every member arrive at the same
    // number. It is always set, because a house is its own ally.
    std::optional<std::int32_t> smallest;
    bool others = false;
    for (const House& s : houses) {
      if (!ally(houses[i], s)) continue;
      others = others || s.index != houses[i].index;
      smallest = smallest ? std::min(*smallest, s.source) : s.source;
    }
    // A house allied only with itself stays on NoTeam instead of becoming a team of one.
    if (others) out[i] = static_cast<std::uint8_t>(*smallest);
  }
  return out;
}

// Expects just the teams of the houses in play, so a spectator, who can't have a team, doesn't
// break a mode that requires everyone to be on one.
util::Result<void> validate_mode_teams(const session::SkirmishLaunchSession& s,
                                       const std::vector<session::LaunchTeam>& teams) {
  const auto has_team = [](const session::LaunchTeam& t) { return session::team_number(t).has_value(); };
  if (!s.mode.allies_allowed && std::ranges::any_of(teams, has_team)) {
    return util::fail("GameMode={} does not allow teams", s.mode.id);
  }
  if (s.mode.must_ally && !std::ranges::all_of(teams, has_team)) {
    return util::fail("GameMode={} requires every house on a team", s.mode.id);
  }
  return {};
}

// Fills the options from tables that pair each key with its default and the field it is written
// to. The pointers aim into the local result, so the tables must not outlive this function.
util::Result<session::SkirmishLaunchOptions> options(const IniSection& settings, std::int32_t game_speed) {
  session::SkirmishLaunchOptions out;
  session::GameOptions& g = out.game;
  struct Number {
    std::string_view key;
    std::int32_t fallback;
    std::int32_t max;
    std::int32_t* to;
  };
  // The minimum is 0 for all four. Where the maximum is 2147483647, the top of a signed 32-bit
  // integer, only negative values can be refused.
  const std::array<Number, 4> numbers = {{{"Credits", 10000, 2147483647, &g.starting_credits},
                                          {"UnitCount", 0, 2147483647, &g.unit_count},
                                          {"TechLevel", 10, 10, &g.tech_level},
                                          {"AIDifficulty", 1, 2, &g.ai_difficulty}}};
  for (const Number& n : numbers) {
    auto v = ranged(settings, n.key, n.fallback, 0, n.max);
    if (!v) return std::unexpected(std::move(v.error()));
    *n.to = *v;
  }
  struct Switch {
    std::string_view key;
    bool fallback;
    bool* to;
  };
  const std::array<Switch, 11> switches = {{{"ShortGame", false, &g.short_game},
                                            {"Bases", true, &g.bases},
                                            {"BridgeDestroy", true, &g.bridges_destroyable},
                                            {"Superweapons", true, &g.super_weapons},
                                            {"BuildOffAlly", false, &g.build_off_ally},
                                            {"Crates", false, &g.crates},
                                            {"MCVRedeploy", true, &g.mcv_redeploy},
                                            {"FogOfWar", false, &g.fog_of_war},
                                            {"MultiEngineer", false, &g.multi_engineer},
                                            {"HarvesterTruce", false, &g.harvester_truce},
                                            {"ExtraUpgradeCrates", false, &g.extra_upgrade_crates}}};
  for (const Switch& s : switches) {
    auto v = boolean(settings, s.key, s.fallback);
    if (!v) return std::unexpected(std::move(v.error()));
    *s.to = *v;
  }
  auto crates = ranged(settings, "UpgradeCrateLimit", 0, 0, 1024);
  if (!crates) return std::unexpected(std::move(crates.error()));
  // The range check bounds the input, but the stored limit is whatever
  // admitted_upgrade_crate_limit returns for it.
  g.upgrade_crate_limit = session::admitted_upgrade_crate_limit(*crates);
  auto allies = boolean(settings, "AlliesAllowed", false);
  if (!allies) return std::unexpected(std::move(allies.error()));
  // This is a game option of its own; whether the mode permits teams is decided by
  // mode.allies_allowed in validate_mode_teams.
  g.ally_change_allowed = *allies;
  g.game_speed = game_speed;
  // These three are fixed for every launch and are not read from the file.
  g.shroud = true;
  g.tiberium_grows = true;
  g.no_harvester_auto_attack = false;
  return out;
}

}  // namespace

// A larger capacity would need a larger kStartPositions, and house indices are also stored in 8
// bits, so it has to stay below 256.
std::int32_t house_capacity(bool network) { return network ? 30 : 120; }

// Checks the mode first, then humans, computer players, teams and mode limits, so a file with
// several mistakes reports the earliest in that order.
util::Result<session::SkirmishLaunchSession> skirmish(const SkirmishInputs& in) {
  const IniFile& file = in.file;
  const IniSection& settings = in.settings;
  auto mode_number = integer(settings, "GameMode", 1);
  if (!mode_number) return std::unexpected(std::move(mode_number.error()));
  std::optional<session::SkirmishLaunchMode> mode = in.modes(*mode_number);
  if (!mode) return util::fail("GameMode={} has no MPModesMD.ini row", *mode_number);
  // Kept apart because mode is moved into the session further down, while later refusals still
  // print the number.
  const std::int32_t n = mode->id;
  const mp::MpModePolicy policy = mp::policy(mode->mode_class);

  // The key defaults to yes, which is refused, so leaving it out is refused too. Only an explicit
  // no gets through.
  if (!settings.is_present("SpecialHouseIsAlly")) {
    return util::fail("SpecialHouseIsAlly=Yes is unsupported; use the TILM client profile");
  }
  auto special = boolean(settings, "SpecialHouseIsAlly", true);
  if (!special) return std::unexpected(std::move(special.error()));
  if (*special) return util::fail("SpecialHouseIsAlly=Yes is unsupported; use the TILM client profile");

  const std::int32_t capacity = house_capacity(in.network);
  // The computer players can't exceed the houses the humans leave free. The number is compared
  // with the entries actually found once those have been read.
  auto ai_players = ranged(settings, "AIPlayers", 0, 0, capacity - in.humans);
  if (!ai_players) return std::unexpected(std::move(ai_players.error()));

  StartUsage usage;
  usage.fill(kFreeStart);
  // Humans arrive in section order but are stored by source index; an empty optional marks a
  // source not yet taken.
  std::vector<std::optional<session::SkirmishHumanSlot>> by_source(static_cast<std::size_t>(in.humans));
  std::vector<House> houses;
  std::vector<std::string> names;
  std::int32_t local_source = 0;
  const IniSection handicaps = named_or_empty(file, "HouseHandicaps");
  // House 0 is [Settings], the local player, and house i is [Other{i}].
  for (std::int32_t i = 0; i < in.humans; ++i) {
    const std::string name = i == 0 ? std::string("Settings") : fmt::format("Other{}", i);
    const IniSection* section = file.section(name);
    if (section == nullptr) return util::fail("PlayerCount={} requires [{}]", in.humans, name);
    std::int32_t source = 0;
    if (in.network) {
      if (!section->is_present("SourceIndex")) {
        return util::fail("[{}] SourceIndex is required in multiplayer", name);
      }
      auto s = ranged(*section, "SourceIndex", -1, 0, in.humans - 1);
      if (!s) return std::unexpected(std::move(s.error()));
      source = *s;
      // With sources limited to 0..humans-1 and duplicates refused, a network launch has filled
      // every slot by the end of this loop.
      if (by_source[static_cast<std::size_t>(source)]) return util::fail("duplicate SourceIndex {}", source);
    }
    std::string player = "Player";
    if (in.network) {
      player = std::string(util::ascii::trim(section->read_string("Name", "", 512)));
      if (player.empty()) return util::fail("[{}] Name is required", name);
      for (const std::string& earlier : names) {
        // Names are compared after trimming and without regard to case, so "Red" and "RED " count
        // as the same name.
        if (util::ascii::equals_ignore_case(earlier, player)) {
          return util::fail("duplicate player name \"{}\"", player);
        }
      }
      names.push_back(player);
    }
    auto watching = spectator(file, i);
    if (!watching) return std::unexpected(std::move(watching.error()));
    if (*watching && !in.network) return util::fail("Multi{} is a spectator", i + 1);
    session::SkirmishHumanSlot slot;
    // A spectator's Side and Color are not read at all, so even bad values there don't stop the
    // launch.
    if (!*watching) {
      auto side = ranged(*section, "Side", -1, 0, 65535);
      if (!side) return std::unexpected(std::move(side.error()));
      auto c = colour(*section, "Color", "Color");
      if (!c) return std::unexpected(std::move(c.error()));
      slot.slot.country = {static_cast<std::uint16_t>(*side)};
      slot.slot.color_index = *c;
    }
    // Read for spectators too, so that a start given to one is noticed and refused below.
    auto at = start(file, i, capacity, kHumanSharingMark, usage);
    if (!at) return std::unexpected(std::move(at.error()));
    if (*watching && session::start_index(*at)) {
      return util::fail("spectator Multi{} cannot have a start location", i + 1);
    }
    if (auto extensions = validate_house_extensions(file, i); !extensions)
      return std::unexpected(std::move(extensions.error()));
    auto handicap = integer(handicaps, multi_key(i), -1);
    if (!handicap) return std::unexpected(std::move(handicap.error()));
    // A handicap is what marks a house as a computer player, so a human's entry must be absent or
    // -1.
    if (*handicap != -1) return util::fail("[HouseHandicaps] {} conflicts with a human player", multi_key(i));
    slot.name = player;
    slot.raw_slot_index = static_cast<std::uint8_t>(source);
    slot.set_observer(*watching);
    slot.slot.start_position = *at;
    if (i == 0) local_source = source;
    by_source[static_cast<std::size_t>(source)] = std::move(slot);
    houses.push_back({i, source});
  }
  // Splits houses in two: entries before this position are humans, and the entry at human_houses +
  // j belongs to computers[j]. Both lists must therefore grow in the same order.
  const std::size_t human_houses = houses.size();

  std::vector<session::SkirmishAiSlot> computers;
  const IniSection countries = named_or_empty(file, "HouseCountries");
  const IniSection colours = named_or_empty(file, "HouseColors");
  // Computer players take any of the house indices after the humans, and gaps are allowed. With
  // two humans, entries for Multi3 and Multi6 alone give two computer players.
  for (std::int32_t k = in.humans; k < capacity; ++k) {
    const std::string key = multi_key(k);
    auto handicap = integer(handicaps, key, -1);
    if (!handicap) return std::unexpected(std::move(handicap.error()));
    if (*handicap < -1 || *handicap > 2) return util::fail("[HouseHandicaps] {} must be -1 or 0..2", key);
    // No handicap means no computer player here. Leftover country or colour keys are refused,
    // since they suggest a player that would otherwise go missing unnoticed.
    if (*handicap == -1) {
      if (countries.is_present(key) || colours.is_present(key)) {
        return util::fail("{} has AI options but no active HouseHandicaps entry", key);
      }
      continue;
    }
    auto watching = spectator(file, k);
    if (!watching) return std::unexpected(std::move(watching.error()));
    if (*watching) return util::fail("{} is a spectator", key);
    if (auto extensions = validate_house_extensions(file, k); !extensions)
      return std::unexpected(std::move(extensions.error()));
    auto c = colour(colours, key, key);
    if (!c) return std::unexpected(std::move(c.error()));
    houses.push_back({k, k});
    auto country = ranged(countries, key, -1, 0, 65535);
    if (!country) return std::unexpected(std::move(country.error()));
    // Runs after all humans have claimed their starts, so a clash between a human and a computer
    // player is always found here.
    auto at = start(file, k, capacity, kComputerMark, usage);
    if (!at) return std::unexpected(std::move(at.error()));
    session::SkirmishAiSlot ai;
    ai.raw_slot_index = static_cast<std::uint8_t>(k);
    ai.country = {static_cast<std::uint16_t>(*country)};
    ai.color_index = *c;
    ai.start_position = *at;
    // The two scales run in opposite directions: handicap 0 becomes difficulty value 2, 1 stays 1
    // and 2 becomes 0.
    ai.difficulty = static_cast<session::AiDifficulty>(2 - *handicap);
    computers.push_back(std::move(ai));
  }
  if (static_cast<std::int32_t>(computers.size()) != *ai_players) {
    return util::fail("AIPlayers={} does not match {} active HouseHandicaps entries", *ai_players, computers.size());
  }

  auto team_of = teams(file, houses, capacity);
  if (!team_of) return std::unexpected(std::move(team_of.error()));
  for (std::size_t h = 0; h < houses.size(); ++h) {
    const session::LaunchTeam& team = (*team_of)[h];
    if (h < human_houses) {
      // Humans are found by source and computer players by position, because by_source is not in
      // house order.
      session::SkirmishHumanSlot& slot = *by_source[static_cast<std::size_t>(houses[h].source)];
      if (slot.is_observer() && session::team_number(team)) {
        return util::fail("spectator {} cannot belong to a team", slot.name);
      }
      slot.slot.team = team;
    } else {
      computers[h - human_houses].team = team;
    }
  }

  // Flattened in source order, so in a network launch a human's position equals its SourceIndex
  // and local_source points at the local player.
  std::vector<session::SkirmishHumanSlot> humans;
  humans.reserve(by_source.size());
  bool observers = false;
  for (auto& slot : by_source) {
    observers = observers || slot->is_observer();
    humans.push_back(std::move(*slot));
  }
  // A cooperative mode may have computer players even where its policy forbids them.
  if (!computers.empty() && !policy.allows_computer_players && !mp::uses_cooperative_setup(mode->mode_class)) {
    return util::fail("GameMode={} cannot include AI players", n);
  }
  if (observers && !policy.allows_spectators) return util::fail("GameMode={} cannot have spectators", n);
  // Spectators are part of humans and so count towards this limit.
  if (policy.max_human_players && humans.size() > *policy.max_human_players) {
    return util::fail("GameMode={} admits {} human players", n, *policy.max_human_players);
  }

  auto launch_options = options(settings, in.game_speed);
  if (!launch_options) return std::unexpected(std::move(launch_options.error()));
  // Copied out before the options are moved into the session, because the setup check needs it
  // later.
  const bool bases = launch_options->game.bases;
  session::SkirmishLaunchSession s = session::SkirmishLaunchSession::from_rows(
      std::move(*mode), std::string(in.scenario), std::move(humans), static_cast<std::uint64_t>(local_source),
      std::move(computers), std::move(*launch_options));

  // The houses humans play: each playing human that leads its start.
  const std::vector<std::size_t> leaders = s.house_leaders();
  std::vector<std::size_t> played;
  for (std::size_t i = 0; i < s.humans.size(); ++i) {
    if (!s.humans[i].is_observer() && leaders[i] == i) played.push_back(i);
  }
  const bool cooperative = mp::uses_cooperative_setup(s.mode.mode_class);
  // Cooperative modes count each playing human, other modes only the leaders. Two humans under one
  // leader with no computer player count as 2 in the first case and as 1, too few for a network
  // launch, in the second.
  std::size_t playing = s.opponents.size();
  if (cooperative) {
    playing += static_cast<std::size_t>(
        std::ranges::count_if(s.humans, [](const session::SkirmishHumanSlot& h) { return !h.is_observer(); }));
  } else {
    playing += played.size();
  }
  if (in.network && playing < 2) return util::fail("a multiplayer launch needs at least two playing participants");

  // Humans who don't lead are left out, so a human may repeat the colour of the leader it plays
  // under.
  std::vector<std::uint8_t> colours_in_play;
  std::vector<session::LaunchTeam> teams_in_play;
  for (const std::size_t i : played) {
    colours_in_play.push_back(s.humans[i].slot.color_index);
    teams_in_play.push_back(s.humans[i].slot.team);
  }
  for (const session::SkirmishAiSlot& ai : s.opponents) {
    colours_in_play.push_back(ai.color_index);
    teams_in_play.push_back(ai.team);
  }
  // Colours must differ only while at most eight houses are in play; from nine on, repeats are
  // accepted.
  if (colours_in_play.size() <= 8) {
    for (std::size_t a = 0; a < colours_in_play.size(); ++a) {
      for (std::size_t b = 0; b < a; ++b) {
        if (colours_in_play[a] == colours_in_play[b])
          return util::fail("duplicate player color {}", colours_in_play[a]);
      }
    }
  }
  if (auto checked = validate_mode_teams(s, teams_in_play); !checked)
    return std::unexpected(std::move(checked.error()));

  std::vector<std::int32_t> roles;
  roles.reserve(s.humans.size());
  for (const session::SkirmishHumanSlot& h : s.humans) roles.push_back(session::native_value(h.role));
  // Judges the roles as the session holds them, and for one kind of arrangement the roles are then
  // assigned below.
  const auto arrangement = mp::validate_setup_start(s.mode.mode_class, bases, roles);
  if (std::holds_alternative<mp::SetupStartRefusal>(arrangement)) {
    return util::fail("GameMode={} cannot start with these settings", n);
  }
  if (std::get<mp::SetupStartArrangement>(arrangement) == mp::SetupStartArrangement::FreeForAllRoles) {
    for (auto& [position, role] : s.free_for_all_source_roles()) s.humans[position].role = role;
  }
  // Asked last, of the session as a whole, since one team holding every house leaves no opponent.
  if (s.all_allied()) return util::fail("every house is on one team");
  return s;
}

}  // namespace app::launch::spawn_skirmish
