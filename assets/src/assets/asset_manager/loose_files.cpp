// The loose files of the game and mod folders, pinned names, the mod-folder
// queries and reads of installed files by relative path.

#include <algorithm>

#include "assets/asset_manager/archive_matching.h"
#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"
#include "util/ascii.h"
#include "util/case_insensitive_path.h"
#include "util/file_system.h"
#include "util/safe_path.h"
#include "util/utf8.h"

namespace assets::asset_manager {
namespace {

namespace fs = std::filesystem;

// The path's components, without the empty name a trailing separator leaves.
std::vector<fs::path> components(const fs::path& path) {
  // Normalising works on the text alone: "/games/./mod/" and "/games/mod" give equal lists, but
  // links are not resolved.
  std::vector<fs::path> out;
  for (const fs::path& part : path.lexically_normal()) {
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

// Whether `path` is `prefix` or lies in it, compared component by component.
bool starts_with_path(const fs::path& path, const fs::path& prefix) {
  const auto whole = components(path);
  const auto head = components(prefix);
  // Comparing components keeps "/games/modx" out of "/games/mod". The length test must come first,
  // since this form of std::equal reads as many components from the path as the prefix has.
  return head.size() <= whole.size() && std::equal(head.begin(), head.end(), whole.begin());
}

}  // namespace

std::expected<LooseFileMap, AssetError> AssetStore::open_loose_root(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(AssetError(util::IoError::from_error_code(ec)));
  LooseFileMap files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    const std::string name = path.filename().native();
    if (!util::utf8::is_valid(name) || !asset_manager::retail_enumerated_file(path)) continue;
    std::string key = util::ascii::lowercase(name);
    auto found = files.find(key);
    if (found == files.end()) {
      files.emplace(std::move(key), LooseAsset(path));
      continue;
    }
    // When names differ only in case, the smallest in byte order wins, whatever order the folder
    // lists them in: "Art.ini" replaces "art.ini" because 'A' is 65 and 'a' is 97. The flag is set
    // after the replacement, since a new LooseAsset starts unambiguous.
    if (found->second.path().filename().native() > name) found->second = LooseAsset(path);
    found->second.set_ambiguous(true);
  }
  // A failed increment turns the iterator into the end iterator, so the loop ends normally and the
  // error shows only here. The partial map is then dropped.
  if (ec) return std::unexpected(AssetError(util::IoError::from_error_code(ec)));
  return files;
}

void AssetStore::lay_over(LooseFileMap& game, LooseFileMap mod) {
  for (auto& [key, asset] : mod) {
    if (auto replaced = game.find(key); replaced != game.end()) {
      // The game's record must be moved into the mod's before its map entry is erased; it takes
      // its own snapshot along.
      asset.set_shadowed(std::make_unique<LooseAsset>(std::move(replaced->second)));
      game.erase(replaced);
    }
    game.insert_or_assign(key, std::move(asset));
  }
}

PinnedNames::PinnedNames(std::span<const std::string_view> names, std::vector<Offered> offered) {
  for (std::string_view name : names) ids_.insert(mix_hash::mix_id(name));
  for (Offered& candidate : offered) {
    const mix_archive::MixArchive& archive = std::holds_alternative<const mix_archive::MixArchive*>(candidate.archive)
                                                 ? *std::get<const mix_archive::MixArchive*>(candidate.archive)
                                                 : std::get<mix_archive::MixArchive>(candidate.archive);
    bool claimed = false;
    for (std::int32_t id : ids_) {
      if (index_.contains(id) || !archive.contains_id(id)) continue;
      // archives_.size() is the slot this archive takes once pushed below, so a claim must be
      // followed by that push: with two archives kept, its ids map to 2 and it lands at position
      // 2. Skipping ids already indexed is what gives an id to the first archive offered.
      index_.emplace(id, archives_.size());
      claimed = true;
    }
    if (!claimed) continue;
    if (auto* owned = std::get_if<mix_archive::MixArchive>(&candidate.archive)) {
      archives_.push_back({std::move(candidate.name), std::move(*owned)});
    } else {
      archives_.push_back({std::move(candidate.name), archive.to_owned()});
    }
  }
}

// Null covers both an id that is not pinned and a pinned id that no offered archive holds; holds()
// tells them apart.
const NamedArchive* PinnedNames::archive_for(std::int32_t id) const {
  const auto found = index_.find(id);
  if (found == index_.end() || found->second >= archives_.size()) return nullptr;
  return &archives_[found->second];
}

std::vector<std::string> PinnedNames::with_letter_variants(std::string_view file_name) {
  std::vector<std::string> names{std::string(file_name)};
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return names;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    names.push_back(std::string(file_name.substr(0, dot)) + letter + std::string(file_name.substr(dot)));
  }
  return names;
}

bool AssetStore::inside_mod_folder(const fs::path& path) const {
  return mod_folder_ && starts_with_path(path, mod_folder_->path());
}

// Accepts the file found by name only when its parent is the mod folder itself, so a file from
// elsewhere, a subfolder included, gives null.
const LooseAsset* AssetStore::mod_loose_asset(std::string_view name) const {
  if (!mod_folder_) return nullptr;
  const LooseAsset* loose = installed_loose_asset(name);
  if (loose == nullptr) return nullptr;
  const auto parent = components(loose->path().parent_path());
  const auto folder = components(mod_folder_->path());
  return parent == folder ? loose : nullptr;
}

// Reads from disk each time and leaves the snapshot alone, so an I/O failure reaches the caller as
// an error. An empty optional means that the mod has no such file.
std::expected<std::optional<shared_bytes::SharedBuffer>, AssetError> AssetStore::read_mod_file_bounded(
    std::string_view name, std::size_t limit) const {
  const LooseAsset* loose = mod_loose_asset(name);
  if (loose == nullptr) return std::nullopt;
  if (loose->ambiguous()) return std::unexpected(AssetError(AssetError::AmbiguousLooseName{std::string(name)}));
  auto bytes = loose->read(limit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::optional<shared_bytes::SharedBuffer>(std::move(*bytes));
}

bool AssetStore::mod_supplies(std::string_view name) const {
  if (!mod_folder_) return false;
  const auto file = resolve_file(name);
  if (!file) return false;
  if (const auto* loose = std::get_if<ResolvedAssetFile::Loose>(&file->value)) return inside_mod_folder(loose->path);
  // The resolved archive form carries no archive, only its name, so the entry is looked up again
  // to reach the archive and its container path.
  const auto entry = lookup_asset_entry(name);
  return entry && archive_inside_mod_folder(entry->archive->archive);
}

bool AssetStore::archive_inside_mod_folder(const mix_archive::MixArchive& archive) const {
  return mod_folder_ && archive.container_path() && inside_mod_folder(fs::path(*archive.container_path()));
}

// Follows the path one component at a time, in the mod folder first and then in the game folder.
// An exact spelling is preferred at each step, and a step once taken is not revisited when a later
// component is missing.
std::optional<shared_bytes::ByteBuffer> AssetStore::read_install_file(std::string_view relative) const {
  const auto parts = util::safe_path::relative_components(relative);
  if (!parts) return std::nullopt;
  std::vector<fs::path> roots;
  if (mod_folder_) roots.push_back(mod_folder_->path());
  roots.push_back(root_);
  for (const fs::path& root : roots) {
    fs::path at = root;
    bool found = true;
    for (std::string_view part : *parts) {
      std::error_code ec;
      if (fs::exists(at / part, ec)) {
        at /= part;
      } else if (auto matched = util::case_insensitive_path::find(at, part)) {
        at = std::move(*matched);
      } else {
        found = false;
        break;
      }
    }
    if (!found) continue;
    auto bytes = util::file_system::read_capped(at, UINT64_MAX);
    // An unreadable file counts as missing here, so the next root still gets its turn.
    if (!bytes) continue;
    return std::move(*bytes);
  }
  return std::nullopt;
}

bool AssetStore::raw_relative_file_available(std::string_view relative) const {
  // This check must precede the joins, because folder / relative drops the folder when the right
  // side is absolute. Unlike read_install_file, no case-insensitive search is made.
  if (!util::safe_path::relative_components(relative)) return false;
  if (mod_folder_ && asset_manager::retail_enumerated_file(mod_folder_->path() / relative)) return true;
  return asset_manager::retail_enumerated_file(root_ / relative);
}

}  // namespace assets::asset_manager
