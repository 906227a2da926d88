// The JSON writers of the entity and of its saved form, compiled once.

#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_JSON_WRITE(sim::game_entity::wire::GameEntityWireRef);
TILMARK_SAVE_CODEC_JSON_WRITE(sim::game_entity::GameEntity);
