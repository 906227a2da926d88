#include "sim/replay/replay_runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "assets/asset_manager/asset_store.h"
#include "map/logical_name.h"
#include "map/map_file.h"
#include "rules/ini_parser.h"
#include "rules/native_processing.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/object_image.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/config_hash.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"
#include "sim/match/match.h"
#include "sim/replay/replay_network_boundary.h"
#include "sim/runtime/sim_runtime.h"
#include "sim/world/path_searches.h"
#include "sim/world/simulation.h"
#include "util/file_system.h"
#include "util/sha256.h"

namespace sim::replay::replay_runner {
namespace {

using replay_log::ReplayLog;
using replay_log::ReplayStartup;

// The rules INI of a game folder, under the store's default name.
constexpr std::string_view kRulesIni = "rulesmd.ini";
constexpr std::string_view kArtIni = "artmd.ini";
// A map file beside a replay may hold this many bytes.
constexpr std::uint64_t kMaxMapBytes = 64ull << 20;

std::vector<world::frame_completion::CommandEnvelope> carried(const std::vector<command::CommandEnvelope>& commands) {
  std::vector<world::frame_completion::CommandEnvelope> out;
  out.reserve(commands.size());
  for (const auto& c : commands) out.push_back({command::encode(c)});
  return out;
}

}  // namespace

util::Result<GameData> open_game_data(const std::filesystem::path& folder) {
  auto store = assets::asset_manager::AssetStore::create(folder, assets::asset_manager::MediaArchiveMode::numbered(2));
  if (!store)
    return std::unexpected(util::Error(store.error().message()).context(fmt::format("open {}", folder.string())));
  auto shared = std::make_shared<assets::asset_manager::AssetStore>(std::move(*store));
  const auto bytes = shared->get_ref(kRulesIni);
  if (!bytes) return util::fail("{} is missing", kRulesIni);
  auto ini = rules::ini_parser::IniFile::from_str(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!ini) return util::fail("{} does not parse", kRulesIni);
  // The art INI is optional: without one the types read no art.
  rules::ini_parser::IniFile art;
  if (const auto art_bytes = shared->get_ref(kArtIni)) {
    auto parsed = rules::ini_parser::IniFile::from_str(
        std::string_view(reinterpret_cast<const char*>(art_bytes->data()), art_bytes->size()));
    if (!parsed) return util::fail("{} does not parse", kArtIni);
    art = std::move(*parsed);
  }
  // One root pass over a fresh registry: it allocates the types the rules
  // name (weapons, projectiles and warheads among them) and reads them.
  namespace processing = rules::native_processing;
  const processing::RulesLayerStack stack{rules::ini_parser::IniFile(*ini)};
  const rules::sound_ini::EvaRegistry eva;
  const rules::sound_ini::SoundRegistry sounds;
  auto layers = processing::process_with_fixed_art_and_registry_state_recovering(
      stack, art, processing::NativeRulesRegistryState(rules::onyx_switch::onyx_way()),
      processing::LayerRegistryMode::Reset, rules::object_image::ImageTheater::from_map(*ini), eva, sounds);
  if (!layers) return util::fail("{} does not process: {}", kRulesIni, layers.error().error().message());
  auto rules = rules::ruleset::RuleSet::from_processed_rules(*layers);
  if (!rules) return std::unexpected(util::Error(rules.error().message()).context(fmt::format("read {}", kRulesIni)));
  return GameData{std::move(shared), std::make_shared<const rules::ruleset::RuleSet>(std::move(*rules))};
}

util::Result<MapSource> read_map(const GameData& data, std::string_view name,
                                 const std::optional<std::filesystem::path>& beside) {
  if (auto valid = map::logical_name::validate_network_map_name(name); !valid) {
    return std::unexpected(std::move(valid.error()).context(fmt::format("replay map {}", name)));
  }
  // The name is one file name: the map lies beside the replay or in the
  // game folder, never in a folder the replay chooses.
  if (name.find_first_of("/\\") != std::string_view::npos) {
    return util::fail("replay map {} has a folder part, so it cannot be a map beside the replay", name);
  }
  MapSource map;
  map.name = std::string(name);
  const std::filesystem::path file =
      beside ? *beside / std::filesystem::path(std::string(name)) : std::filesystem::path();
  if (beside && std::filesystem::is_regular_file(file)) {
    auto bytes = util::file_system::read_capped(file, kMaxMapBytes + 1);
    if (!bytes)
      return std::unexpected(util::Error(bytes.error().message()).context(fmt::format("read {}", file.string())));
    if (bytes->size() > kMaxMapBytes) return util::fail("the map {} exceeds {} bytes", name, kMaxMapBytes);
    map.bytes = std::move(*bytes);
  } else {
    const auto bytes = data.store->get_ref(name);
    if (!bytes) return util::fail("no map named {} beside the replay or in the game data", name);
    map.bytes.assign(bytes->begin(), bytes->end());
  }
  auto ini = map::map_file::ini_from_file_bytes(map.bytes);
  if (!ini) return util::fail("the map {} does not parse", name);
  map.map_hash = ini->content_hash();
  return map;
}

util::Result<std::unique_ptr<match::Match>> load_start(const GameData& data, const MapSource& map,
                                                       const match::LaunchDescription& launch) {
  auto built = match::build_match_from_bytes(data.rules, *data.store, map.name, map.bytes, launch);
  if (!built) return std::unexpected(std::move(built.error()));
  // Recorded and verified alike: path searches batched, object turns on
  // their own random streams.
  world::Simulation& world = (*built)->world();
  world::path_searches::batch_path_searches(world);
  world.separate_turn_streams(true);
  world.hash_state_every(1);
  return built;
}

util::Result<PlayedFrame> play_frame(match::Match& match, const std::vector<command::CommandEnvelope>& commands,
                                     std::uint32_t tick_ms, world::frame_effects::NetworkCommandBoundary* boundary) {
  const auto bytes = carried(commands);
  auto effects = world::frame_effects::FrameEffects::for_client(&match.client());
  effects.network_commands_override = boundary;
  auto output = match.runtime().advance_frame(bytes, tick_ms, false, effects);
  if (!output) return util::fail("{}", output.error().message());
  if (!output->master.advanced) return util::fail("replay frame suspended without a recorded completion");
  return PlayedFrame{.tick = output->master.frame, .state_hash = output->master.state_hash};
}

util::Result<ReplayRecorder> ReplayRecorder::begin(match::Match& match, const MapSource& map, std::uint32_t seed,
                                                   const match::LaunchDescription& launch) {
  const world::Simulation& world = match.world();
  replay_log::ReplayHeader header;
  header.seed = seed;
  header.map_name = map.name;
  header.rules_hash = rules::ruleset::config_hash::simulation_config_hash(match.rules());
  header.pixel_conversion_bounds = {world.session.pixel_conversion_bounds.width,
                                    world.session.pixel_conversion_bounds.height};
  auto startup = std::make_unique<ReplayStartup>();
  // The native id cursor is not kept by the world yet; 0 stands for it.
  startup->native_id_prefix = 0;
  startup->map_hash = map.map_hash;
  startup->map_payload_len = map.bytes.size();
  startup->map_sha256 = util::sha256::sha256_hex(map.bytes);
  // The session as the match was launched; its replay form keeps neither
  // the started flag nor the replay-observer flag.
  startup->blueprint.admitted = world.session;
  startup->blueprint.admitted.scenario_started = false;
  startup->blueprint.admitted.view.replay_observer = false;
  if (launch.record) {
    // The launch must name the map the world was built on.
    const auto& file = launch.record->session.selected_map_file;
    if (!file) return util::fail("replay launch map");
    if (*file != world.session.map_name) return util::fail("replay launch map differs from its world");
    const blueprint::ReplayStartupExtras extras{.campaign_carry_over = std::nullopt,
                                                .personal_rules = {},
                                                .every_frame_network = startup->every_frame_network,
                                                .quick_coop_starts = launch.record->quick_coop_starts};
    auto captured =
        blueprint::MatchStartBlueprint::capture(launch.record->session, startup->blueprint.admitted, extras);
    if (!captured) return std::unexpected(std::move(captured.error()));
    startup->blueprint = std::move(*captured);
  }
  startup->initial_hash = world.state_hash();
  if (auto valid = startup->validate_header(header); !valid) return std::unexpected(std::move(valid.error()));
  ReplayLog log(std::move(header));
  log.startup = std::move(startup);
  return ReplayRecorder(match, std::move(log));
}

util::Result<void> ReplayRecorder::step(const std::vector<command::CommandEnvelope>& commands) {
  auto played = play_frame(*match_, commands, log_.startup->tick_ms);
  if (!played) return std::unexpected(std::move(played.error()));
  log_.record_tick(played->tick, commands, played->state_hash);
  return {};
}

ReplayLog ReplayRecorder::finish() && {
  log_.finish(match_->world());
  return std::move(log_);
}

util::Result<ReplayPlayback> ReplayPlayback::prepare(match::Match& match, std::shared_ptr<const ReplayLog> log,
                                                     const MapSource& map) {
  auto startup = log->standalone_startup();
  if (!startup) return std::unexpected(std::move(startup.error()));
  const ReplayStartup& s = **startup;
  if (map.bytes.size() != s.map_payload_len || util::sha256::sha256_hex(map.bytes) != s.map_sha256) {
    return util::fail("replay map bytes differ");
  }
  if (map.map_hash != s.map_hash) return util::fail("replay parsed map differs");
  const std::uint64_t rules_hash = rules::ruleset::config_hash::simulation_config_hash(match.rules());
  if (rules_hash != log->header.rules_hash) return util::fail("replay rules/art differ");
  const world::Simulation& world = match.world();
  if (world.session.seed != log->header.seed)
    return util::fail("replay playback sim must be constructed from header.seed");
  if (world.session.map_name != log->header.map_name) return util::fail("replay map name mismatch");
  const std::uint64_t initial = world.state_hash();
  if (initial != s.initial_hash) {
    return util::fail("reconstructed replay startup hash differs: recorded {}, reconstructed {}",
                      replay_log::hex_hash(s.initial_hash), replay_log::hex_hash(initial));
  }
  if (!log->initial_scenario_services.empty()) return util::fail("recorded scenario services are not built yet");
  return ReplayPlayback(match, std::move(log));
}

util::Result<void> ReplayPlayback::play(const replay_log::ReplayTick& t) {
  const world::Simulation& world = match_->world();
  for (const auto& c : t.commands) {
    if (!world.interner.issued(intern::InternedId{c.owner})) {
      return util::fail("replay command names an unknown house or type at tick {}", t.tick);
    }
  }
  if (!t.scenario_services.empty()) return util::fail("recorded scenario services are not built yet");
  auto played = play_frame(*match_, t.commands, log_->startup->tick_ms, boundary_.get());
  if (!played) return std::unexpected(std::move(played.error()));
  if (played->tick != t.tick) return util::fail("replay tick order differs at record {}", next_);
  if (t.state_hash && played->state_hash != t.state_hash) {
    return util::fail("replay state hash mismatch at tick {}: recorded {}, replayed {}", t.tick,
                      replay_log::hex_hash(*t.state_hash),
                      played->state_hash ? fmt::format("Some({})", *played->state_hash) : std::string("None"));
  }
  if (next_ + 1 == log_->ticks.size()) return log_->validate_ending(match_->world());
  return {};
}

ReplayPlayback::ReplayPlayback(match::Match& match, std::shared_ptr<const ReplayLog> log)
    : match_(&match),
      log_(std::move(log)),
      boundary_(std::make_unique<replay_network_boundary::ReplayNetworkBoundary>(log_->startup &&
                                                                                 log_->startup->every_frame_network)) {}
ReplayPlayback::ReplayPlayback(ReplayPlayback&&) noexcept = default;
ReplayPlayback& ReplayPlayback::operator=(ReplayPlayback&&) noexcept = default;
ReplayPlayback::~ReplayPlayback() = default;

util::Result<void> ReplayPlayback::advance() {
  if (!can_advance()) return {};
  auto played = play(log_->ticks[next_]);
  if (!played) {
    failure_ = played.error().message();
    return played;
  }
  ++next_;
  return {};
}

util::Result<replay_log::ReplayVerification> ReplayPlayback::verification() const {
  if (!is_finished() || failure_) return util::fail("replay did not finish successfully");
  replay_log::ReplayVerification report;
  for (const auto& t : log_->ticks) report.checked_hashes += t.state_hash ? 1 : 0;
  if (report.checked_hashes == 0 && !log_->ending) return util::fail("replay contains no recorded state hashes");
  if (auto ended = log_->validate_ending(match_->world()); !ended) return std::unexpected(std::move(ended.error()));
  report.ticks = log_->ticks.size();
  report.final_tick = match_->world().session.tick;
  report.final_state_hash = match_->world().state_hash();
  if (const auto* score = match_->terminal_score_snapshot()) report.terminal_score_snapshot = *score;
  return report;
}

util::Result<match::LaunchDescription> launch_description(const ReplayLog& log) {
  auto startup = log.standalone_startup();
  if (!startup) return std::unexpected(std::move(startup.error()));
  const blueprint::MatchStartBlueprint& start = (*startup)->blueprint;
  match::LaunchDescription out{
      .seed = static_cast<std::uint32_t>(log.header.seed), .game_mode = start.admitted.game_mode, .record = nullptr};
  if (start.launch) {
    // No commander drove a computer house in a recorded match yet.
    auto descriptor = start.launch_descriptor(log.header.map_name, {});
    if (!descriptor) return std::unexpected(std::move(descriptor.error()));
    out.record = std::make_shared<const session::MatchLaunchDescriptor>(std::move(*descriptor));
  }
  return out;
}

util::Result<replay_log::ReplayVerification> verify(const std::filesystem::path& game_folder, const ReplayLog& log,
                                                    const std::optional<std::filesystem::path>& replay_folder) {
  auto startup = log.standalone_startup();
  if (!startup) return std::unexpected(std::move(startup.error()));
  auto data = open_game_data(game_folder);
  if (!data) return std::unexpected(std::move(data.error()));
  auto map = read_map(*data, log.header.map_name, replay_folder);
  if (!map) return std::unexpected(std::move(map.error()));
  auto launch = launch_description(log);
  if (!launch) return std::unexpected(std::move(launch.error()));
  auto match = load_start(*data, *map, *launch);
  if (!match) return std::unexpected(std::move(match.error()));
  auto playback = ReplayPlayback::prepare(**match, std::make_shared<const ReplayLog>(log), *map);
  if (!playback) return std::unexpected(std::move(playback.error()));
  while (playback->can_advance()) {
    if (auto played = playback->advance(); !played) return std::unexpected(std::move(played.error()));
  }
  return playback->verification();
}

}  // namespace sim::replay::replay_runner
