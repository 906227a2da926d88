/*
 * Builds the sound and EVA registries from the asset store. The Onyx switch is read once and then
 * drives both the `way` object and the two file selections, while the roots in force name the
 * files. The two reads are independent: when one fails, its error is logged and the other still
 * counts.
 */
#include "rules/audio_sources.h"

#include "rules/onyx_switch.h"
#include "rules/retail_sources/selection.h"
#include "rules/retail_sources/shipped_inis.h"
#include "util/log.h"

namespace rules::audio_sources {

namespace {

constexpr std::string_view kTarget = "rules::audio_sources";

}  // namespace

AudioDefinitions AudioDefinitions::select(const assets::asset_manager::AssetStore& store) {
  return select_admitting(store, nullptr);
}

AudioDefinitions AudioDefinitions::select_admitting(const assets::asset_manager::AssetStore& store,
                                                    const assets::audio_bag::AudioIndex* index) {
  const bool onyx = store.onyx_applies();
  // Lives until the function returns, so the roots lookup and both INI reads happen while it
  // exists; keep it ahead of them.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(onyx));
  const util::ini_roots::IniRoots roots = retail_sources::gameplay_roots_in_force(store);
  AudioDefinitions definitions;
  if (auto sound = retail_sources::select_game_ini(store, roots.sound, onyx)) {
    definitions.sounds = std::make_shared<const sound_ini::SoundRegistry>(
        sound_ini::SoundRegistry::from_ini_admitting(sound->ini, index));
    definitions.sound_source = std::move(sound->source);
  } else {
    // Nothing is assigned here, so the empty registry from the member initialiser and the unset
    // source remain.
    util::log::warn(kTarget, "Audio definitions: {}", sound.error().message());
  }
  if (auto eva = retail_sources::select_game_ini(store, roots.eva, onyx)) {
    definitions.eva = std::make_shared<const sound_ini::EvaRegistry>(sound_ini::EvaRegistry::from_ini(eva->ini));
    definitions.eva_source = std::move(eva->source);
  } else {
    util::log::warn(kTarget, "Audio definitions: {}", eva.error().message());
  }
  return definitions;
}

}  // namespace rules::audio_sources
