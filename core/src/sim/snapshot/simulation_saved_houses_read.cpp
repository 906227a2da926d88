// The byte readers of the world's saved houses and projectiles, compiled
// once.

#include "sim/snapshot/simulation_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_READ(sim::house::Houses);
TILMARK_SAVE_CODEC_READ(sim::projectile::ProjectileStore);
