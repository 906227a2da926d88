// The byte reader of the entity's saved form, compiled once.

#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_READ(sim::game_entity::wire::GameEntityWire);
