#pragma once

// What the object pass asks of the movement pass beyond its own wiring: the
// foot entry codes the movement batch reads ahead, and the batched foot
// approaches of the objects the batch refused. foot_entry_code only reads
// and may be asked on worker threads at the same time while plans are
// computed; it answers as the serial road would find it when the mover
// takes its step.

#include <cstdint>
#include <optional>
#include <span>

#include "sim/roles/forward.h"

namespace sim::roles {

class MovementBatch {
 public:
  virtual ~MovementBatch() = default;

  // The move code of the foot object entering the cell from the direction at
  // the height (0 enters, 2 waits); none when it cannot be answered without
  // writing.
  virtual std::optional<std::uint8_t> foot_entry_code(const Simulation& world, std::uint64_t id, std::int32_t x,
                                                      std::int32_t y, std::uint8_t direction,
                                                      std::int32_t height) const = 0;
  // Answers the batched foot approaches of the refused objects.
  virtual void answer_batched_approaches(Simulation& world, std::span<const std::uint64_t> refused) = 0;
  // The ground's surface height at the point.
  virtual std::int32_t ground_surface_z_at(const Simulation& world, std::int32_t x, std::int32_t y) const = 0;
};

}  // namespace sim::roles
