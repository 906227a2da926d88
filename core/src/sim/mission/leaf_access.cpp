/*
 * Reads and writes mission leaves and settles what happens when the leaf is of another kind. The
 * foot latch readers answer 0 for a building and the typed getters give null, while the writers
 * fail an invariant, so the category must be settled before writing. An infantry action out of
 * range is instead returned as an error and changes nothing.
 */
#include "sim/mission/leaf_access.h"

#include <fmt/format.h>

#include "util/panic.h"

namespace sim::mission::leaf {
namespace {

template <class F>
auto on_foot(MissionLeafState& leaf, std::string_view sentence, F f) {
  if (std::holds_alternative<BuildingMissionLeaf>(leaf)) util::invariant_failed(sentence);
  std::visit(
      [&](auto& foot) {
        // A building was refused above, but the test must stay: the visitor is compiled for every
        // alternative, and the building leaf lacks the foot latches.
        if constexpr (!std::is_same_v<std::decay_t<decltype(foot)>, BuildingMissionLeaf>) f(foot);
      },
      leaf);
}

}  // namespace

std::string InvalidInfantryDoing::debug() const { return fmt::format("InvalidInfantryDoing({})", value); }

const UnitMissionLeaf* as_unit(const MissionLeafState& leaf) { return std::get_if<UnitMissionLeaf>(&leaf); }

const InfantryMissionLeaf* as_infantry(const MissionLeafState& leaf) { return std::get_if<InfantryMissionLeaf>(&leaf); }

std::uint8_t foot_idle_entry_latch(const MissionLeafState& leaf) {
  return std::visit(
      [](const auto& l) -> std::uint8_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(l)>, BuildingMissionLeaf>) {
          return 0;
        } else {
          return l.idle_entry_latch;
        }
      },
      leaf);
}

std::uint8_t foot_firing_sequence_latch(const MissionLeafState& leaf) {
  return std::visit(
      [](const auto& l) -> std::uint8_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(l)>, BuildingMissionLeaf>) {
          return 0;
        } else {
          return l.firing_sequence_latch;
        }
      },
      leaf);
}

void set_foot_idle_entry_latch(MissionLeafState& leaf, std::uint8_t value) {
  on_foot(leaf, "Foot idle writer used for a Building", [&](auto& foot) { foot.idle_entry_latch = value; });
}

void set_foot_firing_sequence(MissionLeafState& leaf, std::uint8_t value) {
  on_foot(leaf, "Foot firing writer used for a Building", [&](auto& foot) { foot.firing_sequence_latch = value; });
}

std::expected<void, InvalidInfantryDoing> set_infantry_doing_verified(MissionLeafState& leaf, std::int32_t doing) {
  auto* infantry = std::get_if<InfantryMissionLeaf>(&leaf);
  if (infantry == nullptr) util::invariant_failed("Infantry Mission leaf writer used for another category");
  // Both ends are allowed: -1 and 42 are stored, while -2 and 43 are refused and the old action
  // stays.
  if (doing < -1 || doing > 42) return std::unexpected(InvalidInfantryDoing{doing});
  infantry->doing = doing;
  return {};
}

std::int32_t advance_building_repair_progress(MissionLeafState& leaf, std::int32_t frame) {
  auto* building = std::get_if<BuildingMissionLeaf>(&leaf);
  if (building == nullptr) util::invariant_failed("Building Mission leaf writer used for another category");
  stage::StageClass& stage = building->repair_progress;
  // Raised before the timer test and kept in the leaf, so the timer below is not started with a
  // rate of zero.
  if (stage.rate_ == 0) stage.rate_ = 1;
  // While time is left the value stands still, and `changed` is cleared so that it marks only the
  // call that made a step.
  if (stage.timer.time_left(frame) != 0) {
    stage.changed = 0;
    return stage.value_;
  }
  stage.changed = 1;
  // Added as unsigned so that overflow wraps instead of being undefined: 2147483647 plus 1 gives
  // -2147483648.
  stage.value_ =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(stage.value_) + static_cast<std::uint32_t>(stage.increment));
  stage.timer = timer::CdTimer::started(frame, stage.rate_);
  return stage.value_;
}

}  // namespace sim::mission::leaf
