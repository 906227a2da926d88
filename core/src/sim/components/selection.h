#pragma once

// One press-drag-release gesture of the primary pointer on the battlefield
// view: a click, or a band box once the pointer has moved 5 units from the
// press. Input state only: it is neither simulated nor saved.

#include <optional>
#include <utility>
#include <variant>

namespace sim::selection {

// A pointer position in the input layer's coordinates.
using Position = std::pair<float, float>;

// The drag phases.
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Pressed {
  Position start;
  friend bool operator==(const Pressed&, const Pressed&) = default;
};
struct BandBox {
  Position start;
  friend bool operator==(const BandBox&, const BandBox&) = default;
};
using DragPhase = std::variant<Idle, Pressed, BandBox>;

// How a gesture ended.
struct None {
  friend bool operator==(const None&, const None&) = default;
};
// At the release position.
struct Click {
  Position at;
  friend bool operator==(const Click&, const Click&) = default;
};
// The smaller and larger coordinates of the press and the release.
struct Box {
  float min_x = 0;
  float min_y = 0;
  float max_x = 0;
  float max_y = 0;
  friend bool operator==(const Box&, const Box&) = default;
};
using DragOutcome = std::variant<None, Click, Box>;

// The distance from the press at which a gesture becomes a band box.
inline constexpr float kBandBoxDistance = 5.0f;

class SelectionState {
 public:
  // Starts a gesture, whatever the state was.
  void begin_drag(float x, float y);
  // Follows the pointer; true when this move turned the gesture into a band
  // box. Without a gesture nothing changes.
  bool update_drag(float x, float y);
  void cancel_drag() { *this = SelectionState{}; }
  bool is_band_box_active() const { return std::holds_alternative<BandBox>(phase_); }
  // Ends the gesture: none, a click at the release or the band box.
  DragOutcome end_drag(float x, float y);
  // The band box's smaller and larger corner while one is dragged.
  std::optional<std::pair<Position, Position>> drag_rect() const;

  const std::optional<Position>& current() const { return current_; }
  const DragPhase& phase() const { return phase_; }

  friend bool operator==(const SelectionState&, const SelectionState&) = default;

 private:
  std::optional<Position> current_;
  DragPhase phase_;
};

// The corners of two points; a NaN coordinate gives way to the other
// (minNum and maxNum).
std::pair<Position, Position> corners(const Position& a, const Position& b);

}  // namespace sim::selection
