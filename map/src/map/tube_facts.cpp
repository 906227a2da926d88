/*
 * Builds the tube whose entry and exit are the same cell, leaving its path empty.
 */
#include "map/tube_facts.h"

namespace map::tube_facts {

TubeFact TubeFact::automatic_recalc_shell(std::uint16_t x, std::uint16_t y, std::uint8_t direction) {
  TubeFact fact;
  fact.entry = {x, y};
  fact.exit = {x, y};
  fact.direction = direction;
  fact.source = TubeSource::AutomaticRecalcShell;
  return fact;
}

}  // namespace map::tube_facts
