/*
 * Turns rate codes into frame counts for a game speed, steps a building's body animation and
 * predicts how long a placement takes. The step reports on the stage value just reached, then
 * rewinds a finished run with a freshly normalized rate.
 */
#include "sim/subsystem_records/building_construction.h"

#include <limits>

namespace sim::building_construction {
namespace {

// Rows are rate codes 1 to 4, columns game speeds 0 to 7.
constexpr std::array<std::array<std::int32_t, 8>, 4> kShortRates = {{
    {2, 2, 1, 1, 1, 1, 1, 1},
    {3, 3, 3, 2, 2, 2, 1, 1},
    {5, 4, 4, 3, 3, 2, 2, 1},
    {7, 6, 5, 4, 4, 4, 3, 2},
}};

}  // namespace

std::int32_t speed_normalize(std::int32_t rate, std::int32_t game_speed) {
  std::int32_t s = game_speed == 8 ? 1 : game_speed;
  if (s < 0 || s > 7) s = 7;
  if (rate == 0) return 0;
  if (rate >= 1 && rate <= 4) return kShortRates[static_cast<std::size_t>(rate - 1)][static_cast<std::size_t>(s)];
  // Longer rates scale against speed 7, where they stay unchanged: rate 10 gives 80 / 8 = 10
  // frames there and 80 / 2 = 40 at speed 1.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(rate) * 8 / (s + 1));
}

std::int32_t BuildingBody::update(stage::StageClass& stage, std::int32_t now, std::int32_t cue, bool controlled,
                                  std::int32_t game_speed) const {
  if (!stage.advance(now)) {
    if (!controlled) return 0;
    // An animation that has no state or no rate counts as finished, so a caller waiting for 1 is
    // not held up.
    return state == -1 || stage.rate() == 0 ? 1 : 0;
  }
  if (!controlled) return 0;
  std::int32_t first = 0;
  std::int64_t end = 1;
  std::int32_t loop_rate = 0;
  if (state == 0) {
    first = construction_control[0];
    end = static_cast<std::int64_t>(first) + construction_control[1];
    loop_rate = construction_control[2];
  }
  const std::int32_t value = stage.value();
  // The last value wins over the cue: with control {0, 24, 2}, value 23 answers 1.
  const std::int32_t result = value == end - 1 ? 1 : (value == 23 ? cue : 0);
  if (value < end) return result;
  const std::int32_t r = speed_normalize(loop_rate, game_speed);
  stage.timer.duration = r;
  stage.value_ = first;
  stage.rate_ = r;
  return result;
}

std::optional<std::int32_t> player_placement_frames_to_complete(std::int32_t stage_count, std::int32_t rate) {
  if (rate == 0) return 3;
  if (stage_count < 2 || rate < 1) return std::nullopt;
  // Ten stages at rate 3 take 9 × 3 + 2 = 29 frames; 64 bits keep the product from overflowing
  // before the clamp.
  const std::int64_t frames = (static_cast<std::int64_t>(stage_count) - 1) * rate + 2;
  if (frames > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(frames);
}

}  // namespace sim::building_construction
