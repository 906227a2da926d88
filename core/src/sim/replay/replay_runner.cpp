/*
 * Records a running match into a replay log, and replays a log against a game folder to prove that
 * it gives the same states. Verification runs in a fixed order: open_game_data loads the rules,
 * read_map finds the map, launch_description and load_start rebuild the match,
 * ReplayPlayback::prepare compares it with the recorded startup, and advance plays one record at a
 * time until verification reports. Recorder and playback both run frames through play_frame, so a
 * command takes the same path in each. Size limits are applied to INI text before it is parsed,
 * and GameData carries them on to read_map.
 */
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
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/replay/replay_network_boundary.h"
#include "sim/runtime/sim_runtime.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/path_searches.h"
#include "util/ascii.h"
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

// Every interned id a command names: its owner and the type ids its kind
// carries (production, placement, superweapons and the paid-superweapon
// selection's two ids).
bool names_known_ids(const world::Simulation& world, const command::CommandEnvelope& c) {
  // Ids are plain numbers that mean something only to this world's interner, so the check needs
  // the rebuilt match and cannot be made while the log is being read.
  const auto known = [&](std::uint32_t id) { return world.interner.issued(intern::InternedId{id}); };
  if (!known(c.owner)) return false;
  return std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, command::QueueProduction> || std::is_same_v<K, command::PlaceReadyBuilding> ||
                      std::is_same_v<K, command::CancelProductionByType>) {
          return known(kind.type_id);
        } else if constexpr (std::is_same_v<K, command::LaunchSuperWeapon>) {
          return known(kind.sw_type_id);
        } else if constexpr (std::is_same_v<K, command::CompletePaidSuperWeapon> ||
                             std::is_same_v<K, command::CancelPaidSuperWeapon> ||
                             std::is_same_v<K, command::BeginPaidSuperWeapon>) {
          return known(kind.selection.source) && known(kind.selection.destination);
        } else {
          // A kind without a branch above passes on its owner alone. A new command kind that
          // carries an interned id needs its own branch, or that id reaches the frame unchecked.
          return true;
        }
      },
      c.payload);
}

// Turns the envelopes back into the encoded form that advance_frame takes, keeping their order.
// Recorder and playback both come through here, so equal envelopes enter a frame as equal input.
std::vector<world::frame_completion::EncodedCommand> carried(const std::vector<command::CommandEnvelope>& commands) {
  std::vector<world::frame_completion::EncodedCommand> out;
  out.reserve(commands.size());
  for (const auto& c : commands) out.push_back({command::encode(c)});
  return out;
}

// Calls `line` with each line of the text (split at line feeds, as the INI
// reader splits), every control byte and blank at its start cut; blank
// lines are skipped.
template <class Line>
void each_line(std::string_view text, Line&& line) {
  // For example, "a", an empty line and "  b" give two calls, with "a" and "b". Only the start of
  // a line is trimmed, so the carriage return of a CR LF ending stays at the end of the piece.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    // The last line may have no line feed. Without the npos test, end + 1 would wrap to 0, the
    // whole text would be taken again and the loop would not end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= ' ') piece.remove_prefix(1);
    if (!piece.empty()) line(piece);
  }
}

// What an INI text holds, counted from its lines as the INI reader splits
// them: section headers, and the entries (lines with "=" outside comments)
// of the sections `counted` accepts by name.
struct IniCounts {
  std::size_t sections = 0;
  std::size_t counted_entries = 0;
};
template <class Counted>
IniCounts count_ini(std::span<const std::uint8_t> bytes, Counted&& counted) {
  IniCounts out;
  // Entries before the first section header belong to no section and are not counted.
  bool counting = false;
  each_line(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), [&](std::string_view line) {
    if (line.front() == ';') return;
    if (line.front() == '[') {
      ++out.sections;
      const std::size_t close = line.find(']');
      // For "[Units]" the bracket is found at 6, so substr(1, 5) gives "Units". A header without a
      // closing bracket still counts as a section but switches counting off, so its entries do not
      // fall to the section before it.
      counting = close != std::string_view::npos && counted(line.substr(1, close - 1));
      return;
    }
    if (counting && line.find('=') != std::string_view::npos) ++out.counted_entries;
  });
  return out;
}

bool ends_with_types(std::string_view name) {
  // The size test comes first because size() - 5 would wrap around for a shorter name.
  // "InfantryTypes" and "infantrytypes" both match, and so does "Types" by itself.
  return name.size() >= 5 && util::ascii::equals_ignore_case(name.substr(name.size() - 5), "Types");
}

bool map_object_section(std::string_view name) {
  for (const std::string_view s : {"Infantry", "Units", "Aircraft", "Structures", "Terrain", "Smudge"}) {
    if (util::ascii::equals_ignore_case(name, s)) return true;
  }
  return false;
}

// The limit itself is allowed: with a limit of 100, a file of 100 sections passes and one of 101
// is refused.
util::Result<void> check_sections(std::string_view file, const IniCounts& counts, const InputLimits& limits) {
  if (counts.sections > limits.ini_sections) {
    return util::fail("{} holds {} sections, more than the {} a game folder may hold", file, counts.sections,
                      limits.ini_sections);
  }
  return {};
}

}  // namespace

util::Result<GameData> open_game_data(const std::filesystem::path& folder, const InputLimits& limits) {
  auto store = assets::asset_manager::AssetStore::create(folder, assets::asset_manager::MediaArchiveMode::numbered(2));
  if (!store)
    return std::unexpected(util::Error(store.error().message()).context(fmt::format("open {}", folder.string())));
  auto shared = std::make_shared<assets::asset_manager::AssetStore>(std::move(*store));
  const auto bytes = shared->get_ref(kRulesIni);
  if (!bytes) return util::fail("{} is missing", kRulesIni);
  // Counting is a cheap scan over the raw bytes, done before from_str so that an oversized file is
  // refused before a parsed copy of it is built. Each entry of a section whose name ends in
  // "Types" counts as one type, so two such lists of 3 and 4 entries make 7, even if they repeat a
  // name.
  const IniCounts rules_counts = count_ini(*bytes, ends_with_types);
  TILMARK_TRY_VOID(check_sections(kRulesIni, rules_counts, limits));
  if (rules_counts.counted_entries > limits.rules_types) {
    return util::fail("{} lists {} types, more than the {} a game folder may hold", kRulesIni,
                      rules_counts.counted_entries, limits.rules_types);
  }
  auto ini = rules::ini_parser::IniFile::from_str(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!ini) return util::fail("{} does not parse", kRulesIni);
  // The art INI is optional: without one the types read no art.
  rules::ini_parser::IniFile art;
  if (const auto art_bytes = shared->get_ref(kArtIni)) {
    // The art file is limited by its sections only; the predicate accepts no section, so its entry
    // count stays 0.
    TILMARK_TRY_VOID(check_sections(kArtIni, count_ini(*art_bytes, [](std::string_view) { return false; }), limits));
    auto parsed = rules::ini_parser::IniFile::from_str(
        std::string_view(reinterpret_cast<const char*>(art_bytes->data()), art_bytes->size()));
    if (!parsed) return util::fail("{} does not parse", kArtIni);
    art = std::move(*parsed);
  }
  // One root pass over a fresh registry: it allocates the types the rules
  // name (weapons, projectiles and warheads among them) and reads them.
  namespace processing = rules::native_processing;
  // The parsed INI moves into the layer stack: it is held once.
  const auto theater = rules::object_image::ImageTheater::from_map(*ini);
  // The theater has to be read from the INI before this line, since the move leaves *ini without
  // dependable contents.
  const processing::RulesLayerStack stack{std::move(*ini)};
  const rules::sound_ini::EvaRegistry eva;
  const rules::sound_ini::SoundRegistry sounds;
  auto layers = processing::process_with_fixed_art_and_registry_state_recovering(
      stack, art, processing::NativeRulesRegistryState(rules::onyx_switch::onyx_way()),
      processing::LayerRegistryMode::Reset, theater, eva, sounds);
  if (!layers) return util::fail("{} does not process: {}", kRulesIni, layers.error().error().message());
  auto rules = rules::ruleset::RuleSet::from_processed_rules(*layers);
  if (!rules) return std::unexpected(util::Error(rules.error().message()).context(fmt::format("read {}", kRulesIni)));
  // The limits travel with the data so that read_map applies the same set to the map's objects.
  return GameData{std::move(shared), std::make_shared<const rules::ruleset::RuleSet>(std::move(*rules)), limits};
}

util::Result<MapSource> read_map(const GameData& data, std::string_view name,
                                 const std::optional<std::filesystem::path>& beside) {
  // The name comes from the replay, so it is checked here and for folder separators below before
  // it becomes part of a path.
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
  // A file that cannot be examined (a symbolic link that loops, a folder
  // that cannot be searched) is an error naming it; only a file that is not
  // there at all leaves the game data to answer.
  std::error_code examined;
  // This overload reports trouble through examined and does not throw. A missing file may show up
  // as an error code or as a not-found status; both pass the next two tests and end at the store
  // lookup. Without a folder the status is a placeholder, which is why every test on it also asks
  // for beside.
  const auto status = beside ? std::filesystem::status(file, examined) : std::filesystem::file_status();
  if (beside && examined && examined != std::errc::no_such_file_or_directory) {
    return util::fail("cannot examine the map {}: {}", file.string(), examined.message());
  }
  if (beside && !examined && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return util::fail("the map {} is not a regular file", file.string());
  }
  if (beside && !examined && std::filesystem::is_regular_file(status)) {
    // Asking for one byte more than the limit separates a file of exactly 67108864 bytes, which is
    // accepted, from any larger one, without reading the whole of a huge file.
    auto bytes = util::file_system::read_capped(file, kMaxMapBytes + 1);
    if (!bytes)
      return std::unexpected(util::Error(bytes.error().message()).context(fmt::format("read {}", file.string())));
    if (bytes->size() > kMaxMapBytes) return util::fail("the map {} exceeds {} bytes", name, kMaxMapBytes);
    map.bytes = std::move(*bytes);
  } else {
    const auto bytes = data.store->get_ref(name);
    if (!bytes) return util::fail("no map named {} beside the replay or in the game data", name);
    // The bytes are copied so that MapSource owns them whichever place they came from; length,
    // SHA-256 and match building all use this one vector.
    map.bytes.assign(bytes->begin(), bytes->end());
  }
  // The count covers both sources of the map and again comes before parsing. Entries of the six
  // object sections are added together, so 10 units and 5 structures make 15.
  const std::size_t objects = count_ini(map.bytes, map_object_section).counted_entries;
  if (objects > data.limits.map_objects) {
    return util::fail("the map {} holds {} objects, more than the {} a map may hold", name, objects,
                      data.limits.map_objects);
  }
  auto ini = map::map_file::ini_from_file_bytes(map.bytes);
  if (!ini) return util::fail("the map {} does not parse", name);
  // This hash is taken from the parsed INI, while the startup's SHA-256 covers the raw bytes.
  // Playback compares both.
  map.map_hash = ini->content_hash();
  return map;
}

util::Result<std::unique_ptr<match::Match>> load_start(const GameData& data, const MapSource& map,
                                                       const match::LaunchDescription& launch) {
  auto built = match::build_match_from_bytes(data.rules, *data.store, map.name, map.bytes, launch);
  if (!built) return std::unexpected(std::move(built.error()));
  // Recorded and verified alike: path searches and target scans batched,
  // object turns on their own random streams.
  world::Simulation& world = (*built)->world();
  world::path_searches::batch_path_searches(world);
  world::techno_ai::scan_batch::batch_target_scans(world);
  world.separate_turn_streams(true);
  // With a hash for each frame, the recorder can store one per tick and playback can find a
  // divergence at the tick where it starts, not only at the ending.
  world.hash_state_every(1);
  return built;
}

// Runs one frame and returns the number and hash the simulation gave it, so callers need not keep
// a frame count of their own. Playback passes its boundary to answer the command exchange; the
// recorder passes none.
util::Result<PlayedFrame> play_frame(match::Match& match, const std::vector<command::CommandEnvelope>& commands,
                                     std::uint32_t tick_ms, world::frame_effects::NetworkCommandBoundary* boundary) {
  const auto bytes = carried(commands);
  auto effects = world::frame_effects::FrameEffects::for_client(&match.client());
  effects.network_commands_override = boundary;
  auto output = match.runtime().advance_frame(bytes, tick_ms, false, effects);
  if (!output) return util::fail("{}", output.error().message());
  // A frame that did not advance completed no tick, so there is nothing to record or to compare,
  // and it counts as a failure.
  if (!output->master.advanced) return util::fail("replay frame suspended without a recorded completion");
  return PlayedFrame{.tick = output->master.frame, .state_hash = output->master.state_hash};
}

// Must run before the match plays its first frame: the generators and the state hash stored here
// are read as those of frame zero, and playback compares a newly built world with them.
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
  // Both flags are cleared before capture below, which takes this admitted session as its input.
  // Without a launch record, this session is all that the blueprint is given.
  startup->blueprint.admitted.scenario_started = false;
  startup->blueprint.admitted.view.replay_observer = false;
  if (launch.record) {
    // The launch must name the map the world was built on.
    const auto& file = launch.record->session.selected_map_file;
    // A launch record without a map, or with one that differs from the world's, is refused now,
    // because a replay made from it would name one map in its launch and another in its header.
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
  startup->scenario_rng = world.scenario_rng;
  startup->main_rng = world.process_main_rng;
  startup->mapgen_rng = world.mapgen_rng;
  startup->initial_hash = world.state_hash();
  // The same validation guards a log when it is loaded, so a startup that disagrees with its
  // header fails before a match is recorded and not when someone plays it. The header is moved
  // into the log only afterwards, as the check still reads it.
  if (auto valid = startup->validate_header(header); !valid) return std::unexpected(std::move(valid.error()));
  ReplayLog log(std::move(header));
  log.startup = std::move(startup);
  return ReplayRecorder(match, std::move(log));
}

// The frame runs first and the record follows, because the tick number and hash come from its
// result. A frame that fails leaves no record behind.
util::Result<void> ReplayRecorder::step(const std::vector<command::CommandEnvelope>& commands) {
  auto played = play_frame(*match_, commands, log_.startup->tick_ms);
  if (!played) return std::unexpected(std::move(played.error()));
  log_.record_tick(played->tick, commands, played->state_hash);
  return {};
}

// Callable only on an expiring recorder, since the log is moved out of it. The ending is taken
// first and describes the world as the last step left it.
ReplayLog ReplayRecorder::finish() && {
  log_.finish(match_->world(), match_->terminal_score_snapshot());
  return std::move(log_);
}

// Compares the inputs first (map bytes, parsed map, rules) and the rebuilt state last, so a wrong
// map or rules file is reported as such and not as an unexplained hash difference.
util::Result<ReplayPlayback> ReplayPlayback::prepare(match::Match& match, std::shared_ptr<const ReplayLog> log,
                                                     const MapSource& map) {
  auto startup = log->standalone_startup();
  if (!startup) return std::unexpected(std::move(startup.error()));
  const ReplayStartup& s = **startup;
  // The length is compared first, so a map of the wrong size is refused without hashing it.
  if (map.bytes.size() != s.map_payload_len || util::sha256::sha256_hex(map.bytes) != s.map_sha256) {
    return util::fail("replay map bytes differ");
  }
  if (map.map_hash != s.map_hash) return util::fail("replay parsed map differs");
  const std::uint64_t rules_hash = rules::ruleset::config_hash::simulation_config_hash(match.rules());
  if (rules_hash != log->header.rules_hash) return util::fail("replay rules/art differ");
  world::Simulation& world = match.world();
  // The recorded generators go into the world (an honest recording names
  // the ones it was built with); the start-up hash below then covers them.
  for (const auto& [recorded, live] :
       {std::pair{&s.scenario_rng, &world.scenario_rng}, std::pair{&s.main_rng, &world.process_main_rng},
        std::pair{&s.mapgen_rng, &world.mapgen_rng}}) {
    // The generator is rebuilt from its recorded parts through a call that can refuse them. The
    // three are replaced one after another, so a failure on the second leaves the first already
    // changed and the match should be discarded.
    auto restored =
        rng::SimRng::from_parts(recorded->disabled(), recorded->index_a(), recorded->index_b(), recorded->table());
    if (!restored) return util::fail("replay startup generator: {}", restored.error().message());
    *live = std::move(*restored);
  }
  if (world.session.seed != log->header.seed)
    return util::fail("replay playback sim must be constructed from header.seed");
  if (world.session.map_name != log->header.map_name) return util::fail("replay map name mismatch");
  const std::uint64_t initial = world.state_hash();
  if (initial != s.initial_hash) {
    return util::fail("reconstructed replay startup hash differs: recorded {}, reconstructed {}",
                      replay_log::hex_hash(s.initial_hash), replay_log::hex_hash(initial));
  }
  // Playing on without the recorded services would leave out recorded input, so such a log is
  // refused at the start.
  if (!log->initial_scenario_services.empty()) return util::fail("recorded scenario services are not built yet");
  return ReplayPlayback(match, std::move(log));
}

util::Result<void> ReplayPlayback::play(const replay_log::ReplayTick& t) {
  const world::Simulation& world = match_->world();
  // All commands are checked before the frame runs, so an unknown id in the last one still stops
  // the tick before the first has any effect.
  for (const auto& c : t.commands) {
    if (!names_known_ids(world, c)) {
      return util::fail("replay command names an unknown house or type at tick {}", t.tick);
    }
  }
  if (!t.scenario_services.empty()) return util::fail("recorded scenario services are not built yet");
  auto played = play_frame(*match_, t.commands, log_->startup->tick_ms, boundary_.get());
  if (!played) return std::unexpected(std::move(played.error()));
  // The record must carry the number of the frame just played, which catches a missing, repeated
  // or swapped record. The message gives the position in the log, not the tick.
  if (played->tick != t.tick) return util::fail("replay tick order differs at record {}", next_);
  // A record without a hash is not compared. A recorded hash against a frame that produced none is
  // a mismatch, because an empty optional differs from one with a value.
  if (t.state_hash && played->state_hash != t.state_hash) {
    return util::fail("replay state hash mismatch at tick {}: recorded {}, replayed {}", t.tick,
                      replay_log::hex_hash(*t.state_hash),
                      played->state_hash ? fmt::format("Some({})", *played->state_hash) : std::string("None"));
  }
  // next_ still points at this record: with 3 ticks it is 2 at the last one, and 2 + 1 equals the
  // size. Checking the ending here lets advance store a wrong ending as a failure like any other.
  if (next_ + 1 == log_->ticks.size()) return log_->validate_ending(match_->world(), match_->terminal_score_snapshot());
  return {};
}

// Keeps a pointer to the match, which must outlive the playback. The boundary reads log_ because
// the parameter has been moved from, so log_ has to be declared before boundary_ in the class.
ReplayPlayback::ReplayPlayback(match::Match& match, std::shared_ptr<const ReplayLog> log)
    : match_(&match),
      log_(std::move(log)),
      boundary_(std::make_unique<replay_network_boundary::ReplayNetworkBoundary>(log_->startup &&
                                                                                 log_->startup->every_frame_network)) {}
ReplayPlayback::ReplayPlayback(ReplayPlayback&&) noexcept = default;
ReplayPlayback& ReplayPlayback::operator=(ReplayPlayback&&) noexcept = default;
// Defined here, where the boundary's full type is known, as deleting the owned boundary requires.
ReplayPlayback::~ReplayPlayback() = default;

util::Result<void> ReplayPlayback::advance() {
  // Success here may mean that nothing was played, so callers loop on can_advance and leave the
  // verdict to verification.
  if (!can_advance()) return {};
  auto played = play(log_->ticks[next_]);
  if (!played) {
    // next_ stays on the failed record, and the stored message makes verification refuse a report
    // from then on.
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
  // A log with neither tick hashes nor an ending gives nothing to compare, so finishing it would
  // prove nothing.
  if (report.checked_hashes == 0 && !log_->ending) return util::fail("replay contains no recorded state hashes");
  // For a log without ticks play never runs, which makes this the only check of its ending.
  if (auto ended = log_->validate_ending(match_->world(), match_->terminal_score_snapshot()); !ended)
    return std::unexpected(std::move(ended.error()));
  report.ticks = log_->ticks.size();
  // The final tick and hash are read from the live world, not copied from the log.
  report.final_tick = match_->world().session.tick;
  report.final_state_hash = match_->world().state_hash();
  if (const auto* score = match_->terminal_score_snapshot()) report.terminal_score_snapshot = *score;
  return report;
}

util::Result<match::LaunchDescription> launch_description(const ReplayLog& log) {
  auto startup = log.standalone_startup();
  if (!startup) return std::unexpected(std::move(startup.error()));
  const blueprint::MatchStartBlueprint& start = (*startup)->blueprint;
  // The launch takes the low 32 bits of the header's 64-bit seed: 4294967301 would become 5.
  // prepare later compares the world's seed with the full header value.
  match::LaunchDescription out{
      .seed = static_cast<std::uint32_t>(log.header.seed), .game_mode = start.admitted.game_mode, .record = nullptr};
  // Without a recorded launch the record stays null, and the match is described by its seed and
  // game mode alone.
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
  // Playback shares ownership of the log, so the caller's log is copied. The temporary selects the
  // overload below and not this one again.
  return verify(game_folder, ReplayLog(log), replay_folder);
}

util::Result<replay_log::ReplayVerification> verify(const std::filesystem::path& game_folder, ReplayLog&& moved,
                                                    const std::optional<std::filesystem::path>& replay_folder) {
  auto shared = std::make_shared<const ReplayLog>(std::move(moved));
  const ReplayLog& log = *shared;
  auto startup = log.standalone_startup();
  if (!startup) return std::unexpected(std::move(startup.error()));
  auto data = open_game_data(game_folder);
  if (!data) return std::unexpected(std::move(data.error()));
  auto map = read_map(*data, log.header.map_name, replay_folder);
  if (!map) return std::unexpected(std::move(map.error()));
  // The map's bytes are checked before anything is built on them.
  if (map->bytes.size() != (*startup)->map_payload_len ||
      util::sha256::sha256_hex(map->bytes) != (*startup)->map_sha256) {
    return util::fail("replay map bytes differ");
  }
  auto launch = launch_description(log);
  if (!launch) return std::unexpected(std::move(launch.error()));
  auto match = load_start(*data, *map, *launch);
  if (!match) return std::unexpected(std::move(match.error()));
  // The log's ownership passes to the playback here. log and startup still refer to the same
  // object, but only while the playback holds it, so neither may be used after prepare has failed.
  auto playback = ReplayPlayback::prepare(**match, std::move(shared), *map);
  if (!playback) return std::unexpected(std::move(playback.error()));
  while (playback->can_advance()) {
    if (auto played = playback->advance(); !played) return std::unexpected(std::move(played.error()));
  }
  return playback->verification();
}

}  // namespace sim::replay::replay_runner
