/*
 * Writes a recorded match as JSON, reads it back, and checks that a replayed match ends as the
 * recorded one did. While recording, each tick is appended and the end of the match is sealed with
 * a state hash; the text is then built tick by tick and moved into place over the target. Loading
 * reads a size-capped file, inflates it if gzipped, and parses the text twice, first for the
 * versions and then for the content. Parsing checks shape and ranges only, so a caller that wants
 * to restart the match asks for the standalone startup, which also tests header, startup and
 * blueprint against each other. Writer and reader have to change together, since each key is
 * spelled out on both sides.
 */
#include "sim/replay/replay_log.h"

#include <fmt/format.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "map/logical_name.h"
#include "sim/command/command_json.h"
#include "sim/rng/sim_rng_saved.h"
#include "sim/world/simulation.h"
#include "util/file_system.h"
#include "util/gzip.h"
#include "util/json_dom.h"
#include "util/panic.h"
#include "util/save_codec/json.h"
#include "util/sha256.h"

namespace sim::replay::replay_log {
namespace {

using Json = nlohmann::ordered_json;
using command::command_json::read_unsigned;

// The position of a name is the numeric value of its ScenarioServiceInput: the writer indexes this
// table with the enum and the reader casts the found index back. Reordering one side alone would
// make "resume", index 1, come back as another service.
constexpr std::array<std::string_view, 4> kServiceNames = {"pause", "resume", "expire_timed_pause",
                                                           "step_chrono_screen"};

std::string version_message(std::string_view kind, std::uint64_t found) {
  return fmt::format("incompatible {} version {}; expected {}. Record a fresh replay.", kind, found, kFormatVersion);
}

// Accepts exactly 64 lower-case hex digits, the length of a 32-byte SHA-256 written as text.
// Upper-case digits are refused, so a digest has one spelling and can be compared as a string.
bool valid_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// ---- writing ----

Json bounds_json(const PixelConversionBounds& b) { return Json{{"width", b.width}, {"height", b.height}}; }

// The ordered JSON type keeps keys in the order they are assigned, so the order of these lines is
// the key order in the file.
Json header_json(const ReplayHeader& h) {
  Json j = Json::object();
  j["pixel_conversion_bounds"] = bounds_json(h.pixel_conversion_bounds);
  j["version"] = h.version;
  j["tick_hz"] = h.tick_hz;
  j["seed"] = h.seed;
  j["map_name"] = h.map_name;
  j["rules_hash"] = h.rules_hash;
  return j;
}

Json startup_json(const ReplayStartup& s) {
  Json j = Json::object();
  j["version"] = s.version;
  // An absent prefix is written as null rather than left out. The reader takes null as absent, and
  // validate_header later refuses a startup without a prefix.
  j["native_id_prefix"] = s.native_id_prefix ? Json(*s.native_id_prefix) : Json(nullptr);
  j["tick_ms"] = s.tick_ms;
  j["map_hash"] = s.map_hash;
  j["map_payload_len"] = s.map_payload_len;
  j["map_sha256"] = s.map_sha256;
  auto start = blueprint::to_json(s.blueprint);
  // A failure here stops the program instead of returning an error, because the writers have no
  // error path: json_text returns plain text.
  if (!start) util::invariant_failed("a match start blueprint always has its replay form");
  j["blueprint"] = std::move(*start);
  for (const auto& [key, rng] : {std::pair{"scenario_rng", &s.scenario_rng}, std::pair{"main_rng", &s.main_rng},
                                 std::pair{"mapgen_rng", &s.mapgen_rng}}) {
    auto written = util::save_codec::to_json(*rng);
    if (!written) util::invariant_failed("a generator always has its JSON form");
    j[key] = std::move(*written);
  }
  j["initial_hash"] = s.initial_hash;
  j["every_frame_network"] = s.every_frame_network;
  return j;
}

Json services_json(const std::vector<ScenarioServiceInput>& services) {
  Json list = Json::array();
  for (const auto s : services) list.push_back(std::string(kServiceNames[static_cast<std::size_t>(s)]));
  return list;
}

Json tick_json(const ReplayTick& t) {
  Json j = Json::object();
  j["tick"] = t.tick;
  Json commands = Json::array();
  for (const auto& c : t.commands) commands.push_back(command::command_json::write_envelope(c));
  j["commands"] = std::move(commands);
  // The hash and the services are left out when there is nothing to say, and the reader restores
  // the same empty values. "commands" is written even when empty, since read_tick requires the
  // key.
  if (t.state_hash) j["state_hash"] = *t.state_hash;
  if (!t.scenario_services.empty()) j["scenario_services"] = services_json(t.scenario_services);
  return j;
}

// ---- reading ----

util::Result<const Json*> required(const Json& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end()) return util::fail("missing key \"{}\"", key);
  return &*at;
}

// A present, non-null member, or nothing.
const Json* optional_member(const Json& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end() || at->is_null()) return nullptr;
  return &*at;
}

// The maximum of T is passed as the limit, which the narrowing cast below relies on: for a 32-bit
// T that is 4294967295. The key is also passed on to read_unsigned.
template <class T>
util::Result<T> unsigned_at(const Json& object, std::string_view key) {
  auto v = required(object, key);
  if (!v) return std::unexpected(std::move(v.error()));
  auto n = read_unsigned(**v, key, std::numeric_limits<T>::max());
  if (!n) return std::unexpected(std::move(n.error()));
  return static_cast<T>(*n);
}

util::Result<std::int32_t> signed_at(const Json& object, std::string_view key) {
  auto v = required(object, key);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!(*v)->is_number_integer()) return util::fail("\"{}\" is not an integer", key);
  const std::int64_t n = (*v)->get<std::int64_t>();
  // Has to stand beside the signed range test. A value above the signed 64-bit range wraps when
  // fetched as int64: 18446744073709551615 becomes -1, which would pass the test below as a valid
  // number. Comparing the unsigned form first refuses it.
  if ((*v)->is_number_unsigned() && (*v)->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) {
    return util::fail("\"{}\" is out of range", key);
  }
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
    return util::fail("\"{}\" is out of range", key);
  }
  return static_cast<std::int32_t>(n);
}

util::Result<std::string> string_at(const Json& object, std::string_view key) {
  auto v = required(object, key);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!(*v)->is_string()) return util::fail("\"{}\" is not a string", key);
  return (*v)->get<std::string>();
}

util::Result<bool> bool_at(const Json& object, std::string_view key) {
  auto v = required(object, key);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!(*v)->is_boolean()) return util::fail("\"{}\" is not a bool", key);
  return (*v)->get<bool>();
}

// The returned pointer points into the given document, so it is usable only while that document
// lives unchanged.
util::Result<const Json*> object_at(const Json& object, std::string_view key) {
  auto v = required(object, key);
  if (!v) return v;
  if (!(*v)->is_object()) return util::fail("\"{}\" is not an object", key);
  return v;
}

// Evaluates expr once, and on failure returns its error from the enclosing function. The target
// must already be declared, because a variable declared inside the do block would end with it;
// that is why pointers are set to nullptr before use. An expr must not itself use the name
// tilmark_value.
#define TRY_ASSIGN(target, expr)                                                  \
  do {                                                                            \
    auto tilmark_value = (expr);                                                  \
    if (!tilmark_value) return std::unexpected(std::move(tilmark_value.error())); \
    target = std::move(*tilmark_value);                                           \
  } while (false)

util::Result<PixelConversionBounds> read_bounds(const Json& j) {
  if (!j.is_object()) return util::fail("\"pixel_conversion_bounds\" is not an object");
  PixelConversionBounds b;
  TRY_ASSIGN(b.width, signed_at(j, "width"));
  TRY_ASSIGN(b.height, signed_at(j, "height"));
  return b;
}

util::Result<ReplayHeader> read_header(const Json& j) {
  if (!j.is_object()) return util::fail("\"header\" is not an object");
  ReplayHeader h;
  // The bounds are the one optional part of the header: without the key the defaults of
  // ReplayHeader stay. A key that is present must be complete, so null is refused as not being an
  // object.
  if (const auto at = j.find("pixel_conversion_bounds"); at != j.end()) {
    auto b = read_bounds(*at);
    if (!b) return std::unexpected(std::move(b.error()).context("header"));
    h.pixel_conversion_bounds = *b;
  }
  TRY_ASSIGN(h.version, unsigned_at<std::uint32_t>(j, "version"));
  TRY_ASSIGN(h.tick_hz, unsigned_at<std::uint32_t>(j, "tick_hz"));
  TRY_ASSIGN(h.seed, unsigned_at<std::uint64_t>(j, "seed"));
  TRY_ASSIGN(h.map_name, string_at(j, "map_name"));
  TRY_ASSIGN(h.rules_hash, unsigned_at<std::uint64_t>(j, "rules_hash"));
  return h;
}

util::Result<ReplayStartup> read_startup(const Json& j) {
  if (!j.is_object()) return util::fail("\"startup\" is not an object");
  ReplayStartup s;
  TRY_ASSIGN(s.version, unsigned_at<std::uint32_t>(j, "version"));
  if (const Json* prefix = optional_member(j, "native_id_prefix")) {
    auto n = read_unsigned(*prefix, "native_id_prefix", std::numeric_limits<std::uint32_t>::max());
    if (!n) return std::unexpected(std::move(n.error()));
    s.native_id_prefix = static_cast<std::uint32_t>(*n);
  }
  TRY_ASSIGN(s.tick_ms, unsigned_at<std::uint32_t>(j, "tick_ms"));
  // validate_header repeats this range because a startup can also be filled in memory without
  // passing through this reader.
  if (s.tick_ms < 1 || s.tick_ms > 1000) return util::fail("\"tick_ms\" is {}, outside 1 to 1000", s.tick_ms);
  TRY_ASSIGN(s.map_hash, unsigned_at<std::uint64_t>(j, "map_hash"));
  TRY_ASSIGN(s.map_payload_len, unsigned_at<std::uint64_t>(j, "map_payload_len"));
  TRY_ASSIGN(s.map_sha256, string_at(j, "map_sha256"));
  const Json* start = nullptr;
  TRY_ASSIGN(start, object_at(j, "blueprint"));
  // Reads the form of the blueprint only. Its seat and choice checks run later, at the end of
  // validate_header.
  auto read = blueprint::from_json(*start);
  if (!read) return std::unexpected(std::move(read.error()).context("blueprint"));
  s.blueprint = std::move(*read);
  // The pairs are copied into the list, but they hold pointers, so writing through rng fills the
  // generators of s itself. The keys must match those in startup_json.
  for (const auto& [key, rng] : {std::pair{"scenario_rng", &s.scenario_rng}, std::pair{"main_rng", &s.main_rng},
                                 std::pair{"mapgen_rng", &s.mapgen_rng}}) {
    const Json* value = nullptr;
    TRY_ASSIGN(value, required(j, key));
    auto generator = util::save_codec::from_json<rng::SimRng>(*value);
    if (!generator) return util::fail("\"{}\": {}", key, generator.error().message());
    *rng = std::move(*generator);
  }
  TRY_ASSIGN(s.initial_hash, unsigned_at<std::uint64_t>(j, "initial_hash"));
  TRY_ASSIGN(s.every_frame_network, bool_at(j, "every_frame_network"));
  return s;
}

util::Result<std::vector<ScenarioServiceInput>> read_services(const Json& j, std::string_view key) {
  if (!j.is_array()) return util::fail("\"{}\" is not an array", key);
  std::vector<ScenarioServiceInput> out;
  for (const Json& item : j) {
    if (!item.is_string()) return util::fail("a recorded service is neither a service name nor a cheat");
    const std::string& name = item.get_ref<const std::string&>();
    std::optional<std::size_t> kind;
    // Turns the name back into its table index, so "expire_timed_pause" gives 2. Order and repeats
    // of the list are kept, and one unknown name refuses the whole list.
    for (std::size_t i = 0; i < kServiceNames.size(); ++i) {
      if (kServiceNames[i] == name) kind = i;
    }
    if (!kind) return util::fail("unknown scenario service \"{}\"", name);
    out.push_back(static_cast<ScenarioServiceInput>(*kind));
  }
  return out;
}

// A tick whose "commands" were streamed out of it and read into `commands`.
util::Result<ReplayTick> read_tick(const Json& j, std::vector<command::CommandEnvelope> commands) {
  if (!j.is_object()) return util::fail("a tick is not an object");
  ReplayTick t;
  TRY_ASSIGN(t.tick, unsigned_at<std::uint64_t>(j, "tick"));
  // The commands themselves arrive through the parameter, but the key must still be there with its
  // emptied array. Without this check a tick lacking "commands" would pass as a tick with none.
  const Json* listed = nullptr;
  TRY_ASSIGN(listed, required(j, "commands"));
  if (!listed->is_array()) return util::fail("\"commands\" is not an array");
  t.commands = std::move(commands);
  if (const Json* hash = optional_member(j, "state_hash")) {
    TRY_ASSIGN(t.state_hash, read_unsigned(*hash, "state_hash", std::numeric_limits<std::uint64_t>::max()));
  }
  // Uses find rather than optional_member, so an explicit null is refused as not being an array,
  // while a null "state_hash" above counts as absent.
  if (const auto at = j.find("scenario_services"); at != j.end()) {
    TRY_ASSIGN(t.scenario_services, read_services(*at, "scenario_services"));
  }
  return t;
}

util::Error json_error(const util::json_dom::Error& error) {
  return std::visit(
      [](const auto& e) -> util::Error {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, util::json_dom::SyntaxError>) return util::Error(e.text);
        if constexpr (std::is_same_v<E, util::json_dom::RepeatedKey>)
          return util::Error(fmt::format("key \"{}\" given twice", e.key));
        // The return after this handles the one remaining kind of error, too many values. It names
        // kMaxReplayValues because parse_document passes that same limit to the parser.
        if constexpr (std::is_same_v<E, util::json_dom::TooDeep>) return util::Error("JSON nested too deep");
        return util::Error(fmt::format("more than {} JSON values held at once", kMaxReplayValues));
      },
      error);
}

// The document with its "ticks" array left empty, and each tick with its
// "commands" array left empty: each command is handed to `command` as it
// is read, then the tick holding them to `tick`, so no tree of the whole
// replay, nor of a whole tick, is ever held. An error of either stops the
// parse and is the result.
util::Result<Json> parse_document(std::string_view text, const std::function<util::Result<void>(const Json&)>& tick,
                                  const std::function<util::Result<void>(const Json&)>& command) {
  // The parser's callbacks can answer only true or false, so the actual error is kept here. It is
  // set before each false, and read back when the parser reports that it was stopped.
  std::optional<util::Error> refused;
  // The returned callback refers to both the given function and `refused`, so it must not outlive
  // this call. The parse below ends before either goes away.
  const auto handing = [&](const std::function<util::Result<void>(const Json&)>& to) {
    return [&refused, &to](Json&& item) {
      auto read = to(item);
      if (read) return true;
      refused = std::move(read.error());
      return false;
    };
  };
  auto parsed = util::json_dom::parse_streaming<Json>(text, {.max_depth = 64, .max_values = kMaxReplayValues},
                                                      {{"ticks", handing(tick)}, {"commands", handing(command)}});
  if (!parsed) {
    if (std::holds_alternative<util::json_dom::StreamStopped>(parsed.error())) return std::unexpected(*refused);
    return std::unexpected(json_error(std::get<util::json_dom::Error>(parsed.error())));
  }
  if (!parsed->is_object()) return util::fail("a replay is a JSON object");
  return std::move(*parsed);
}

// Everything of the document but its ticks, which `parse_document` read.
util::Result<ReplayLog> read_log(const Json& doc, std::vector<ReplayTick> read_ticks) {
  const Json* header_value = nullptr;
  TRY_ASSIGN(header_value, required(doc, "header"));
  auto header = read_header(*header_value);
  if (!header) return std::unexpected(std::move(header.error()));
  ReplayLog log(std::move(*header));
  if (const Json* startup = optional_member(doc, "startup")) {
    auto s = read_startup(*startup);
    if (!s) return std::unexpected(std::move(s.error()).context("startup"));
    log.startup = std::make_unique<ReplayStartup>(std::move(*s));
  }
  // The elements were streamed out, so only an empty array is expected here. The check makes sure
  // that the key was present and an array before the separately read ticks are taken over.
  const Json* ticks = nullptr;
  TRY_ASSIGN(ticks, required(doc, "ticks"));
  if (!ticks->is_array()) return util::fail("\"ticks\" is not an array");
  log.ticks = std::move(read_ticks);
  if (const auto at = doc.find("initial_scenario_services"); at != doc.end()) {
    TRY_ASSIGN(log.initial_scenario_services, read_services(*at, "initial_scenario_services"));
  }
  // A missing or null ending leaves the log unfinished rather than invalid. It still loads, but
  // standalone_startup refuses it.
  if (const Json* ending = optional_member(doc, "ending")) {
    if (!ending->is_object()) return util::fail("\"ending\" is not an object");
    ReplayEnding e;
    TRY_ASSIGN(e.state_hash, unsigned_at<std::uint64_t>(*ending, "state_hash"));
    if (const Json* score = optional_member(*ending, "terminal_score_snapshot")) {
      // The score reader takes text, so the parsed value is written out again for it.
      auto read = house::score::terminal_score_from_json(score->dump());
      if (!read) return std::unexpected(std::move(read.error()).context("\"terminal_score_snapshot\""));
      e.terminal_score_snapshot = std::move(*read);
    }
    log.ending = std::move(e);
  }
  return log;
}

#undef TRY_ASSIGN

}  // namespace

// Pads to 16 digits so that two hashes line up in a message: 255 becomes 0x00000000000000ff. The
// log itself stores hashes as plain numbers, not in this form.
std::string hex_hash(std::uint64_t hash) { return fmt::format("0x{:016x}", hash); }

std::string ReplayVerification::to_json() const {
  Json j = Json::object();
  j["ticks"] = ticks;
  j["checked_hashes"] = checked_hashes;
  j["final_tick"] = final_tick;
  j["final_state_hash"] = final_state_hash;
  // The score arrives as JSON text and is parsed first so that it nests as a value. Assigning the
  // text directly would store it as a quoted string.
  j["terminal_score_snapshot"] = Json::parse(house::score::terminal_score_json(terminal_score_snapshot));
  return j.dump();
}

// The startup is held by a unique pointer, so a copy needs its own ReplayStartup. The two logs
// then share nothing.
ReplayLog::ReplayLog(const ReplayLog& other)
    : header(other.header),
      startup(other.startup ? std::make_unique<ReplayStartup>(*other.startup) : nullptr),
      ticks(other.ticks),
      initial_scenario_services(other.initial_scenario_services),
      ending(other.ending) {}

// Builds a full copy first and then moves it in, so a copy that throws leaves this log as it was.
// It relies on a move assignment taking the temporary; without one this line would call itself
// without end.
ReplayLog& ReplayLog::operator=(const ReplayLog& other) {
  if (this != &other) *this = ReplayLog(other);
  return *this;
}

// The generators are compared by state through same_state_as. A field added to ReplayStartup must
// be added here as well, or logs that differ only in it would compare equal.
bool operator==(const ReplayStartup& a, const ReplayStartup& b) {
  return a.version == b.version && a.native_id_prefix == b.native_id_prefix && a.tick_ms == b.tick_ms &&
         a.map_hash == b.map_hash && a.map_payload_len == b.map_payload_len && a.map_sha256 == b.map_sha256 &&
         a.blueprint == b.blueprint && a.scenario_rng.same_state_as(b.scenario_rng) &&
         a.main_rng.same_state_as(b.main_rng) && a.mapgen_rng.same_state_as(b.mapgen_rng) &&
         a.initial_hash == b.initial_hash && a.every_frame_network == b.every_frame_network;
}

bool operator==(const ReplayLog& a, const ReplayLog& b) {
  // Both logs must have a startup or both must lack one. The order of the tests matters: the
  // pointers are followed only when both are known to be set.
  const bool startups = (a.startup == nullptr) == (b.startup == nullptr) && (!a.startup || *a.startup == *b.startup);
  return startups && a.header == b.header && a.ticks == b.ticks &&
         a.initial_scenario_services == b.initial_scenario_services && a.ending == b.ending;
}

// An earlier ending described the state before this tick, so it is dropped and finish has to run
// again after the last tick. The tick number is stored as given, without a check against the one
// before.
void ReplayLog::record_tick(std::uint64_t tick, std::vector<command::CommandEnvelope> commands,
                            std::optional<std::uint64_t> state_hash) {
  ending.reset();
  ticks.push_back(
      ReplayTick{.tick = tick, .commands = std::move(commands), .state_hash = state_hash, .scenario_services = {}});
}

// Call after the last tick, as the hash is taken from the world as it stands. A log without a
// startup gets no ending, and a null score is recorded as no score.
void ReplayLog::finish(const world::Simulation& world, const house::score::TerminalScoreSnapshot* score) {
  ending.reset();
  if (startup) {
    ending = ReplayEnding{.state_hash = world.state_hash(),
                          .terminal_score_snapshot = score ? std::optional(*score) : std::nullopt};
  }
}

std::string ReplayLog::json_text() const {
  // The ticks are written one by one so the text grows without a second
  // tree of the whole document.
  std::string out = "{\"header\":" + header_json(header).dump();
  if (startup) out += ",\"startup\":" + startup_json(*startup).dump();
  out += ",\"ticks\":[";
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (i != 0) out += ',';
    out += tick_json(ticks[i]).dump();
  }
  out += ']';
  // Left out when empty, which the reader restores as an empty list.
  if (!initial_scenario_services.empty()) {
    out += ",\"initial_scenario_services\":" + services_json(initial_scenario_services).dump();
  }
  if (ending) {
    // Written as a decimal number because the reader expects an unsigned JSON number here, not the
    // hex text of hex_hash.
    out += ",\"ending\":{\"state_hash\":" + std::to_string(ending->state_hash) +
           ",\"terminal_score_snapshot\":" + house::score::terminal_score_json(ending->terminal_score_snapshot) + "}";
  }
  out += '}';
  return out;
}

util::Result<void> ReplayLog::write_file(const std::filesystem::path& target) const {
  const std::string text = json_text();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::filesystem::path folder = target.parent_path();
  // A bare file name such as "match.json" has an empty parent path, which stands for the current
  // folder. Staging in the target's own folder lets the final rename stay within one directory.
  if (folder.empty()) folder = ".";
  auto written = util::file_system::write_staged(folder, bytes, [&](const std::filesystem::path& staged) {
    return util::file_system::rename_over(staged, target);
  });
  if (!written)
    return std::unexpected(util::Error(written.error().message()).context("Failed to write diagnostic log"));
  return {};
}

util::Result<void> ReplayStartup::validate_header(const ReplayHeader& header) const {
  const scenario_session::ScenarioSession& session = blueprint.admitted;
  if (header.version != kFormatVersion) return util::fail("{}", version_message("diagnostic replay", header.version));
  if (version != kFormatVersion) return util::fail("{}", version_message("replay startup", version));
  if (!native_id_prefix) return util::fail("replay lacks its native-ID startup prefix; record a fresh match");
  // The division is whole-number, so 15 ticks a second match a tick_ms of 66, not 67. The zero
  // test must come before the division. A rate above 1000 gives 0, which no permitted tick_ms
  // equals.
  if (tick_ms < 1 || tick_ms > 1000 || header.tick_hz == 0 || 1000 / header.tick_hz != tick_ms) {
    return util::fail("replay tick duration/header disagree");
  }
  // The header field is 64 bits wide, but a seed must fit in 32, so 4294967295 is the largest
  // accepted. It must also equal the seed of the admitted session.
  if (header.seed >= (std::uint64_t{1} << 32) || header.seed != session.seed) {
    return util::fail("replay seed/header disagree");
  }
  if (header.map_name != session.map_name) return util::fail("replay map/header disagree");
  if (auto valid = map::logical_name::validate_network_map_name(header.map_name); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  // Checks only the form of the map identity: a payload that is not empty and a well-formed
  // digest. Nothing here reads the map or compares it with the digest.
  if (map_payload_len == 0 || !valid_digest(map_sha256)) return util::fail("invalid replay map identity");
  if (session.tick != 0 || session.binary_frame != 0) return util::fail("replay startup is not frame zero");
  if (header.pixel_conversion_bounds.width != session.pixel_conversion_bounds.width ||
      header.pixel_conversion_bounds.height != session.pixel_conversion_bounds.height) {
    return util::fail("replay pixel bounds/header disagree");
  }
  return blueprint.validate();
}

// The returned pointer is owned by this log and ends with it, or when its startup is replaced. An
// invalid startup is reported before a missing ending.
util::Result<const ReplayStartup*> ReplayLog::standalone_startup() const {
  if (!startup) return util::fail("diagnostic log has no standalone startup; record a fresh authored match");
  if (auto valid = startup->validate_header(header); !valid) return std::unexpected(std::move(valid.error()));
  if (!ending) return util::fail("diagnostic replay has no completed endpoint");
  return startup.get();
}

// Parses the same text twice, so the text must stay alive for the whole call. The first pass keeps
// only what lies outside the ticks and settles the versions before the second pass reads any tick.
util::Result<ReplayLog> ReplayLog::decode_json(std::string_view text) {
  // The pre-pass passes over the ticks without reading them.
  const auto skip = [](const Json&) -> util::Result<void> { return {}; };
  auto doc = parse_document(text, skip, skip);
  if (!doc) return std::unexpected(std::move(doc.error()).context("Failed to read diagnostic JSON versions"));
  // The version pre-pass: a file of another version fails with the version
  // message, not with an error about keys that version lacks or adds.
  const auto version_of = [](const Json& record) -> std::optional<std::uint64_t> {
    if (!record.is_object()) return std::nullopt;
    const auto at = record.find("version");
    if (at == record.end() || !at->is_number_unsigned()) return std::nullopt;
    return at->get<std::uint64_t>();
  };
  const auto header = doc->find("header");
  if (header == doc->end()) {
    return std::unexpected(util::Error("missing key \"header\"").context("Failed to read diagnostic JSON versions"));
  }
  const auto found = version_of(*header);
  if (!found) {
    return std::unexpected(util::Error("missing header version").context("Failed to read diagnostic JSON versions"));
  }
  if (*found != kFormatVersion) return util::fail("{}", version_message("diagnostic replay", *found));
  // A log without a startup is accepted here and loads as a plain diagnostic log. When there is
  // one, its version is tested separately from the header's.
  if (const auto startup = doc->find("startup"); startup != doc->end() && !startup->is_null()) {
    const auto startup_version = version_of(*startup);
    if (!startup_version) {
      return std::unexpected(util::Error("missing startup version").context("Failed to read diagnostic JSON versions"));
    }
    if (*startup_version != kFormatVersion)
      return util::fail("{}", version_message("replay startup", *startup_version));
  }
  *doc = Json();
  std::vector<ReplayTick> ticks;
  // The commands of the tick being read, which come before it is complete.
  std::vector<command::CommandEnvelope> commands;
  const auto tick = [&](const Json& t) -> util::Result<void> {
    // Hands the gathered commands to this tick and leaves an empty list for the next one. Without
    // the emptying, commands of one tick would run on into the following ticks.
    auto read = read_tick(t, std::exchange(commands, {}));
    if (!read) return std::unexpected(std::move(read.error()));
    ticks.push_back(std::move(*read));
    return {};
  };
  const auto command = [&](const Json& c) -> util::Result<void> {
    auto envelope = command::command_json::read_envelope(c);
    if (!envelope) {
      // Neither the failing command nor its tick has been stored yet, so both sizes are zero-based
      // positions: a bad third command in the first tick is reported as command 2 of tick record
      // 0.
      return std::unexpected(std::move(envelope.error())
                                 .context(fmt::format("command {} of tick record {}", commands.size(), ticks.size())));
    }
    commands.push_back(std::move(*envelope));
    return {};
  };
  auto full = parse_document(text, tick, command);
  if (!full) return std::unexpected(std::move(full.error()).context("Failed to parse deterministic diagnostic JSON"));
  auto log = read_log(*full, std::move(ticks));
  if (!log) return std::unexpected(std::move(log.error()).context("Failed to parse deterministic diagnostic JSON"));
  return log;
}

util::Result<std::pair<ReplayLog, std::string>> ReplayLog::load_bound(const std::filesystem::path& path) {
  // Only the exact lower-case ending counts, so "match.json.gz" is inflated while a name ending in
  // ".GZ" is read as plain text.
  const bool gzip = path.extension() == ".gz";
  // A gzip file is held whole before inflating; its inflated text is capped
  // on its own, so a small bomb stops at the cap.
  auto bytes = util::file_system::read_capped(path, kMaxReplayBytes + 1);
  if (!bytes) {
    return std::unexpected(
        util::Error(bytes.error().message()).context(fmt::format("Failed to open diagnostic log: {}", path.string())));
  }
  if (bytes->size() > kMaxReplayBytes) return util::fail("replay file exceeds {} bytes", kMaxReplayBytes);
  if (gzip) {
    auto inflated = util::gzip::gunzip_capped(*bytes, kMaxReplayBytes);
    if (!inflated) return std::unexpected(std::move(inflated.error()));
    *bytes = std::move(*inflated);
  }
  // Views the bytes without copying them, after any inflating. The digest is therefore that of the
  // JSON text, and a gzipped replay gives the same one as its plain form.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto log = decode_json(text);
  if (!log) return std::unexpected(std::move(log.error()));
  return std::pair{std::move(*log), util::sha256::sha256_hex(text)};
}

util::Result<ReplayLog> ReplayLog::load(const std::filesystem::path& path) {
  auto bound = load_bound(path);
  if (!bound) return std::unexpected(std::move(bound.error()));
  return std::move(bound->first);
}

util::Result<void> ReplayLog::validate_ending(const world::Simulation& world,
                                              const house::score::TerminalScoreSnapshot* score) const {
  // A log without an ending has nothing to compare and passes, so success alone does not show that
  // a final state was checked.
  if (!ending) return {};
  const std::uint64_t replayed = world.state_hash();
  if (replayed != ending->state_hash) {
    return util::fail("replay final state hash mismatch: recorded {}, replayed {}", hex_hash(ending->state_hash),
                      hex_hash(replayed));
  }
  const auto& recorded = ending->terminal_score_snapshot;
  // Presence is compared first: a score on one side only is a mismatch. When that test passes and
  // a score was recorded, the pointer is known to be set, so following it is valid.
  if (recorded.has_value() != (score != nullptr) || (recorded && *recorded != *score)) {
    return util::fail("replay terminal score snapshot differs");
  }
  return {};
}

}  // namespace sim::replay::replay_log
