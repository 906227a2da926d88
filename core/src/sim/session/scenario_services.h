#pragma once

// The scripted scenario services of a running match: the input lock, the
// chrono screen, nested pauses, the mission countdown and the growth timers,
// with the effects they report to the application and their saved and JSON
// forms.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/components/timer.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::session {

struct ScenarioPause {
  static constexpr std::string_view kSavedName = "ScenarioPause";
  std::uint32_t depth = 0;
  bool timed = false;
  bool prior_input_locked = false;

  template <class V>
  void fields(V& v) {
    v.field("depth", depth);
    v.field("timed", timed);
    v.field("prior_input_locked", prior_input_locked);
  }
  friend bool operator==(const ScenarioPause&, const ScenarioPause&) = default;
};

struct ScenarioCountdown {
  static constexpr std::string_view kSavedName = "ScenarioCountdown";
  timer::CdTimer timer{timer::CdTimer::kStopped, 0};
  // A string-table key; empty when none.
  std::string caption;
  // A campaign mission takes over the time left of the previous one.
  bool inherit = false;

  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("caption", caption);
    v.field("inherit", inherit, util::save_codec::kJsonDefault);
  }
  friend bool operator==(const ScenarioCountdown&, const ScenarioCountdown&) = default;
};

// The full-screen chrono effect: phase 0 idle, 1 fading in, 2 holding, 3
// fading out.
struct ChronoScreenState {
  static constexpr std::string_view kSavedName = "ChronoScreenState";
  static constexpr std::int32_t kHoldFrames = 45;
  std::uint8_t phase = 0;
  std::int32_t remaining = 0;
  std::int32_t duration = 0;
  bool prior_input_locked = false;

  bool active() const { return phase != 0; }

  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("remaining", remaining);
    v.field("duration", duration);
    v.field("prior_input_locked", prior_input_locked);
  }
  friend bool operator==(const ChronoScreenState&, const ChronoScreenState&) = default;
};

// One step event of the chrono screen: 0 start, 1 fade progress, 2 hold, 3
// pause, 4 hold ended, 5 end.
struct ChronoStepEvent {
  std::int32_t kind = 0;
  std::int32_t value = 0;
  std::int32_t total = 0;
  friend bool operator==(const ChronoStepEvent&, const ChronoStepEvent&) = default;
};

// Advances the chrono screen one step and yields its events in order.
std::vector<ChronoStepEvent> step_chrono_screen(ChronoScreenState& chrono);

// The effects these services report to the application.
struct InputLockEffect {
  bool locked = false;
  bool previous = false;
  friend bool operator==(const InputLockEffect&, const InputLockEffect&) = default;
};
struct ChronoScreenStepEffect {
  ChronoStepEvent step;
  friend bool operator==(const ChronoScreenStepEffect&, const ChronoScreenStepEffect&) = default;
};
struct ScenarioPausedEffect {
  bool began = false;
  std::uint32_t seconds = 0;
  friend bool operator==(const ScenarioPausedEffect&, const ScenarioPausedEffect&) = default;
};
struct ScenarioResumedEffect {
  friend bool operator==(const ScenarioResumedEffect&, const ScenarioResumedEffect&) = default;
};
using ScenarioServiceEffect =
    std::variant<InputLockEffect, ChronoScreenStepEffect, ScenarioPausedEffect, ScenarioResumedEffect>;
using ScenarioServiceEffects = std::vector<ScenarioServiceEffect>;

// The outcome of one pause or resume.
struct PauseUnchanged {
  friend bool operator==(const PauseUnchanged&, const PauseUnchanged&) = default;
};
struct PauseBegun {
  bool began = false;
  bool lock_taken = false;
  std::uint32_t seconds = 0;
  friend bool operator==(const PauseBegun&, const PauseBegun&) = default;
};
struct PauseResumed {
  // Set when the resume released the lock: the lock's value before.
  std::optional<bool> released_previous;
  friend bool operator==(const PauseResumed&, const PauseResumed&) = default;
};
struct ScenarioPauseChange {
  std::variant<PauseUnchanged, PauseBegun, PauseResumed> change;

  void append_effects(ScenarioServiceEffects& effects) const;
  friend bool operator==(const ScenarioPauseChange&, const ScenarioPauseChange&) = default;
};

enum class ScenarioTimerChange : std::uint8_t { Start = 0, Stop = 1, Set = 2, Add = 3, Subtract = 4 };

struct ScenarioTimerView {
  std::int32_t time_left = 0;
  std::string caption;
  friend bool operator==(const ScenarioTimerView&, const ScenarioTimerView&) = default;
};

// The session's service fields and their operations. "Now" is the session's
// binary frame, passed by the caller.
struct ScenarioServices {
  bool input_locked = false;
  ChronoScreenState chrono_screen{};
  ScenarioPause scenario_pause{};
  ScenarioCountdown scenario_countdown{};
  timer::CdTimer shroud_growth_timer{0, 0};
  timer::CdTimer fog_regrow_timer{0, 0};

  // A fresh session's services; `inherit` is the map's TimerInherit.
  static ScenarioServices fresh(bool timer_inherit);

  ScenarioPauseChange pause_scenario(std::uint32_t seconds);
  ScenarioPauseChange resume_scenario();
  ScenarioPauseChange resume_scenario_timed();
  bool scenario_paused() const { return scenario_pause.depth != 0; }
  bool scenario_pause_timed() const { return scenario_pause.timed; }

  void start_chrono_screen_effect(std::int32_t frames, ScenarioServiceEffects& effects);
  ScenarioServiceEffects process_chrono_screen_effect();
  bool chrono_screen_active() const { return chrono_screen.active(); }

  std::optional<ScenarioTimerView> scenario_timer_view(std::int32_t now) const;
  // Amounts are seconds (15 frames each); a kind above 4 acts as subtract.
  void change_scenario_timer(std::uint32_t kind, std::int32_t amount, std::int32_t now);
  void set_scenario_timer_caption(std::string_view caption) { scenario_countdown.caption = std::string(caption); }

  friend bool operator==(const ScenarioServices&, const ScenarioServices&) = default;
};

util::Result<std::string> pause_to_json(const ScenarioPause& pause);
util::Result<ScenarioPause> pause_from_json(std::string_view text);
util::Result<std::vector<std::uint8_t>> pause_to_bytes(const ScenarioPause& pause);
util::Result<ScenarioPause> pause_from_bytes(std::span<const std::uint8_t> bytes);
util::Result<std::string> countdown_to_json(const ScenarioCountdown& countdown);
util::Result<ScenarioCountdown> countdown_from_json(std::string_view text);
util::Result<std::vector<std::uint8_t>> countdown_to_bytes(const ScenarioCountdown& countdown);
util::Result<ScenarioCountdown> countdown_from_bytes(std::span<const std::uint8_t> bytes);

}  // namespace sim::session
