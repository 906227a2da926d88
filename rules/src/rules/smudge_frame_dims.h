#pragma once

// The frame dimensions of scorch and crater animations, measured from their
// files when the rules are installed, and the folds of the measured
// animation art into the rules hashes.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "rules/anim_binding.h"
#include "rules/art_data.h"
#include "util/state_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace rules::smudge_frame_dims {

// Measures every scorch, crater and big-crater section's middle frame into
// its `frame_dims`; gives (measured, not measured). Records the game-folder
// files whose size class differs from the retail copy in `anim_frame_dims`.
std::pair<std::uint32_t, std::uint32_t> populate_anim_frame_dims(art_data::ArtRegistry& registry,
                                                                 const assets::asset_manager::AssetStore& store,
                                                                 const anim_binding::AnimAssetContext& context);

// Every smudge section by name: its three flags and its frame dimensions.
void fold_smudge_anim_dims(const art_data::ArtRegistry& registry, util::state_hasher::StateHasher& hasher);
// Every scorch or crater section without big craters: whether it is large.
void fold_smudge_frame_classes(const art_data::ArtRegistry& registry, util::state_hasher::StateHasher& hasher);
// The play set with the given names: each one's loaded frame values.
void fold_anim_frame_bounds(const art_data::ArtRegistry& registry, std::span<const std::string> names,
                            util::state_hasher::StateHasher& hasher);
// The game-folder files behind the frame values of those animations, the
// frame heights of the further name, and the smudge measurements.
std::set<std::string, std::less<>> anim_folder_files(const art_data::ArtRegistry& registry,
                                                     std::span<const std::string> names,
                                                     std::optional<std::string_view> further);

}  // namespace rules::smudge_frame_dims
