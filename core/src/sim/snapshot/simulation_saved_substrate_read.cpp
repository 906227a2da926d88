// The byte reader of the world's saved object substrate, compiled once.

#include "sim/snapshot/simulation_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_READ(sim::snapshot::simulation_saved::SavedSubstrate);
