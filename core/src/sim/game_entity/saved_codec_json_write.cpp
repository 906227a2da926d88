// The JSON writers of the entity, of its saved form and of its large parts,
// compiled once.

#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/save_codec.h"

TILMARK_GAME_ENTITY_SAVED_PARTS(TILMARK_SAVE_CODEC_JSON_WRITE);
TILMARK_SAVE_CODEC_JSON_WRITE(sim::game_entity::wire::GameEntityWireRef);
TILMARK_SAVE_CODEC_JSON_WRITE(sim::game_entity::GameEntity);
