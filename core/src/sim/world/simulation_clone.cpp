#include "sim/world/simulation.h"

#include "sim/movement/path_batch.h"
#include "sim/world/map_stores.h"
#include "util/record_fields.h"

namespace sim::world {

// Every field of `fields`. Synced values (the interner's parts, the
// terrain's chunked cells and synced containers) are copied as new sources,
// so that a copy synced from this world takes everything once from the
// clone; the shared dummy cell is shared, not copied.
Simulation Simulation::clone() const {
  Simulation copy;
  util::record_fields::copy_fields(*this, copy);
  return copy;
}

}  // namespace sim::world
