/*
 * Turns a path search failure into text: a fixed kind gives its enumerator's name, Message gives
 * the stored text.
 */
#include "sim/pathfinding/zone_search.h"

namespace sim::pathfinding::zone_search {

std::string PathSearchFailure::message() const {
  switch (kind) {
    case Kind::EntryZonesDiffer:
      return "EntryZonesDiffer";
    case Kind::NoHierarchyZone:
      return "NoHierarchyZone";
    case Kind::Unreachable:
      return "Unreachable";
    case Kind::NoPath:
      return "NoPath";
    case Kind::Stopped:
      return "Stopped";
    case Kind::NoPathGrid:
      return "NoPathGrid";
    case Kind::NativeWalkFailed:
      return "NativeWalkFailed";
    case Kind::Message:
      return text;
  }
  // Reached only when kind holds a value outside the enumerators.
  return "NoPath";
}

}  // namespace sim::pathfinding::zone_search
