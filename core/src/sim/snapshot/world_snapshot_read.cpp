// The byte reader of the world's saved game, compiled once.

#include "sim/snapshot/world_snapshot.h"
#include "sim/world/simulation.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_READ(sim::snapshot::game_snapshot::GameSnapshot<sim::world::Simulation>);
