// The byte readers of the world's saved terrain objects, waves and path
// batch, compiled once.

#include "sim/snapshot/simulation_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_READ(sim::terrain_object::TerrainObjectStore);
TILMARK_SAVE_CODEC_READ(sim::wave::WaveStore);
TILMARK_SAVE_CODEC_READ(sim::movement::path_batch::PathBatch);
