// The locomotor state: its stash chain and its state-hash fold.

#include "sim/movement/locomotor.h"

#include "util/save_codec/forms.h"

namespace sim::movement::locomotor {

// The special members live here because the header declares the class while LocomotorState is
// still incomplete, and unique_ptr needs the complete type to copy or destroy it.
StashedLocomotor::StashedLocomotor() = default;
StashedLocomotor::StashedLocomotor(LocomotorState state) : state_(std::make_unique<LocomotorState>(std::move(state))) {}
StashedLocomotor::StashedLocomotor(const StashedLocomotor& other)
    : state_(other.state_ ? std::make_unique<LocomotorState>(*other.state_) : nullptr) {}
StashedLocomotor& StashedLocomotor::operator=(const StashedLocomotor& other) {
  // The copy is complete before the old state is released, so assigning from a stash deeper in
  // this same chain also works.
  if (this != &other) state_ = other.state_ ? std::make_unique<LocomotorState>(*other.state_) : nullptr;
  return *this;
}
StashedLocomotor::StashedLocomotor(StashedLocomotor&&) noexcept = default;
StashedLocomotor& StashedLocomotor::operator=(StashedLocomotor&&) noexcept = default;
StashedLocomotor::~StashedLocomotor() = default;

void StashedLocomotor::reset() { state_.reset(); }

bool operator==(const StashedLocomotor& a, const StashedLocomotor& b) {
  // Two empty stashes are equal and an empty one never equals a filled one; filled ones compare
  // recursively through their own piggybacks.
  if (!a.state_ || !b.state_) return !a.state_ && !b.state_;
  return *a.state_ == *b.state_;
}

const locomotion::tunnel_movement::TunnelRuntime* LocomotorState::tunnel_runtime() const {
  if (kind != LocomotorKind::Tunnel) return nullptr;
  return runtime_payload.get_if<locomotion::tunnel_movement::TunnelRuntime>();
}

void LocomotorState::fold_hash(util::state_hasher::StateHasher& h) const {
  for (const LocomotorState* layer_state = this; layer_state != nullptr;) {
    const LocomotorState& s = *layer_state;
    h.write_u8(static_cast<std::uint8_t>(s.kind));
    h.write_u8(s.powered);
    h.write_u8(static_cast<std::uint8_t>(s.layer));
    h.write_u8(s.balloon_hover);
    // A speed type without a variant index folds as 0, the same value as index 0.
    h.write_i64(static_cast<std::int64_t>(util::save_codec::enum_index(s.speed_type).value_or(0)));
    h.write_i8(static_cast<std::int8_t>(s.movement_zone));
    s.runtime_payload.fold_hash(h);
    layer_state = s.piggyback.get();
    // The marker keeps chains of different depth apart in the stream; changing the write order
    // changes the hashes.
    h.write_u8(layer_state != nullptr ? 1 : 0);
  }
}

}  // namespace sim::movement::locomotor
