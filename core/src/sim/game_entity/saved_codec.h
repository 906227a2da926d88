#pragma once

// The codec of the entity's saved records, compiled once per record family
// and codec family (saved_codec_*.cpp), so that no one translation unit
// compiles the whole record tree for every codec. Included wherever the
// entity record, its saved form or one of its three large parts is saved or
// read.

#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/wire.h"
#include "util/save_codec/instances.h"

// The large parts, in every family but the JSON reader (nothing reads them
// from JSON).
#define TILMARK_GAME_ENTITY_SAVED_PARTS(each) \
  each(sim::game_entity::Seldom);             \
  each(sim::game_entity::BuildingPart);       \
  each(sim::game_entity::OnyxPart)

#define TILMARK_GAME_ENTITY_SAVED_PART_EXTERN(T)               \
  TILMARK_SAVE_CODEC_WRITE_FUNCTIONS(extern template, T);      \
  TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, T);       \
  TILMARK_SAVE_CODEC_JSON_WRITE_FUNCTIONS(extern template, T); \
  TILMARK_SAVE_CODEC_LAYOUT_FUNCTIONS(extern template, T)

TILMARK_GAME_ENTITY_SAVED_PARTS(TILMARK_GAME_ENTITY_SAVED_PART_EXTERN);

// The record forms, each in the families it is used in: the writer's view is
// written and written as JSON, the reader's record read and described, the
// entity itself given as JSON.
TILMARK_SAVE_CODEC_WRITE_FUNCTIONS(extern template, sim::game_entity::wire::GameEntityWireRef);
TILMARK_SAVE_CODEC_JSON_WRITE_FUNCTIONS(extern template, sim::game_entity::wire::GameEntityWireRef);
TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, sim::game_entity::wire::GameEntityWire);
TILMARK_SAVE_CODEC_LAYOUT_FUNCTIONS(extern template, sim::game_entity::wire::GameEntityWire);
TILMARK_SAVE_CODEC_JSON_WRITE_FUNCTIONS(extern template, sim::game_entity::GameEntity);
