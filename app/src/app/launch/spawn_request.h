#pragma once

// An outside match client's "spawn.ini", read into the launch it asks for:
// a local skirmish, a network match or a campaign mission, with the seed,
// the speed, the Onyx choice and what the client expects of this build.
// The reading is strict: anything that cannot be played faithfully stops
// the launch with a message naming the section and key.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/launch/spawn_skirmish.h"
#include "rules/ini_parser/section.h"
#include "sim/session/launch_session.h"
#include "skirmish_modes/game_mode.h"
#include "util/error.h"
#include "util/onyx_launch.h"

namespace app::launch::spawn_request {

using spawn_skirmish::ModeLookup;

struct SpawnExpectations {
  std::optional<std::string> version;
  // 64 lower-case hexadecimal digits each.
  std::optional<std::string> rules_digest;
  std::optional<std::string> map_digest;

  static util::Result<SpawnExpectations> parse(const rules::ini_parser::IniSection& settings);
  // The version check against this build's identifier ("0.4.8:" and 64
  // hexadecimal digits). The digests need the launch's rules and map, which
  // the caller compares.
  util::Result<void> version_mismatch(std::string_view build) const;
  friend bool operator==(const SpawnExpectations&, const SpawnExpectations&) = default;
};

struct CampaignSpawn {
  std::string scenario = "spawnmap.ini";
  std::optional<std::filesystem::path> launch_folder;
  std::int32_t campaign_id = -1;
  std::uint8_t difficulty = 1;
  bool build_off_ally = false;
  std::uint8_t side = 0;
  friend bool operator==(const CampaignSpawn&, const CampaignSpawn&) = default;
};

struct Ipv4Endpoint {
  std::array<std::uint8_t, 4> address{};
  std::uint16_t port = 0;
  friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

// Peers reached directly: one endpoint per source index, the local
// player's own empty.
struct DirectTransport {
  std::vector<std::optional<Ipv4Endpoint>> peers;
  std::uint16_t local_port = 1234;
  friend bool operator==(const DirectTransport&, const DirectTransport&) = default;
};

struct NetworkSpawn {
  sim::session::SkirmishLaunchSession session;
  DirectTransport transport;
};

using SpawnGame = std::variant<sim::session::SkirmishLaunchSession, CampaignSpawn, NetworkSpawn>;

struct SpawnRequest {
  // The whole file, kept to be read again once the loaded modes are known.
  std::string text;
  SpawnExpectations expectations;
  SpawnGame game;
  std::optional<std::int32_t> seed;
  std::int32_t game_speed = 0;
  std::optional<util::onyx_launch::OnyxSetting> onyx;

  // Reads, parses and resolves the file at `path`: the map beside it.
  static util::Result<SpawnRequest> read(const std::filesystem::path& path);
  // A local launch's mode is built-in mode 1 until admitted.
  static util::Result<SpawnRequest> parse(std::string_view text);
  static util::Result<SpawnRequest> parse_with_modes(std::string_view text, const ModeLookup& modes);
  // A local skirmish read again with the loaded game modes (the stock ones
  // without any); the resolved map path is kept. Others pass unchanged.
  static util::Result<SpawnRequest> admit_loaded_modes(
      SpawnRequest request, std::span<const skirmish_modes::game_mode::SkirmishGameMode> rows);
  // Countries (a campaign's side) within what the rules can hold.
  util::Result<void> check_country_limits(bool onyx_rules) const;

  bool is_network() const { return std::holds_alternative<NetworkSpawn>(game); }
};

// An IPv4 address written as four decimal bytes with dots.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text);

}  // namespace app::launch::spawn_request
