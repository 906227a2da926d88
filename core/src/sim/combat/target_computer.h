#pragma once

// The target computer's vocabulary beside the records of attack_target.h:
// a navigation target as an attack target, and the debug texts.

#include <string>

#include "sim/game_entity/combat/attack_target.h"

namespace sim::components {
struct NavTargetRef;
}

namespace sim::combat::target_computer {

using attack_target::TarCom;
using attack_target::TargetKind;

// An object becomes an entity target with its id, a cell the same cell.
TargetKind from_nav_target(const components::NavTargetRef& target);

// "Entity(5)", "Cell(3, 4)".
std::string debug_text(const TargetKind& target);
// "TarCom { target: Some(Cell(3, 4)) }", "TarCom { target: None }".
std::string debug_text(const TarCom& computer);

}  // namespace sim::combat::target_computer
