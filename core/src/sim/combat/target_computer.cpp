/*
 * Converts navigation targets to attack targets and formats attack targets as text, the computer's
 * text being built around the target's.
 */
#include "sim/combat/target_computer.h"

#include <fmt/format.h>

#include "sim/components/components.h"

namespace sim::combat::target_computer {

TargetKind from_nav_target(const components::NavTargetRef& target) {
  if (const auto* object = std::get_if<components::NavObject>(&target.value)) {
    return attack_target::EntityTarget{object->id};
  }
  // Anything but an object must be a cell here, or std::get throws.
  const auto& cell = std::get<components::NavCell>(target.value);
  return attack_target::CellTarget{cell.rx, cell.ry};
}

std::string debug_text(const TargetKind& target) {
  if (const auto* entity = std::get_if<attack_target::EntityTarget>(&target)) {
    return fmt::format("Entity({})", entity->id);
  }
  const auto& cell = std::get<attack_target::CellTarget>(target);
  return fmt::format("Cell({}, {})", cell.x, cell.y);
}

std::string debug_text(const TarCom& computer) {
  if (!computer.target) return "TarCom { target: None }";
  // Doubled braces print as single ones, matching the literal used for an absent target.
  return fmt::format("TarCom {{ target: Some({}) }}", debug_text(*computer.target));
}

}  // namespace sim::combat::target_computer
