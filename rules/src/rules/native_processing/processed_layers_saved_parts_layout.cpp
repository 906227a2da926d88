// The layout description of the registry's extension records, compiled once.

#include "rules/native_processing/processed_layers_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_PROCESSED_LAYERS_SAVED_PARTS(TILMARK_SAVE_CODEC_LAYOUT);
