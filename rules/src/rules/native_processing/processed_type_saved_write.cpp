// The byte writer of processed types, compiled once.

#include "rules/native_processing/processed_type_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_PROCESSED_TYPE_SAVED_RECORDS(TILMARK_SAVE_CODEC_WRITE);
