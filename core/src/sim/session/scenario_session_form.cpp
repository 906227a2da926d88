/*
 * Converts a ScenarioSession to and from the form the save codec works on, and wraps the codec's
 * byte and JSON entry points with error context. On writing, to_form copies the session and fills
 * in the fields that the form holds in its own types; on reading, from_form checks the form, lays
 * those fields back over the session and hands it over in one move. The entry points name only
 * ScenarioSession, and the codec reaches the two conversions through the ProxyForm specialisation
 * in the header.
 */
#include "sim/session/scenario_session_form.h"

#include <limits>

#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"
#include "util/save_codec/layout.h"

namespace sim::session {

namespace {

using scenario_session::ScenarioSession;

// Keeps absence as absence, so no id value has to stand for "no house".
std::optional<intern::InternedId> id_of(const std::optional<std::uint32_t>& value) {
  if (!value) return std::nullopt;
  return intern::InternedId{*value};
}

}  // namespace

// A field kept in the form's own type must be filled here and restored in from_form; missing
// either side loses it in a round trip, because the codec does not take it from the copied
// session.
ScenarioSessionForm to_form(const ScenarioSession& s) {
  ScenarioSessionForm f;
  f.session = s;
  f.observers.reserve(s.observers.size());
  for (const std::uint32_t id : s.observers) f.observers.push_back(intern::InternedId{id});
  // The installer refuses a max-ahead past the signed range.
  if (s.network_max_ahead_frames) {
    // A larger value is clamped, not wrapped: 3000000000 becomes 2147483647. The result cannot be
    // negative, so from_form's sign check accepts it.
    f.network_max_ahead_frames = static_cast<std::int32_t>(
        std::min<std::uint32_t>(*s.network_max_ahead_frames, std::numeric_limits<std::int32_t>::max()));
  }
  if (const auto& t = s.network_command_timing) {
    f.network_command_timing = NetworkCommandTimingForm{t->host_house, t->frame_send_rate, t->frames_per_second,
                                                        t->max_max_ahead, t->processing_millis};
  }
  f.view = {id_of(s.view.current_house), s.view.shared_house_source, s.view.watching, s.view.observer_sidebar};
  f.start_header.apply(::map::preview::ScenarioStartHeaderInput{s.coop_human_start_spots});
  for (const auto& [slot, house] : s.start_slot_houses) f.start_slot_houses.emplace(slot, intern::InternedId{house});
  return f;
}

// Both checks come before anything is moved, and the target is assigned only at the end, so a
// refused form leaves `saved` as it was.
std::expected<void, ScenarioSessionFormRefusal> from_form(ScenarioSession& saved, ScenarioSessionForm&& f) {
  // The layout tracer reads placeholders, which the checks would refuse.
  const bool checked = !util::save_codec::layout::describing();
  // Without this check the later cast to unsigned would turn -1 into 4294967295 frames.
  if (checked && f.network_max_ahead_frames && *f.network_max_ahead_frames < 0) {
    return std::unexpected(ScenarioSessionFormRefusal{"network max-ahead " +
                                                      std::to_string(*f.network_max_ahead_frames) + " is negative"});
  }
  if (checked && f.network_command_timing && f.network_command_timing->frame_send_rate == 0) {
    return std::unexpected(ScenarioSessionFormRefusal{"network command timing sends every 0 frames"});
  }
  // The fields with a form of their own may hold stale or initial values in this session, so each
  // is cleared or overwritten below and the form's copy is the only source.
  ScenarioSession out = std::move(f.session);
  // What the forms do not hold reads back at its initial value.
  out.scenario_started = false;
  out.observers.clear();
  out.observers.reserve(f.observers.size());
  for (const intern::InternedId id : f.observers) out.observers.push_back(id.value);
  out.network_max_ahead_frames = std::nullopt;
  if (f.network_max_ahead_frames)
    out.network_max_ahead_frames = static_cast<std::uint32_t>(*f.network_max_ahead_frames);
  out.network_command_timing = std::nullopt;
  if (auto& t = f.network_command_timing) {
    out.network_command_timing = command_queue::timing::NetworkCommandTiming{
        t->host_house, t->frame_send_rate, t->frames_per_second, t->max_max_ahead, std::move(t->processing_millis)};
  }
  // The reset comes first so that view fields without a counterpart in the form return to their
  // initial values instead of keeping what the moved session held.
  out.view = {};
  out.view.current_house =
      f.view.current_house ? std::optional<std::uint32_t>(f.view.current_house->value) : std::nullopt;
  out.view.shared_house_source = f.view.shared_house_source;
  out.view.watching = f.view.watching;
  out.view.observer_sidebar = f.view.observer_sidebar;
  out.coop_human_start_spots = f.start_header.coop_human_start_spots();
  out.start_slot_houses.clear();
  for (const auto& [slot, house] : f.start_slot_houses) out.start_slot_houses.emplace(slot, house.value);
  saved = std::move(out);
  return {};
}

// On failure the codec's error is kept and the context is added to it, so the caller sees both the
// cause and the operation.
util::Result<std::vector<std::uint8_t>> scenario_session_to_bytes(const ScenarioSession& saved) {
  auto bytes = util::save_codec::serialize(saved);
  if (!bytes) return std::unexpected(util::Error(bytes.error()).context("cannot save the scenario session"));
  return std::move(*bytes);
}

util::Result<ScenarioSession> scenario_session_from_bytes(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kContext = "cannot restore the scenario session";
  auto read = util::save_codec::deserialize<ScenarioSession>(bytes);
  if (!read) return std::unexpected(util::Error(read.error()).context(std::string(kContext)));
  // The decoder returns the value together with the bytes it did not consume. The input must hold
  // exactly one session, so a remainder is an error even though the session itself was decoded.
  if (!read->rest.empty()) {
    return std::unexpected(util::Error(std::to_string(read->rest.size()) + " bytes follow the scenario session")
                               .context(std::string(kContext)));
  }
  return std::move(read->value);
}

// The previous layout tells the codec which fields the old bytes contain. The separate context
// text tells a failure here from one in the current layout.
util::Result<ScenarioSession> scenario_session_from_older_bytes(std::span<const std::uint8_t> bytes,
                                                                const util::save_codec::PreviousLayout& previous) {
  constexpr std::string_view kContext = "cannot restore the scenario session of an older save";
  // Both lists go in empty and are dropped on return; nothing here looks at them after the call.
  std::vector<util::save_codec::Insertion> insertions;
  std::vector<util::save_codec::Removal> removals;
  auto read =
      util::save_codec::deserialize_previous_with_removals<ScenarioSession>(bytes, previous, insertions, removals);
  if (!read) return std::unexpected(util::Error(read.error()).context(std::string(kContext)));
  if (!read->rest.empty()) {
    return std::unexpected(util::Error(std::to_string(read->rest.size()) + " bytes follow the scenario session")
                               .context(std::string(kContext)));
  }
  return std::move(read->value);
}

util::Result<std::string> scenario_session_to_json(const ScenarioSession& saved) {
  auto text = util::save_codec::to_json_text(saved);
  if (!text) return std::unexpected(util::Error(text.error()).context("cannot write the scenario session"));
  return std::move(*text);
}

// The decoded value passes through from_form as the byte form does, so a negative max-ahead or a
// send rate of 0 is refused in JSON too.
util::Result<ScenarioSession> scenario_session_from_json(std::string_view text) {
  auto read = util::save_codec::from_json_text<ScenarioSession>(text);
  if (!read) return std::unexpected(util::Error(read.error().message()).context("cannot read the scenario session"));
  return std::move(*read);
}

// Only the walk's success matters here. Its message is passed on without added context, so the
// caller has to say which save was being checked.
util::Result<void> check_scenario_session_ids(const ScenarioSession& saved, std::size_t name_count) {
  auto walked = snapshot::saved_ids::walk(saved, name_count);
  if (!walked) return std::unexpected(util::Error(walked.error().message()));
  return {};
}

}  // namespace sim::session
