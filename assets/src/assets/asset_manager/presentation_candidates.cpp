// Every copy of a name within a scope, for interface art whose first copy
// may not decode.

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"

namespace assets::asset_manager {

// Picks the loose file that the scope allows. When a mod file replaced a game file, the Mod scope
// gets the mod's and any other scope gets the shadowed one, which may be null. The archives are
// left to next().
AssetCandidates AssetStore::presentation_asset_candidates(std::string_view name, std::size_t limit,
                                                          CandidateScope scope) const {
  const LooseAsset* loose = loose_asset(name);
  const bool from_mod = loose != nullptr && inside_mod_folder(loose->path());
  if (scope == CandidateScope::Mod) {
    if (!from_mod) loose = nullptr;
  } else if (from_mod) {
    loose = loose->shadowed();
  }
  return AssetCandidates(*this, loose, limit, mix_hash::mix_id(name), scope);
}

AssetCandidates AssetStore::base_asset_candidates(std::string_view name, std::size_t limit) const {
  return presentation_asset_candidates(name, limit, CandidateScope::Base);
}

std::optional<AssetCandidates::Candidate> AssetCandidates::next() {
  // The exchange clears the pointer, so the loose file is tried once; an unreadable or oversized
  // one is passed over and the archives follow.
  if (const LooseAsset* loose = std::exchange(loose_, nullptr)) {
    auto bytes = loose->bytes_bounded(limit_);
    if (bytes && *bytes) return Candidate{**bytes, loose->source()};
  }
  const auto& archives = store_->archives();
  while (cursor_ < archives.size()) {
    // The cursor moves before the tests, so each call resumes after the last archive seen, whether
    // it was skipped or returned.
    const NamedArchive& archive = archives[cursor_++];
    const bool inside = store_->archive_inside_mod_folder(archive.archive);
    if (inside != (scope_ == CandidateScope::Mod)) continue;
    const auto bytes = archive.archive.get_by_id(id_);
    if (!bytes || bytes->size() > limit_) continue;
    return Candidate{*bytes, archive.name};
  }
  return std::nullopt;
}

}  // namespace assets::asset_manager
