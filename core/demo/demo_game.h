#pragma once

// The demo: a small self-made game folder (two sides and two countries, an
// infantry type and two vehicle types with their weapons, a projectile, a
// warhead, art with tiny palettes and sprites, and a 72 x 72 map with two
// start positions and a few authored units), and a scripted skirmish
// between its two launched houses recorded into a replay beside the map.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "sim/command/command.h"
#include "sim/match/launch.h"
#include "sim/replay/replay_log.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace demo_game {

inline constexpr std::string_view kMapName = "duel_field.map";
inline constexpr std::string_view kReplayName = "duel_field.replay.json";
inline constexpr std::uint32_t kSeed = 20260;
inline constexpr std::uint32_t kFrames = 300;

// The duel map's side, and how far in along both axes its starts, its
// authored units and the script's orders stand: the whole skirmish plays
// inside the map's isometric playfield, whose near corner on a square map
// of side s is the diagonal x + y = s + 4.
inline constexpr int kSide = 72;
inline constexpr int kInset = 40;
// The cell coordinate `v` of the layout, `kInset` in.
constexpr std::uint16_t inset(int v) { return static_cast<std::uint16_t>(kInset + v); }

// Writes the game folder (created when missing; its files replaced).
util::Result<void> write_game_folder(const std::filesystem::path& folder);

// A square map of clear ground of `side` cells (at most 1,000) with
// `per_house` rovers of each house in two blocks in opposite corners, written
// into the game folder as kCrowdMapName: the world of the frame benchmark.
inline constexpr std::string_view kCrowdMapName = "crowd_field.map";
// The rovers start on `mission` ("Guard" unless given).
util::Result<void> write_crowd_map(const std::filesystem::path& folder, int side, int per_house,
                                   std::string_view mission = "Guard");

// The commands the script gives on the frame that the world computes next.
// Only the vehicles take orders: the troopers stand their ground.
using Script = std::function<std::vector<sim::command::CommandEnvelope>(const sim::world::Simulation&)>;
Script skirmish_script();

// The demo's skirmish launch: the houses Azure and Crimson, enemies, each
// on one of the map's two starts.
sim::match::LaunchDescription launch();

// Plays the script over the folder's launched match from frame zero and
// returns the finished replay.
util::Result<sim::replay::replay_log::ReplayLog> record(const std::filesystem::path& folder, const Script& script,
                                                        std::uint32_t frames = kFrames);

}  // namespace demo_game
