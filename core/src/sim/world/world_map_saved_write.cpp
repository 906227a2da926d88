// The byte writer of the live map's saved form, compiled once.

#include "sim/world/world_map.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_WRITE(sim::world::world_map::WorldMap);
