/*
 * Turns the text of a launch file into a SpawnRequest, or into the first error met.
 * SpawnRequest::read loads the bytes, checks their encoding, parses them and ties the result to
 * the file's folder. That first parse uses a provisional mode for local skirmishes, so
 * admit_loaded_modes parses the kept text again once the loaded modes are known and carries the
 * resolved map path across. Checking the build version and the country limits are separate calls,
 * because they depend on facts the file does not hold.
 */
#include "app/launch/spawn_request.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/launch/spawn_values.h"
#include "rules/ini_parser/file.h"
#include "sim/session/game_options.h"
#include "util/ascii.h"
#include "util/quoted.h"
#include "util/utf8.h"

namespace app::launch::spawn_request {
namespace {

namespace session = sim::session;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using spawn_values::boolean;
using spawn_values::integer;
using spawn_values::ranged;
using spawn_values::text;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::int32_t kMostPlayers = 30;
constexpr std::uint16_t kDefaultPort = 1234;

// Lets a function return the error of a result that carries a different value type. Call it only
// on a result that holds an error; the error is moved out of it.
template <class T>
std::unexpected<util::Error> failed(util::Result<T>& result) {
  return std::unexpected(std::move(result.error()));
}

// A refused switch: present and true.
util::Result<void> refuse_if(const IniSection& settings, std::string_view key, std::string_view message) {
  auto on = boolean(settings, key, false);
  if (!on) return failed(on);
  if (*on) return util::fail("{}", message);
  return {};
}

// Lower-cases before checking, so a digest written in capitals is accepted and stored in the one
// form that plain string comparison needs.
util::Result<std::string> digest(const IniSection& settings, std::string_view key) {
  auto value = text(settings, key);
  if (!value) return value;
  std::string lower = util::ascii::lowercase(*value);
  const bool hex = lower.size() == 64 && std::ranges::all_of(lower, [](char c) {
                     return util::ascii::is_hex_digit(static_cast<unsigned char>(c));
                   });
  if (!hex) return util::fail("[Settings] {} must be 64 hexadecimal digits", key);
  return lower;
}

// The bounds 1 to 65535 are what make the narrowing cast lossless.
util::Result<std::uint16_t> port(const IniSection& section) {
  auto p = ranged(section, "Port", kDefaultPort, 1, 65535);
  if (!p) return failed(p);
  return static_cast<std::uint16_t>(*p);
}

// The direct endpoints of the other humans and the local port; a relay
// needs the online service's grant decoder, which this build does not have.
util::Result<DirectTransport> transport(const IniFile& file, const IniSection& settings, std::int32_t humans) {
  if (file.section("Relay") != nullptr) return util::fail("[Relay] launches are unsupported");
  DirectTransport out;
  // One slot per human, filled by SourceIndex and not by section number. With three humans, where
  // Other1 gives 0 and Other2 gives 2, slot 1 stays empty and marks the local player.
  out.peers.resize(static_cast<std::size_t>(humans));
  std::vector<Ipv4Endpoint> seen;
  for (std::int32_t i = 1; i < humans; ++i) {
    const std::string name = fmt::format("Other{}", i);
    const IniSection& section = *file.section(name);
    auto ip = text(section, "Ip");
    if (!ip) return failed(ip);
    const auto address = parse_ipv4(*ip);
    if (!address) return util::fail("[{}] Ip must be an IPv4 address", name);
    const std::uint8_t first = (*address)[0];
    const bool any = *address == std::array<std::uint8_t, 4>{0, 0, 0, 0};
    const bool broadcast = *address == std::array<std::uint8_t, 4>{255, 255, 255, 255};
    if (any || broadcast || (first >= 224 && first <= 239)) return util::fail("[{}] Ip must name one host", name);
    auto p = port(section);
    if (!p) return failed(p);
    const Ipv4Endpoint endpoint{*address, *p};
    if (std::ranges::find(seen, endpoint) != seen.end()) {
      return util::fail("duplicate direct endpoint {}.{}.{}.{}:{}", (*address)[0], (*address)[1], (*address)[2],
                        (*address)[3], *p);
    }
    seen.push_back(endpoint);
    // Tested before reading, so that an absent key gets its own message and does not fall to the
    // default of -1, which is no index into peers.
    if (!section.is_present("SourceIndex")) return util::fail("[{}] SourceIndex is required in multiplayer", name);
    auto source = ranged(section, "SourceIndex", -1, 0, humans - 1);
    if (!source) return failed(source);
    out.peers[static_cast<std::size_t>(*source)] = endpoint;
  }
  auto local = port(settings);
  if (!local) return failed(local);
  out.local_port = *local;
  return out;
}

util::Result<CampaignSpawn> campaign(const IniSection& settings, std::string scenario) {
  CampaignSpawn out;
  out.scenario = std::move(scenario);
  auto human = ranged(settings, "DifficultyModeHuman", 1, 0, 2);
  if (!human) return failed(human);
  auto computer = ranged(settings, "DifficultyModeComputer", 1, 0, 2);
  if (!computer) return failed(computer);
  // The two difficulties must mirror each other: human 0 goes with computer 2, 1 with 1, and 2
  // with 0. That is why the human value alone is stored. Setting DifficultyModeHuman=2 by itself
  // is refused, because the computer's default is 1 where 0 is expected.
  if (*computer != 2 - *human) {
    return util::fail("independent campaign human/computer difficulties are unsupported (expected computer {})",
                      2 - *human);
  }
  auto id = integer(settings, "CampaignID", -1);
  if (!id) return failed(id);
  // This range only makes the value fit its byte; check_country_limits applies the tighter bound
  // once the rules are known.
  auto side = ranged(settings, "Side", 0, 0, 255);
  if (!side) return failed(side);
  auto build_off_ally = boolean(settings, "BuildOffAlly", false);
  if (!build_off_ally) return failed(build_off_ally);
  out.difficulty = static_cast<std::uint8_t>(*human);
  out.campaign_id = *id;
  out.side = static_cast<std::uint8_t>(*side);
  out.build_off_ally = *build_off_ally;
  return out;
}

// The launch's built-in row for a local launch until the loaded modes are
// known.
std::optional<session::SkirmishLaunchMode> provisional_mode(std::int32_t) {
  // Each id gives the same row, so the first parse does not judge the mode number;
  // admit_loaded_modes does the real lookup.
  return session::SkirmishLaunchMode::stock(1);
}

// The error_code overload reports a missing or unreadable path as false and does not throw. An
// empty scenario leaves the folder itself, which is no regular file and is refused as well.
util::Result<std::filesystem::path> resolve_client_map(const std::filesystem::path& folder, std::string_view scenario) {
  const std::filesystem::path map = folder / std::filesystem::path(std::string(scenario));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(map, ec)) return util::fail("client map not found: {}", map.string());
  if (!util::utf8::is_valid(map.string())) return util::fail("client map path is not UTF-8");
  return map;
}

// Null means a campaign, the one kind of game without a skirmish session.
session::SkirmishLaunchSession* session_of(SpawnGame& game) {
  if (auto* s = std::get_if<session::SkirmishLaunchSession>(&game)) return s;
  if (auto* n = std::get_if<NetworkSpawn>(&game)) return &n->session;
  return nullptr;
}

}  // namespace

// Consumes the view part by part: the first three parts end at a dot and the last takes whatever
// remains. For "1.2.3.4.5" the last part is "4.5", whose dot is no digit, so the text is refused.
// Trailing blanks fail the same way. Leading zeros are read as decimal, so "010" is ten.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t end = i < 3 ? text.find('.') : text.size();
    // At most three characters per part also bounds the value at 999, so the sum below cannot
    // overflow.
    if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text.substr(0, end)) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 255) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(value);
    text.remove_prefix(i < 3 ? end + 1 : end);
  }
  return out;
}

util::Result<SpawnExpectations> SpawnExpectations::parse(const IniSection& settings) {
  SpawnExpectations out;
  if (settings.is_present("ExpectedVersion")) {
    auto version = text(settings, "ExpectedVersion");
    if (!version) return failed(version);
    out.version = std::move(*version);
  }
  // Each key is paired with the field it fills, so both digests pass the same check. An absent key
  // leaves its field empty, which means the client expects nothing.
  for (const auto& [key, to] : {std::pair{std::string_view("ExpectedRulesDigest"), &out.rules_digest},
                                std::pair{std::string_view("ExpectedMapDigest"), &out.map_digest}}) {
    if (!settings.is_present(key)) continue;
    auto value = digest(settings, key);
    if (!value) return failed(value);
    *to = std::move(*value);
  }
  return out;
}

// Compares the whole identifier as exact text; a file without ExpectedVersion accepts any build.
util::Result<void> SpawnExpectations::version_mismatch(std::string_view build) const {
  if (version && *version != build) {
    return util::fail("ExpectedVersion {} does not match this build's version {}", util::quoted::debug(*version),
                      util::quoted::debug(build));
  }
  return {};
}

util::Result<SpawnRequest> SpawnRequest::parse(std::string_view file_text) {
  return parse_with_modes(file_text, ModeLookup(provisional_mode));
}

util::Result<SpawnRequest> SpawnRequest::parse_with_modes(std::string_view file_text, const ModeLookup& modes) {
  // Drops repeated byte order marks too, since one left in place would stand before the first
  // section header. Only this view is shortened: the request keeps file_text whole for the second
  // parse.
  std::string_view body = file_text;
  while (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  const IniFile file = IniFile::load_plain(body);
  const IniSection* found = file.section("Settings");
  if (found == nullptr) return util::fail("missing [Settings] section");
  const IniSection& settings = *found;
  if (auto r = refuse_if(settings, "Du2Mode", "Du2Mode is unsupported; select a Zudo's Revenge mission"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = refuse_if(settings, "ForceMultiplayer", "multiplayer launches are unsupported"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  auto players = ranged(settings, "PlayerCount", 1, 1, kMostPlayers);
  if (!players) return failed(players);
  // A [Relay] section makes the launch a network one even with a single player, so that it ends in
  // transport's refusal and is not played as a local game.
  const bool network = *players >= 2 || file.section("Relay") != nullptr;
  for (const auto& [key, message] :
       {std::pair{"IsSpectator", "spectator launches are unsupported"},
        std::pair{"LoadSaveGame", "NetHub/native saved games are unsupported"},
        std::pair{"ReadMissionSection", "custom [GameMissionConfig] metadata is unsupported"}}) {
    if (auto r = refuse_if(settings, key, message); !r) return std::unexpected(std::move(r.error()));
  }
  // Sections Other1 up to PlayerCount - 1 describe the expected humans. With PlayerCount=2, Other1
  // is allowed and Other2 to Other29 are refused, so a wrong count cannot silently drop a player.
  for (std::int32_t i = *players; i < kMostPlayers; ++i) {
    if (file.section(fmt::format("Other{}", i)) != nullptr) {
      return util::fail("[Other{}] requests an additional human player", i);
    }
  }
  auto speed = integer(settings, "GameSpeed", 0);
  if (!speed) return failed(speed);
  // The range test has to come before the cast, which would wrap 256 to 0 and could make it look
  // like a valid speed.
  if (*speed < 0 || *speed > 255 || !session::is_selectable_game_speed(static_cast<std::uint8_t>(*speed))) {
    return util::fail("GameSpeed={} is not a selectable game speed", *speed);
  }
  // Stays empty when a local launch gives no Seed, so the caller can tell that from an explicit
  // Seed=0.
  std::optional<std::int32_t> seed;
  if (settings.is_present("Seed")) {
    auto value = integer(settings, "Seed", 0);
    if (!value) return failed(value);
    seed = *value;
  } else if (network) {
    return util::fail("multiplayer launches require [Settings] Seed");
  }
  auto expectations = SpawnExpectations::parse(settings);
  if (!expectations) return failed(expectations);
  // The retail dialect keeps no line with an empty value: "Scenario=" is
  // an absent key and plays the default.
  std::string scenario = settings.read_string("Scenario", "spawnmap.ini", 260);
  if (scenario.empty()) return util::fail("[Settings] Scenario must not be empty");

  SpawnRequest out{.text = std::string(file_text),
                   .expectations = std::move(*expectations),
                   .game = CampaignSpawn{},
                   .seed = seed,
                   .game_speed = *speed,
                   .onyx = std::nullopt};
  auto single = boolean(settings, "IsSinglePlayer", false);
  if (!single) return failed(single);
  if (*single) {
    if (network) return util::fail("multiplayer campaigns are unsupported");
    // Only the digests are refused for a mission; ExpectedVersion may still be given.
    if (out.expectations.rules_digest || out.expectations.map_digest) {
      return util::fail("ExpectedRulesDigest and ExpectedMapDigest apply to Battle launches only");
    }
    auto mission = campaign(settings, std::move(scenario));
    if (!mission) return failed(mission);
    out.game = std::move(*mission);
  } else {
    // A network launch looks its mode up in the built-in table, whatever lookup the caller passed,
    // and has no fallback to mode 1. Reading it with another lookup therefore cannot change its
    // mode.
    const ModeLookup stock = [](std::int32_t id) { return session::SkirmishLaunchMode::stock(id); };
    // A local launch plays mode 1 for a number the lookup does not know.
    const ModeLookup local = [&modes](std::int32_t id) {
      if (auto mode = modes(id)) return mode;
      return modes(1);
    };
    auto assembled = spawn_skirmish::skirmish({.file = file,
                                               .settings = settings,
                                               .scenario = scenario,
                                               .game_speed = *speed,
                                               .humans = *players,
                                               .network = network,
                                               .modes = network ? stock : local});
    if (!assembled) return failed(assembled);
    if (network) {
      auto direct = transport(file, settings, *players);
      if (!direct) return failed(direct);
      out.game = NetworkSpawn{std::move(*assembled), std::move(*direct)};
    } else {
      out.game = std::move(*assembled);
    }
  }
  out.onyx = util::onyx_launch::launch_file_setting(settings);
  return out;
}

util::Result<SpawnRequest> SpawnRequest::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A failed open sets the fail state without end of file, which is what this catches. An empty
  // file opens normally and is refused later for its missing [Settings] section.
  if (!in && !in.eof()) {
    return std::unexpected(util::Error("the file cannot be opened or read")
                               .context(fmt::format("cannot read NetHub launch file {}", path.string())));
  }
  if (!util::utf8::is_valid(bytes)) {
    return std::unexpected(util::Error("stream did not contain valid UTF-8")
                               .context(fmt::format("cannot read NetHub launch file {}", path.string())));
  }
  auto request = parse(bytes);
  if (!request) {
    return std::unexpected(
        std::move(request.error()).context(fmt::format("invalid NetHub launch file {}", path.string())));
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // A root directory is its own parent, hence the equality test.
  if (ec || !absolute.has_parent_path() || absolute.parent_path() == absolute) {
    return util::fail("launch file has no directory");
  }
  const std::filesystem::path folder = absolute.parent_path();
  // A campaign only records the folder; its scenario is not looked for on disk here.
  if (auto* mission = std::get_if<CampaignSpawn>(&request->game)) {
    mission->launch_folder = folder;
    return request;
  }
  // Cannot be null, because the campaign case has returned above.
  session::SkirmishLaunchSession* s = session_of(request->game);
  auto map = resolve_client_map(folder, s->selected_map_file.value_or(""));
  if (!map) return failed(map);
  // Replaces the name written in the file with the full path beside the launch file, so it no
  // longer depends on the working directory.
  s->selected_map_file = map->string();
  return request;
}

// Parses again instead of swapping the mode in place, so the whole session is assembled under the
// loaded mode and not under provisional mode 1. The new parse can fail where the first succeeded,
// and its error is then returned.
util::Result<SpawnRequest> SpawnRequest::admit_loaded_modes(
    SpawnRequest request, std::span<const skirmish_modes::game_mode::SkirmishGameMode> rows) {
  auto* local = std::get_if<session::SkirmishLaunchSession>(&request.game);
  if (local == nullptr) return request;
  const ModeLookup loaded = [rows](std::int32_t id) -> std::optional<session::SkirmishLaunchMode> {
    if (rows.empty()) return session::SkirmishLaunchMode::stock(id);
    if (const auto* row = skirmish_modes::game_mode::mode_by_id(rows, id)) {
      return session::SkirmishLaunchMode::from_game_mode(*row);
    }
    // An unknown id is not yet a failure: parse_with_modes asks again for mode 1. With rows 1 and
    // 3 loaded, id 7 ends up as row 1.
    return std::nullopt;
  };
  auto again = parse_with_modes(request.text, loaded);
  if (!again) return again;
  if (auto* admitted = std::get_if<session::SkirmishLaunchSession>(&again->game)) {
    // The second parse yields only the map name from the file, so without this copy the path found
    // by read would be lost.
    admitted->selected_map_file = local->selected_map_file;
  }
  return again;
}

// Run this on the request that will be launched, since parsing alone admits values the rules may
// not hold. With Onyx rules the limits equal the largest values the fields can store, so nothing
// is refused; without them a country index of 12 fails against 9.
util::Result<void> SpawnRequest::check_country_limits(bool onyx_rules) const {
  const auto advice = "only an Onyx game reads more; select a mod that ships onyx.mix, or set Onyx to On";
  if (const auto* mission = std::get_if<CampaignSpawn>(&game)) {
    const std::int32_t limit = onyx_rules ? 255 : 1;
    if (mission->side > limit)
      return util::fail("[Settings] Side={} must be in 0..={}: {}", mission->side, limit, advice);
    return {};
  }
  const session::SkirmishLaunchSession* s = std::holds_alternative<NetworkSpawn>(game)
                                                ? &std::get<NetworkSpawn>(game).session
                                                : &std::get<session::SkirmishLaunchSession>(game);
  const std::int32_t limit = onyx_rules ? 65535 : 9;
  const std::vector<std::size_t> leaders = s->house_leaders();
  std::vector<std::uint16_t> countries;
  for (std::size_t i = 0; i < s->humans.size(); ++i) {
    // Observers are skipped, and so are humans whose house is led by another entry, so a shared
    // house is judged by its leader's country alone. Computer players are all checked.
    if (s->humans[i].is_observer() || leaders[i] != i) continue;
    countries.push_back(s->humans[i].slot.country.index);
  }
  for (const session::SkirmishAiSlot& ai : s->opponents) countries.push_back(ai.country.index);
  for (const std::uint16_t index : countries) {
    if (index > limit) return util::fail("Country {} must be in 0..={}: {}", index, limit, advice);
  }
  return {};
}

}  // namespace app::launch::spawn_request
