#pragma once

// A mover's readiness: the few facts of its locomotor that say whether it
// is moving at this frame, gathered into one record by kind. Nothing is
// written; safe on workers.

#include <array>
#include <cstdint>

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::ready_producer {

// The owner's current speed (the mover speed with its house and rule
// multipliers). Asked on workers at the same time: an implementation only
// reads.
class OwnerSpeedHost {
 public:
  virtual ~OwnerSpeedHost() = default;
  virtual std::int32_t owner_current_speed(const game_entity::GameEntity& entity) const = 0;
};

// Ready kinds.
inline constexpr std::uint8_t kReadyDrive = 0;
inline constexpr std::uint8_t kReadyShip = 1;
inline constexpr std::uint8_t kReadyHover = 2;
inline constexpr std::uint8_t kReadyWalk = 3;
inline constexpr std::uint8_t kReadyTeleport = 4;
inline constexpr std::uint8_t kReadyJumpjet = 5;
inline constexpr std::uint8_t kReadyTunnel = 6;
inline constexpr std::uint8_t kReadyMech = 7;
inline constexpr std::uint8_t kReadyNone = 255;

// Drive and Ship: flags (turning, moving, head set) and the owner's speed,
// asked only while moving with a head and not turning. Hover: flag
// (moving) and the hover speed's bits in `wide`. Walk: flags (moving, a
// head not at (0, 0, 0)) and 1.0 or 0.0 in `wide` by the speed fraction.
// Teleport: the moving byte less bit 1 in `speed`. Jumpjet: the phase in
// `speed`. Tunnel: the state in `speed`. Mech: flags (turning, moving with a
// head and a positive owner speed).
struct LocomotorReadyState {
  std::uint8_t kind = kReadyNone;
  std::array<bool, 3> flags{};
  std::int32_t speed = 0;
  std::uint64_t wide = 0;
  friend bool operator==(const LocomotorReadyState&, const LocomotorReadyState&) = default;
};

LocomotorReadyState ready_state_for(const game_entity::GameEntity& entity, const OwnerSpeedHost& speeds,
                                    std::int32_t frame);
bool is_moving_now(const game_entity::GameEntity& entity, const OwnerSpeedHost& speeds, std::int32_t frame);

}  // namespace sim::movement::ready_producer
