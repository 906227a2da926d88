/*
 * Answers a placement check's entry questions by passing an object's own facing and height, with
 * the cell asked about, to the object entry role. The aircraft answer is built on the foot answer,
 * and only the aircraft one turns a failure into a code.
 */
#include "sim/world/lifecycle/unlimbo_entry.h"

#include "sim/roles/object_entry.h"
#include "sim/world/frame_error.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

namespace {

// The object's facing and level as the entry check reads them.
std::pair<std::uint8_t, std::int32_t> pose_of(const Simulation& world, std::uint64_t id) {
  const auto* object = world.substrate.store.get(id);
  // An id the store lacks is still put to the role, as facing 0 on level 0.
  if (object == nullptr) return {0, 0};
  return {object->body_facing_dir(static_cast<std::int32_t>(world.session.binary_frame)), object->position.z};
}

}  // namespace

std::uint8_t ObjectEntryChecks::aircraft_can_enter_cell(const Simulation& world, std::uint64_t id, std::uint16_t x,
                                                        std::uint16_t y) const {
  const auto code = foot_can_enter(world, id, x, y);
  // The return type has no room for an error, so a failure becomes code 7 and its message is
  // dropped.
  return code ? *code : std::uint8_t{7};
}

util::Result<std::uint8_t> ObjectEntryChecks::foot_can_enter(const Simulation& world, std::uint64_t id, std::uint16_t x,
                                                             std::uint16_t y) const {
  const auto [facing, level] = pose_of(world, id);
  auto code = entry_->foot_can_enter(world, id, x, y, facing, level);
  if (!code) return util::fail("{}", code.error().message());
  return *code;
}

}  // namespace sim::world::lifecycle
