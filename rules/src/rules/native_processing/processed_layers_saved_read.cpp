// The byte reader of the registry state, its trace and the processed layers,
// compiled once.

#include "rules/native_processing/processed_layers_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_PROCESSED_LAYERS_SAVED_RECORDS(TILMARK_SAVE_CODEC_READ);
