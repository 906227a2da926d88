/*
 * Runs a pointer gesture as a small state machine: a press becomes a band box once update_drag
 * sees enough movement, and end_drag reports the outcome and resets the state. The press point
 * stays the anchor throughout, and corners sorts it against the pointer, so a box can be dragged
 * in any direction.
 */
#include "sim/components/selection.h"

#include <cmath>

namespace sim::selection {

std::pair<Position, Position> corners(const Position& a, const Position& b) {
  return {{std::fmin(a.first, b.first), std::fmin(a.second, b.second)},
          {std::fmax(a.first, b.first), std::fmax(a.second, b.second)}};
}

void SelectionState::begin_drag(float x, float y) {
  phase_ = Pressed{{x, y}};
  current_ = Position{x, y};
}

bool SelectionState::update_drag(float x, float y) {
  bool started = false;
  if (const auto* pressed = std::get_if<Pressed>(&phase_)) {
    const float dx = x - pressed->start.first;
    const float dy = y - pressed->start.second;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // A NaN distance compares false and keeps the press.
    if (distance >= kBandBoxDistance) {
      // The start is copied into the new BandBox before the assignment replaces the Pressed value
      // that the pointer refers to.
      phase_ = BandBox{pressed->start};
      started = true;
    }
  } else if (!std::holds_alternative<BandBox>(phase_)) {
    return false;
  }
  current_ = Position{x, y};
  return started;
}

DragOutcome SelectionState::end_drag(float x, float y) {
  // The phase is copied first because the reset on the next line clears it.
  const DragPhase ended = phase_;
  *this = SelectionState{};
  if (const auto* band = std::get_if<BandBox>(&ended)) {
    const auto [low, high] = corners(band->start, {x, y});
    return Box{low.first, low.second, high.first, high.second};
  }
  // The release distance is not measured: a press at (0, 0) released at (50, 0) with no
  // update_drag between is a click.
  if (std::holds_alternative<Pressed>(ended)) return Click{{x, y}};
  return None{};
}

std::optional<std::pair<Position, Position>> SelectionState::drag_rect() const {
  const auto* band = std::get_if<BandBox>(&phase_);
  if (band == nullptr || !current_) return std::nullopt;
  return corners(band->start, *current_);
}

}  // namespace sim::selection
