/*
 * Holds the saved state of cloaking, granted stealth and disguises, plus a query value that has no
 * save walk. The records keep timers and flags only; the transitions between states are driven by
 * their users. Defaults describe an object that is neither cloaked nor disguised.
 */
#pragma once

// Cloaking, granted stealth and disguises.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/timer.h"
#include "sim/intern/intern.h"

namespace sim::cloak_disguise {

struct CloakStepTimer {
  timer::CdTimer timer;
  std::int32_t speed = 0;
  friend bool operator==(const CloakStepTimer&, const CloakStepTimer&) = default;

  static constexpr std::string_view kSavedName = "CloakStepTimer";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("speed", speed);
  }
};

struct CloakRuntime {
  // 1 and 2 hide the object; uncloaking starts in 3.
  std::int32_t state = 0;
  std::uint32_t depth = 0;
  // Signed, while depth is unsigned: adding −1 to a depth of 0 wraps to 4294967295, so the bound
  // must be tested before the step is applied.
  std::int32_t step_delta = 0;
  CloakStepTimer step_timer;
  timer::CdTimer recloak_delay;
  // A building's fade stage, 0 (visible) to 15 (faded out).
  std::uint8_t building_stage = 0;
  friend bool operator==(const CloakRuntime&, const CloakRuntime&) = default;

  static constexpr std::string_view kSavedName = "CloakRuntime";
  template <class V>
  void fields(V& v) {
    v.field("state", state);
    v.field("depth", depth);
    v.field("step_delta", step_delta);
    v.field("step_timer", step_timer);
    v.field("recloak_delay", recloak_delay);
    v.field("building_stage", building_stage);
  }
};

struct StealthAbility {
  bool granted = false;
  friend bool operator==(const StealthAbility&, const StealthAbility&) = default;

  static constexpr std::string_view kSavedName = "StealthAbility";
  template <class V>
  void fields(V& v) {
    v.field("granted", granted);
  }
};

struct DisguiseRuntime {
  bool disguised = false;
  std::uint32_t disguise_creation_frame = 0;
  std::optional<intern::InternedId> disguise_type;
  std::optional<intern::InternedId> disguised_as_house;
  timer::CdTimer reveal_timer;
  timer::CdTimer blink_timer;

  // Reads the flag alone. Clearing disguise_type or disguised_as_house does not end a disguise,
  // and filling them does not start one.
  bool is_disguised() const { return disguised; }
  friend bool operator==(const DisguiseRuntime&, const DisguiseRuntime&) = default;

  static constexpr std::string_view kSavedName = "DisguiseRuntime";
  template <class V>
  void fields(V& v) {
    v.field("disguised", disguised);
    v.field("disguise_creation_frame", disguise_creation_frame);
    v.field("disguise_type", disguise_type);
    v.field("disguised_as_house", disguised_as_house);
    v.field("reveal_timer", reveal_timer);
    v.field("blink_timer", blink_timer);
  }
};

// The seven flags of a visual-character question, q0 to q6.
struct VisualCharacterQuery {
  bool q0 = false;
  bool q1 = false;
  bool q2 = false;
  bool q3 = false;
  bool q4 = false;
  bool q5 = false;
  bool q6 = false;

  // Leaves q0 false and passes the other six through. The braces fill members by position, so
  // reordering q0 to q6 would silently change both builders.
  static constexpr VisualCharacterQuery screen(bool q1, bool q2, bool q3, bool q4, bool q5, bool q6) {
    return VisualCharacterQuery{false, q1, q2, q3, q4, q5, q6};
  }
  // Forces q0 and q1 on and q4 and q5 off, so the caller decides only three: sensor(false, true,
  // false) sets q0, q1 and q3.
  static constexpr VisualCharacterQuery sensor(bool q2, bool q3, bool q6) {
    return VisualCharacterQuery{true, true, q2, q3, false, false, q6};
  }
  friend bool operator==(const VisualCharacterQuery&, const VisualCharacterQuery&) = default;
};

}  // namespace sim::cloak_disguise
