#pragma once

// Stunning makes an object inert at once, before it leaves the world or
// loses control: it drops its target and destination, its locomotor stops,
// its radio contacts are told goodbye, its spawns are killed and every
// reference to it expires. A stun takes no time: all of it happens in the
// call, in order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim::roles {
struct FrameRoles;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}
namespace sim::world::movement_wiring {
class MovementNeighbours;
}

namespace sim::world::lifecycle {

struct UninitContext;
class RevealIdle;

// The radio message a stunned object sends each contact.
inline constexpr std::uint8_t kStunRadioMessage = 3;
// The lifecycle output of an object that was selected.
inline constexpr std::uint8_t kEntityDetachedOutput = 26;

// What a stun asks of the owners of missions, movement, radio and spawns.
// Each call applies the follow-ups it leaves pending.
class StunHost {
 public:
  virtual ~StunHost() = default;
  // track_path::assign_null_destination.
  virtual void assign_null_destination(Simulation& world, std::uint64_t id) = 0;
  // The driver stop (an infantry's walk driver, every other locomotor's
  // stop); the error text of a failed stop.
  virtual std::optional<std::string> stop_driver(Simulation& world, std::uint64_t id) = 0;
  // Gives the object no target: through the mission preflight for a
  // walking infantry (`walking`), through the represented target
  // assignment otherwise.
  virtual void clear_target(Simulation& world, std::uint64_t id, bool walking) = 0;
  // Clears the target held for the object by its spawn manager.
  virtual void clear_spawn_manager_target(Simulation& world, std::uint64_t id) = 0;
  // The radio contacts in slot order (none for an empty slot).
  virtual std::vector<std::optional<std::uint64_t>> radio_slots(const Simulation& world, std::uint64_t id) const = 0;
  virtual void transmit(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint8_t message) = 0;
  // Kills the spawn manager's spawns and clears all its targets.
  virtual void kill_spawns(Simulation& world, std::uint64_t id) = 0;
  // A lifecycle output of the frame.
  virtual void lifecycle_output(Simulation& world, std::uint8_t kind, std::uint64_t value) = 0;
};

// The world's stun host for one call: the destination and the target
// through the missions role, the driver stop through the movement (an
// infantry's walk driver, every other locomotor's stop), radio through the
// movement's radio, spawns through the missions role and the lifecycle
// output through the lifecycle role; each applies the follow-ups it leaves.
// The spawn manager holds no targets yet: clearing them does nothing.
class WorldStun final : public StunHost {
 public:
  WorldStun(frame_inputs::FrameInputs& inputs, const roles::FrameRoles& roles,
            movement_wiring::MovementNeighbours& movement)
      : inputs_(inputs), roles_(roles), movement_(movement) {}

  void assign_null_destination(Simulation& world, std::uint64_t id) override;
  std::optional<std::string> stop_driver(Simulation& world, std::uint64_t id) override;
  void clear_target(Simulation& world, std::uint64_t id, bool walking) override;
  void clear_spawn_manager_target(Simulation& world, std::uint64_t id) override;
  std::vector<std::optional<std::uint64_t>> radio_slots(const Simulation& world, std::uint64_t id) const override;
  void transmit(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint8_t message) override;
  void kill_spawns(Simulation& world, std::uint64_t id) override;
  void lifecycle_output(Simulation& world, std::uint8_t kind, std::uint64_t value) override;

 private:
  void follow_ups(Simulation& world);

  frame_inputs::FrameInputs& inputs_;
  const roles::FrameRoles& roles_;
  movement_wiring::MovementNeighbours& movement_;
};

// Stuns the object with the world's host, in a fresh context over the
// frame's rules and effects (mode 1), its cell marks through the movement,
// its team through the team scripts and the idle entry of an object the
// stun lets out (none: it keeps its missions).
void stun_in_frame(Simulation& world, frame_inputs::FrameInputs& inputs, const roles::FrameRoles& roles,
                   movement_wiring::MovementNeighbours& movement, std::uint64_t id, RevealIdle* idle = nullptr);

// A building gets the techno stun, every other category the foot stun; an
// id not stored is left alone.
void stun(Simulation& world, std::uint64_t id, UninitContext& context, StunHost& host);
void foot_stun(Simulation& world, std::uint64_t id, UninitContext& context, StunHost& host);
void techno_stun(Simulation& world, std::uint64_t id, UninitContext& context, StunHost& host);

}  // namespace sim::world::lifecycle
