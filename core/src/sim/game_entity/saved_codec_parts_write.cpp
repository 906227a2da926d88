// The byte writers of the entity's large parts, compiled once.

#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/save_codec.h"

TILMARK_GAME_ENTITY_SAVED_PARTS(TILMARK_SAVE_CODEC_WRITE);
