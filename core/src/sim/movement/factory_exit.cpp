/*
 * Turns a factory's lepton position into the centre of its exit cell by taking the type's custom
 * or standard outline, adding that outline's exit offset and scaling the cell back to leptons.
 */
#include "sim/movement/factory_exit.h"

#include <variant>

#include "rules/object_type.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::movement::factory_exit {

namespace {

std::span<const FoundationPoint> outline_of(const rules::foundation::Foundation& foundation,
                                            const StandardOutlineHost& standard) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) return standard.standard_outline(*stock);
  if (const auto* custom = std::get_if<rules::foundation::CustomFoundation>(&foundation)) return custom->outline;
  util::invariant_failed("invalid foundation rejected before projection");
}

// The centre of cell `cell` in leptons, wrapping.
std::int32_t centre(std::int32_t cell) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(cell) * 256u + 128u);
}

}  // namespace

DriveCoord factory_exit_track_coordinate(DriveCoord factory, const rules::object_type::ObjectType& type,
                                         const StandardOutlineHost& standard) {
  const auto outline = outline_of(type.projected.foundation, standard);
  // Checked before the entry is read, because indexing a span does not check its bounds.
  if (outline.size() <= kExitEntry) util::invariant_failed("every native foundation exit row retains30 pair slots");
  const FoundationPoint exit = outline[kExitEntry];
  // A factory at x 2688 is in cell 10; an exit offset of 3 then gives cell 12, whose centre is
  // 3200.
  const std::int32_t x = util::wrapping::sub(util::wrapping::add(factory.x / 256, exit.first), 1);
  const std::int32_t y = util::wrapping::add(factory.y / 256, exit.second);
  return {centre(x), centre(y), 0};
}

}  // namespace sim::movement::factory_exit
