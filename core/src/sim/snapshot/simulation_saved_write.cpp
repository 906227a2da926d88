// The byte writer of the world's saved record, compiled once.

#include "sim/snapshot/simulation_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_WRITE(sim::snapshot::simulation_saved::SimulationSaved);
