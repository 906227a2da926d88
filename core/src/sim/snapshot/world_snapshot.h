#pragma once

// The saved game of the world record: the snapshot's byte writer, byte
// reader and layout over the world, each compiled once
// (world_snapshot_<family>.cpp). Included wherever the world is saved or
// read as a whole game.

#include "sim/snapshot/game_snapshot.h"
#include "sim/snapshot/simulation_saved.h"
#include "util/save_codec/instances.h"

namespace sim::world {
class Simulation;
}

TILMARK_SIMULATION_SAVED_EXTERN(sim::snapshot::game_snapshot::GameSnapshot<sim::world::Simulation>);
