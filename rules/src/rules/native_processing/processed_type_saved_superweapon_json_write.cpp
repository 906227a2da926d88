// The JSON writer of the processed type's super weapon records, compiled once.

#include "rules/native_processing/processed_type_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_PROCESSED_TYPE_SAVED_SUPERWEAPON_PARTS(TILMARK_SAVE_CODEC_JSON_WRITE);
