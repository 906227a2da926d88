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

// The registry's extension records, compiled once in
// processed_layers_saved_parts_<family>.cpp.
#define TILMARK_PROCESSED_LAYERS_SAVED_PARTS(each)       \
  each(rules::onyx_armor::ArmorCatalog);                 \
  each(rules::onyx_mouse_cursor::MouseCursors);          \
  each(rules::onyx_prerequisites::GenericPrerequisites); \
  each(rules::native_processing::onyx_rules_ext::OnyxGlobalControls)

TILMARK_PROCESSED_LAYERS_SAVED_PARTS(TILMARK_SAVE_CODEC_EXTERN);
