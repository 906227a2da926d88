/*
 * Runs the scripted services that can halt or time a match: nested pauses, the full-screen chrono
 * effect and the mission countdown. Pauses and the chrono effect share one input lock, and each
 * remembers whether it was already held, so that ending one does not free a lock that another
 * holder took. Operations change the state at once and describe the change as effects, in order,
 * for the application to carry out. The chrono effect is started once and then stepped by
 * process_chrono_screen_effect, which also opens a pause near the end of its hold and closes it
 * when the effect ends. Time is counted in frames passed in by the caller or in calls.
 */
#include "sim/session/scenario_services.h"

#include <algorithm>

#include "util/save_codec/json.h"
#include "util/save_codec/save_codec.h"
#include "util/wrapping.h"

namespace sim::session {

namespace {

constexpr std::int32_t kFramesPerSecond = 15;

// Ten seconds become 150 frames. The product is formed unsigned so that a huge amount wraps
// instead of overflowing a signed integer, which would be undefined.
constexpr std::int32_t seconds_to_frames(std::int32_t seconds) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds) * static_cast<std::uint32_t>(kFramesPerSecond));
}

// The depth and the lock of a pause (untimed, or timed once its flag is set).
ScenarioPauseChange nest_pause(ScenarioServices& s, std::uint32_t seconds) {
  const std::uint32_t before = s.scenario_pause.depth;
  // A restored depth at the top of the range stays there.
  if (before != UINT32_MAX) s.scenario_pause.depth = before + 1;
  // Only the outermost pause deals with the lock; an inner one just adds depth and reports that
  // nothing began.
  if (before != 0) return {PauseBegun{false, false, seconds}};
  // Recorded before the lock is taken, since resume_scenario reads it to decide whether the lock
  // is the pause's own to release.
  s.scenario_pause.prior_input_locked = s.input_locked;
  if (s.input_locked) return {PauseBegun{true, false, seconds}};
  s.input_locked = true;
  return {PauseBegun{true, true, seconds}};
}

template <class T>
util::Result<std::string> write_json(const T& value, std::string_view what) {
  // Shared by the pause and countdown writers; the name passed in only serves the error text.
  auto text = util::save_codec::to_json_text(value);
  if (!text) return std::unexpected(util::Error(text.error()).context("cannot write the " + std::string(what)));
  return std::move(*text);
}

template <class T>
util::Result<T> read_json(std::string_view text, std::string_view what) {
  auto read = util::save_codec::from_json_text<T>(text);
  if (!read)
    return std::unexpected(util::Error(read.error().message()).context("cannot read the " + std::string(what)));
  return std::move(*read);
}

template <class T>
util::Result<std::vector<std::uint8_t>> write_bytes(const T& value, std::string_view what) {
  auto bytes = util::save_codec::serialize(value);
  if (!bytes) return std::unexpected(util::Error(bytes.error()).context("cannot save the " + std::string(what)));
  return std::move(*bytes);
}

template <class T>
util::Result<T> read_bytes(std::span<const std::uint8_t> bytes, std::string_view what) {
  const std::string context = "cannot restore the " + std::string(what);
  auto read = util::save_codec::deserialize<T>(bytes);
  if (!read) return std::unexpected(util::Error(read.error()).context(context));
  // A record must use up all its input; bytes left over fail the restore instead of being dropped.
  if (!read->rest.empty()) {
    return std::unexpected(
        util::Error(std::to_string(read->rest.size()) + " bytes follow the " + std::string(what)).context(context));
  }
  return std::move(read->value);
}

}  // namespace

// Each call is one frame of the effect. Started with 3 frames, it reports fade values 0, 1, 2 of
// 3, holds for 45 calls, then reports 3, 2, 1 of 3, with the end event in the same call as the
// last value. An idle screen yields no events.
std::vector<ChronoStepEvent> step_chrono_screen(ChronoScreenState& c) {
  std::vector<ChronoStepEvent> events;
  // "Reaches 0" is read as "no longer above 0", so that a restored count
  // already at or below 0 ends its phase instead of running on.
  switch (c.phase) {
    case 1:
      // Reports the progress before counting down, so the fade in starts at 0 and stops one short
      // of the full duration.
      events.push_back({1, util::wrapping::sub(c.duration, c.remaining), c.duration});
      c.remaining = util::wrapping::sub(c.remaining, 1);
      if (c.remaining <= 0) {
        c.phase = 2;
        c.remaining = ChronoScreenState::kHoldFrames;
      }
      break;
    case 2:
      events.push_back({2, 0, 0});
      c.remaining = util::wrapping::sub(c.remaining, 1);
      // The pause event comes on the 44th of the 45 hold calls, one call before the hold ends.
      if (c.remaining == 1) events.push_back({3, 0, 0});
      if (c.remaining <= 0) {
        // The fade out lasts as long as the fade in, which is why duration is kept unchanged
        // through all phases.
        c.remaining = c.duration;
        c.phase = 3;
        events.push_back({4, 0, 0});
      }
      break;
    case 3:
      events.push_back({1, c.remaining, c.duration});
      c.remaining = util::wrapping::sub(c.remaining, 1);
      if (c.remaining <= 0) {
        c.phase = 0;
        events.push_back({5, 0, 0});
      }
      break;
    default:
      // Phase 0, and any phase a restored record may hold beyond 3: idle.
      break;
  }
  return events;
}

// Every PauseBegun is reported, even a nested one with began false, because it carries the seconds
// for the application's timer. PauseUnchanged adds nothing.
void ScenarioPauseChange::append_effects(ScenarioServiceEffects& effects) const {
  if (const auto* paused = std::get_if<PauseBegun>(&change)) {
    effects.emplace_back(ScenarioPausedEffect{paused->began, paused->seconds});
    // The previous value is false by construction: nest_pause takes the lock only when it was
    // free.
    if (paused->lock_taken) effects.emplace_back(InputLockEffect{true, false});
  } else if (const auto* resumed = std::get_if<PauseResumed>(&change)) {
    // The lock release goes ahead of the resume, so the application handles them in that order.
    if (resumed->released_previous) effects.emplace_back(InputLockEffect{false, *resumed->released_previous});
    effects.emplace_back(ScenarioResumedEffect{});
  }
}

ScenarioServices ScenarioServices::fresh(bool timer_inherit) {
  ScenarioServices s;
  s.scenario_countdown.inherit = timer_inherit;
  return s;
}

ScenarioPauseChange ScenarioServices::pause_scenario(std::uint32_t seconds) {
  // Zero seconds means an untimed pause, which nests on every call. Timed pauses share a single
  // level, so one call of resume_scenario_timed undoes them however often they were renewed.
  if (seconds != 0) {
    // A second timed pause only renews the application's timer.
    if (scenario_pause.timed) return {PauseBegun{false, false, seconds}};
    scenario_pause.timed = true;
  }
  return nest_pause(*this, seconds);
}

// Takes off one level, and only the last one ends the pause. After two untimed pauses the first
// resume reports no change and the second reports PauseResumed. With no pause open the call does
// nothing, so the depth cannot wrap below zero.
ScenarioPauseChange ScenarioServices::resume_scenario() {
  if (scenario_pause.depth == 0) return {};
  scenario_pause.depth -= 1;
  if (scenario_pause.depth > 0) return {};
  // Input was locked before the pause began, so the lock stays and the empty result tells
  // append_effects not to report a release.
  if (scenario_pause.prior_input_locked) return {PauseResumed{}};
  const bool previous = input_locked;
  input_locked = false;
  return {PauseResumed{previous}};
}

ScenarioPauseChange ScenarioServices::resume_scenario_timed() {
  // Without an open timed pause this does nothing, so a late timer cannot take off a level that an
  // untimed pause added.
  if (!scenario_pause.timed) return {};
  scenario_pause.timed = false;
  return resume_scenario();
}

void ScenarioServices::start_chrono_screen_effect(std::int32_t frames, ScenarioServiceEffects& effects) {
  if (frames < 1) return;
  const bool previous = input_locked;
  // Saves the current lock with the new state, before the next statement takes it, so the end of
  // the effect knows whether to release it.
  chrono_screen = ChronoScreenState{1, frames, frames, input_locked};
  input_locked = true;
  // Kind 0 is reported only here; step_chrono_screen starts with the first fade value on the next
  // call.
  effects.emplace_back(ChronoScreenStepEffect{{0, 0, 0}});
  effects.emplace_back(InputLockEffect{true, previous});
}

ScenarioServiceEffects ScenarioServices::process_chrono_screen_effect() {
  // Read before anything changes, so the final lock effect can report the value that held when the
  // call began.
  const bool lock_at_entry = input_locked;
  const std::vector<ChronoStepEvent> events = step_chrono_screen(chrono_screen);
  ScenarioServiceEffects effects;
  if (events.empty()) return effects;
  const bool keep_lock = chrono_screen.prior_input_locked;
  const bool ends = std::ranges::any_of(events, [](const ChronoStepEvent& e) { return e.kind == 5; });
  // The lock is given up before the loop, so resume_scenario below already sees it released. A
  // lock that was held when the effect started is kept.
  if (ends && !keep_lock) input_locked = false;
  for (const ChronoStepEvent& e : events) {
    // With no other pause open, this one finds input already locked by the chrono effect and
    // records that. The matching resume therefore leaves the lock alone, and the release is
    // reported once, by the line at the end of the loop.
    if (e.kind == 3) nest_pause(*this, 0).append_effects(effects);
    if (e.kind == 5) resume_scenario().append_effects(effects);
    // The pause or resume effects go in ahead of the step that caused them, and the lock release
    // follows it.
    effects.emplace_back(ChronoScreenStepEffect{e});
    if (e.kind == 5 && !keep_lock) effects.emplace_back(InputLockEffect{false, lock_at_entry});
  }
  return effects;
}

std::optional<ScenarioTimerView> ScenarioServices::scenario_timer_view(std::int32_t now) const {
  const timer::CdTimer& t = scenario_countdown.timer;
  // A stopped countdown has no view, even though it may still hold time to continue with.
  if (t.start_frame == timer::CdTimer::kStopped) return std::nullopt;
  return ScenarioTimerView{t.time_left(now), scenario_countdown.caption};
}

// Set, add and subtract restart the timer from the current frame, whereas start and stop keep the
// time that is left.
void ScenarioServices::change_scenario_timer(std::uint32_t kind, std::int32_t amount, std::int32_t now) {
  timer::CdTimer& t = scenario_countdown.timer;
  const bool stopped = t.start_frame == timer::CdTimer::kStopped;
  const std::int32_t left = t.time_left(now);
  switch (kind) {
    case 0:
      // Starting a countdown that already runs changes nothing; resetting its start frame would
      // hand back time already used.
      if (stopped) t.start_frame = now;
      return;
    case 1:
      // Stores the time left in the stopped timer, so a later start goes on from there: stopped
      // with 300 frames left, it resumes with 300.
      if (!stopped) t = timer::CdTimer{timer::CdTimer::kStopped, left};
      return;
    case 2:
      t = timer::CdTimer::started(now, seconds_to_frames(amount));
      // A newly set countdown drops the old caption, so a caption meant for it has to be set
      // afterwards. Add and subtract keep the caption.
      scenario_countdown.caption.clear();
      return;
    case 3:
      // With 100 frames left, adding 10 seconds gives 100 + 150 = 250 frames from now.
      t = timer::CdTimer::started(now, util::wrapping::add(left, seconds_to_frames(amount)));
      return;
    default: {
      const std::int32_t rest = util::wrapping::sub(left, seconds_to_frames(amount));
      // Taking off more than is left ends at zero: 100 frames less 10 seconds would be -50, so the
      // timer gets 0.
      t = timer::CdTimer::started(now, rest > 0 ? rest : 0);
      return;
    }
  }
}

util::Result<std::string> pause_to_json(const ScenarioPause& pause) { return write_json(pause, "scenario pause"); }
util::Result<ScenarioPause> pause_from_json(std::string_view text) {
  return read_json<ScenarioPause>(text, "scenario pause");
}
util::Result<std::vector<std::uint8_t>> pause_to_bytes(const ScenarioPause& pause) {
  return write_bytes(pause, "scenario pause");
}
util::Result<ScenarioPause> pause_from_bytes(std::span<const std::uint8_t> bytes) {
  return read_bytes<ScenarioPause>(bytes, "scenario pause");
}
util::Result<std::string> countdown_to_json(const ScenarioCountdown& countdown) {
  return write_json(countdown, "scenario countdown");
}
util::Result<ScenarioCountdown> countdown_from_json(std::string_view text) {
  return read_json<ScenarioCountdown>(text, "scenario countdown");
}
util::Result<std::vector<std::uint8_t>> countdown_to_bytes(const ScenarioCountdown& countdown) {
  return write_bytes(countdown, "scenario countdown");
}
util::Result<ScenarioCountdown> countdown_from_bytes(std::span<const std::uint8_t> bytes) {
  return read_bytes<ScenarioCountdown>(bytes, "scenario countdown");
}

}  // namespace sim::session
