#pragma once

// The saved form of the registry state, its construction trace and the
// processed layers, compiled once (processed_layers_saved_*.cpp). Included
// wherever they are saved or read.

#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_type_saved.h"
#include "rules/native_processing/registry_state.h"
#include "util/save_codec/instances.h"

// The records compiled once, in processed_layers_saved_<family>.cpp.
#define TILMARK_PROCESSED_LAYERS_SAVED_RECORDS(each)                           \
  each(rules::native_processing::registry_state::NativeRulesRegistryState);    \
  each(rules::native_processing::registry_state::NativeTypeConstructionTrace); \
  each(rules::native_processing::processed_layers::ProcessedRulesLayers)

TILMARK_PROCESSED_LAYERS_SAVED_RECORDS(TILMARK_SAVE_CODEC_EXTERN);
