/*
 * Builds network timing records from a roster, writes them as JSON, and reads them back from JSON
 * or from a save. All three ways in hold the same rules: a host slot of 0 or more, a nonzero send
 * rate and at least one house, none negative. A breach in create is a broken invariant, while the
 * two readers return an error because their input comes from outside. Both readers check first and
 * hand over a record at the end, so a refusal never yields a half-filled one.
 */
#include "sim/command_queue/timing.h"

#include <array>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "sim/command_queue/timing_form.h"
#include "util/json_dom.h"
#include "util/panic.h"
#include "util/save_codec/layout.h"

namespace sim::command_queue::timing {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 5> kFields = {"host_house", "frame_send_rate", "frames_per_second",
                                                     "max_max_ahead", "processing_millis"};

// Reads a whole number within least to most; 30.0 is refused because the parser stores it as a
// float. An unsigned value too big for int64 is pinned to the int64 maximum instead of wrapping
// negative, so it fails the range test, as the callers' upper bounds are at most 65535.
util::Result<std::int64_t> integer(const Json& value, std::string_view what, std::int64_t least, std::int64_t most) {
  if (!value.is_number_integer()) return util::fail("\"{}\" is not an integer", what);
  const std::int64_t v = value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX
                             ? std::numeric_limits<std::int64_t>::max()
                             : value.get<std::int64_t>();
  if (v < least || v > most) return util::fail("\"{}\" is {}, outside {} to {}", what, v, least, most);
  return v;
}

}  // namespace

NetworkCommandTiming NetworkCommandTiming::create(std::int8_t host_house, std::uint8_t frame_send_rate,
                                                  std::uint16_t max_max_ahead, std::span<const std::int8_t> houses) {
  NetworkCommandTiming timing;
  timing.host_house = host_house;
  timing.frame_send_rate = frame_send_rate;
  timing.max_max_ahead = max_max_ahead;
  // A house listed twice still gets one entry, since emplace leaves an existing key alone.
  for (const std::int8_t house : houses) timing.processing_millis.emplace(house, std::nullopt);
  if (host_house < 0 || timing.processing_millis.empty()) {
    util::invariant_failed("network timing is installed for an admitted host House and roster");
  }
  // The map is sorted by key, so testing its first entry covers the whole roster.
  if (timing.processing_millis.begin()->first < 0) util::invariant_failed("every admitted network House has an index");
  if (frame_send_rate == 0) util::invariant_failed("frame send rate must be nonzero");
  return timing;
}

std::string timing_to_json(const NetworkCommandTiming& timing) {
  // Written by hand so the house keys come out in numeric order.
  std::string millis = "{";
  // House 2 with 40 ms and house 10 with no report give {"2":40,"10":null}; keys sorted as text
  // would put "10" first.
  for (const auto& [house, value] : timing.processing_millis) {
    if (millis.size() > 1) millis += ',';
    millis += '"' + std::to_string(house) + "\":" + (value ? std::to_string(*value) : "null");
  }
  millis += '}';
  return "{\"host_house\":" + std::to_string(timing.host_house) +
         ",\"frame_send_rate\":" + std::to_string(timing.frame_send_rate) +
         ",\"frames_per_second\":" + std::to_string(timing.frames_per_second) +
         ",\"max_max_ahead\":" + std::to_string(timing.max_max_ahead) + ",\"processing_millis\":" + millis + "}";
}

util::Result<NetworkCommandTiming> timing_from_json(std::string_view text) {
  // The parser keeps the last of repeated keys, so repeats are caught as
  // the keys go by.
  std::optional<std::string> repeated;
  std::array<int, kFields.size()> seen{};
  const auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // Depth 1 means a key of the outermost object, so the same name inside a nested object does
    // not count as a repeat.
    if (event == Json::parse_event_t::key && depth == 1) {
      const std::string& key = parsed.get_ref<const std::string&>();
      for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i] == key && ++seen[i] > 1 && !repeated) repeated = key;
      }
    }
    // Returning true keeps the element; false would drop it from the parsed result.
    return true;
  };
  if (auto nul = util::json_dom::nul_byte_refusal(text)) return util::fail("network timing: {}", *nul);
  const Json json = Json::parse(text, watch, false);
  if (json.is_discarded()) return util::fail("network timing is not valid JSON");
  if (!json.is_object()) return util::fail("network timing is not a JSON object");
  if (repeated) return util::fail("duplicate field `{}`", *repeated);
  // Presence is settled before the lookups below, because operator[] on a const object must not be
  // given a missing key.
  for (const std::string_view key : kFields) {
    if (!json.contains(key)) return util::fail("missing field `{}`", key);
  }
  NetworkCommandTiming timing;
  auto host = integer(json["host_house"], "host_house", 0, INT8_MAX);
  if (!host) return std::unexpected(std::move(host.error()));
  auto rate = integer(json["frame_send_rate"], "frame_send_rate", 0, UINT8_MAX);
  if (!rate) return std::unexpected(std::move(rate.error()));
  if (*rate == 0) return util::fail("frame send rate must be nonzero");
  auto fps = integer(json["frames_per_second"], "frames_per_second", 0, UINT16_MAX);
  if (!fps) return std::unexpected(std::move(fps.error()));
  auto ahead = integer(json["max_max_ahead"], "max_max_ahead", 0, UINT16_MAX);
  if (!ahead) return std::unexpected(std::move(ahead.error()));
  const Json& millis = json["processing_millis"];
  if (!millis.is_object()) return util::fail("\"processing_millis\" is not an object");
  for (const auto& [key, value] : millis.items()) {
    int house = -1;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), house);
    // The whole key must be used up: "12x" stops early at the x, an empty key sets ec, and "-1"
    // parses but falls below 0.
    if (ec != std::errc{} || end != key.data() + key.size() || house < 0 || house > INT8_MAX) {
      return util::fail("processing_millis key \"{}\" is not a house slot", key);
    }
    // Stays empty for null, which keeps "nothing reported" apart from a reported 0.
    std::optional<std::uint16_t> reported;
    if (!value.is_null()) {
      auto v = integer(value, "processing_millis", 0, UINT16_MAX);
      if (!v) return std::unexpected(std::move(v.error()));
      reported = static_cast<std::uint16_t>(*v);
    }
    timing.processing_millis[static_cast<std::int8_t>(house)] = reported;
  }
  if (timing.processing_millis.empty()) return util::fail("\"processing_millis\" lists no house");
  // The narrowing casts lose nothing, as each value was range-checked against its target type
  // above.
  timing.host_house = static_cast<std::int8_t>(*host);
  timing.frame_send_rate = static_cast<std::uint8_t>(*rate);
  timing.frames_per_second = static_cast<std::uint16_t>(*fps);
  timing.max_max_ahead = static_cast<std::uint16_t>(*ahead);
  return timing;
}

util::Result<void> restore_saved(NetworkCommandTiming& timing, SavedNetworkCommandTiming&& saved) {
  // The layout describer restores a default record.
  if (util::save_codec::layout::describing()) return {};
  if (saved.frame_send_rate == 0) return util::fail("frame send rate must be nonzero");
  // What construction holds as invariants is checked here: the save is
  // outside input.
  if (saved.host_house < 0 || saved.processing_millis.empty()) {
    return util::fail("network timing is installed for an admitted host House and roster");
  }
  if (saved.processing_millis.begin()->first < 0) return util::fail("every admitted network House has an index");
  // The values follow the declared order of NetworkCommandTiming. The two neighbouring 16-bit
  // fields would swap without a compile error if either order changed. Assigning last leaves the
  // old timing in place when a save is refused.
  timing = {saved.host_house, saved.frame_send_rate, saved.frames_per_second, saved.max_max_ahead,
            std::move(saved.processing_millis)};
  return {};
}

}  // namespace sim::command_queue::timing
