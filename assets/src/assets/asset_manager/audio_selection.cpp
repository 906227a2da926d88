// The choice of the sound index and bag sources when the startup archives
// are mounted, and the re-reading of a chosen source.

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"

namespace assets::asset_manager {

// Records where each side was found, not its bytes; selected_audio_ref fetches those later. With
// Onyx the list holds 101 names in the order audio, onyx, audio01 to audio99, and a name with a
// missing side still keeps its place.
void AssetStore::select_audio_pair() {
  std::vector<std::string> candidates = {"audio"};
  if (onyx_applies()) {
    candidates.push_back("onyx");
    for (int i = 1; i <= 99; ++i) candidates.push_back(fmt::format("audio{:02}", i));
  }
  const auto select = [&](const std::string& name) -> std::optional<SelectedAudioRef> {
    const auto file = resolve_file(name);
    if (!file) return std::nullopt;
    const AssetResolutionRef& entry = file->entry();
    const bool loose = std::holds_alternative<ResolvedAssetFile::Loose>(file->value);
    // A set loose_name is what later sends selected_audio_ref to the loose files instead of the
    // archives.
    return SelectedAudioRef{std::string(entry.source), loose ? std::optional(name) : std::nullopt, entry.id};
  };
  std::vector<SelectedAudioPair> pairs;
  pairs.reserve(candidates.size());
  for (const std::string& base : candidates) pairs.push_back({select(base + ".idx"), select(base + ".bag")});
  audio_pairs_ = std::move(pairs);
}

// The returned source is a view into ref, so ref must outlive the result.
std::optional<SelectedAudioBytes> AssetStore::selected_audio_ref(const SelectedAudioRef& ref) const {
  if (!ref.loose_name) {
    const auto same = [&](const NamedArchive& archive) { return archive.name == ref.source; };
    const NamedArchive* holder = nullptr;
    // The unregistered archives are tried as well, so a source stays readable after its archive
    // leaves the search order.
    if (auto it = std::find_if(archives_.begin(), archives_.end(), same); it != archives_.end()) {
      holder = &*it;
    } else if (auto un = std::find_if(unregistered_archives_.begin(), unregistered_archives_.end(), same);
               un != unregistered_archives_.end()) {
      holder = &*un;
    }
    if (holder == nullptr) return std::nullopt;
    const auto bytes = holder->archive.get_by_id(ref.id);
    if (!bytes) return std::nullopt;
    return SelectedAudioBytes{*bytes, ref.source, ref.id};
  }
  // installed_loose_asset ignores pins, so a name pinned since the selection has to be turned away
  // here.
  if (pinned(mix_hash::mix_id(*ref.loose_name))) return std::nullopt;
  const LooseAsset* loose = installed_loose_asset(*ref.loose_name);
  if (loose == nullptr) return std::nullopt;
  const auto bytes = loose->bytes();
  if (!bytes) return std::nullopt;
  return SelectedAudioBytes{*bytes, ref.source, ref.id};
}

}  // namespace assets::asset_manager
