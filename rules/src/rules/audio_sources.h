#pragma once

// The sound and EVA registries of a match, each read from the INI that the
// active INI roots name through the rules sources, with the identity of the
// file read. A missing file is logged and gives an empty registry.

#include <memory>
#include <optional>

#include "assets/asset_manager/asset_store.h"
#include "rules/retail_sources.h"
#include "rules/sound_ini.h"

namespace rules::audio_sources {

struct AudioDefinitions {
  std::optional<retail_sources::IniSourceIdentity> sound_source;
  std::optional<retail_sources::IniSourceIdentity> eva_source;
  std::shared_ptr<const sound_ini::SoundRegistry> sounds = std::make_shared<const sound_ini::SoundRegistry>();
  std::shared_ptr<const sound_ini::EvaRegistry> eva = std::make_shared<const sound_ini::EvaRegistry>();

  static AudioDefinitions select(const assets::asset_manager::AssetStore& store);
  // With an index, the sound registry admits only the samples it holds
  // (unless Onyx plays). Never fails.
  static AudioDefinitions select_admitting(const assets::asset_manager::AssetStore& store,
                                           const assets::audio_bag::AudioIndex* index);
};

}  // namespace rules::audio_sources
