#pragma once

// AssetStore: the virtual file system over the retail game's data. It holds
// the retail MIX archives in one search order (the first archive holding a
// name answers), archives catalogued but not searched until something mounts
// them by name, the loose files of the game folder and of an active mod
// folder, an optional room INI source, and the settings that decide which
// archive and INI names are in force.
//
// A name resolves through the room INI source (some lookups only), then the
// loose files (unless the name is pinned), then the archive the id index
// names for its MIX id. Lookups take the store shared and may run on several
// threads; mounting and activation need it exclusively. Borrowed bytes and
// source texts stay valid until the store changes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_manager/id_index.h"
#include "assets/asset_manager/loose_assets.h"
#include "assets/asset_manager/pinned_names.h"
#include "assets/asset_manager/resolved_asset_file.h"
#include "assets/asset_manager/retail_archive_sources.h"
#include "assets/asset_manager/room_ini_sources.h"
#include "assets/asset_manager/store_records.h"
#include "assets/audio_bag.h"
#include "assets/client_install.h"
#include "assets/error.h"
#include "assets/mix_archive.h"
#include "assets/mix_crypto.h"
#include "assets/mod_definition.h"
#include "util/archive_names.h"
#include "util/ini_roots.h"
#include "util/mod_package.h"
#include "util/onyx_launch.h"

namespace assets::asset_manager {

// Text keys looked up by view, without building a string.
struct TextKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// Loose files by loose key (the file name with ASCII letters lower-cased).
using LooseFileMap = std::unordered_map<std::string, LooseAsset, TextKeyHash, std::equal_to<>>;

// An archive entry found for a name: the archive and the entry's id.
struct ArchiveEntryRef {
  const NamedArchive* archive = nullptr;
  std::int32_t id = 0;
  std::optional<std::size_t> position;  // the entry's place in the archive's index, when known

  // The entry's bytes; none when its range lies outside the archive's data.
  std::optional<std::span<const std::uint8_t>> bytes() const {
    return position ? archive->archive.get_by_position(*position) : archive->archive.get_by_id(id);
  }
};

// The two flags of a wildcard mount: some file of the family was found, and
// the first of them (in listing order) is in the search order now.
struct WildcardMount {
  bool matched = false;
  bool mounted = false;
  friend bool operator==(const WildcardMount&, const WildcardMount&) = default;
};

// A re-read sound index source.
struct SelectedAudioBytes {
  std::span<const std::uint8_t> bytes;
  std::string_view source;  // the recorded source text
  std::int32_t id = 0;
};

enum class CandidateScope : std::uint8_t { Mod, Base };

class AssetCandidates;

class AssetStore {
 public:
  using ArchiveNames = util::archive_names::ArchiveNames;
  using OnyxSetting = util::onyx_launch::OnyxSetting;
  using Issues = std::vector<ArchiveIssue>;

  static constexpr std::string_view kLogTarget = "tilmark_assets::assets::asset_manager";

  AssetStore(AssetStore&&) noexcept = default;
  AssetStore& operator=(AssetStore&&) noexcept = default;
  AssetStore(const AssetStore&) = delete;
  AssetStore& operator=(const AssetStore&) = delete;
  ~AssetStore() = default;

  // --- opening -------------------------------------------------------------

  // Scans the game folder (and the mod folder over it) and mounts the
  // startup archives in the retail order. With an issue list, a missing or
  // unreadable archive becomes an issue instead of ending the opening. The
  // key material deciphers enciphered indexes of every archive the store
  // ever mounts.
  static std::expected<AssetStore, AssetError> open_startup_archives(
      const std::filesystem::path& root, const std::optional<std::filesystem::path>& mod_folder, MediaArchiveMode media,
      OnyxSetting onyx, ArchiveNames names, Issues* issues, const mix_crypto::MixKeyMaterial& key = {});
  // No mod folder, Onyx Auto, the default names, no issue list.
  static std::expected<AssetStore, AssetError> create(const std::filesystem::path& root, MediaArchiveMode media,
                                                      const mix_crypto::MixKeyMaterial& key = {});
  // The config's archive names; warns when Onyx is On without "onyx.mix".
  static std::expected<AssetStore, AssetError> with_mod_and_onyx(const std::filesystem::path& root,
                                                                 const std::optional<std::filesystem::path>& mod_folder,
                                                                 MediaArchiveMode media, OnyxSetting onyx,
                                                                 const mod_definition::ResourceConfig& config,
                                                                 const mix_crypto::MixKeyMaterial& key = {});
  // The store together with every problem found.
  static std::expected<std::pair<AssetStore, Issues>, AssetError> inspect_install(
      const std::filesystem::path& root, MediaArchiveMode media, const mix_crypto::MixKeyMaterial& key = {});

  // The probe store: one folder's regular files (not its sub-folders) and
  // nothing mounted, default INI roots and archive names; archives are then
  // mounted by name with load_nested.
  static std::expected<AssetStore, AssetError> from_ini_probe_root(const std::filesystem::path& folder);
  // Mounts the archive of that name: already mounted, a loose file, an
  // unmounted archive, or an entry of a mounted archive ("outer -> name").
  // The store is unchanged after a failure.
  std::expected<void, AssetError> load_nested(std::string_view name);

  // Takes the config's mod folder (when it has one) and client install.
  void with_mod_sources(const mod_definition::ResourceConfig& config);
  // Resolves and sets the INI roots; the store should be dropped on failure.
  std::expected<void, AssetError> with_ini_roots(const util::ini_roots::IniRootConfig& config);

  // --- archives by name ----------------------------------------------------

  // A mod folder is set, "onyx.mix" is not pinned and a loose "onyx.mix" exists.
  bool auto_mounts_onyx() const;
  std::optional<ArchiveLocation> locate_named_archive(std::string_view name) const;
  // Whether the archive is now in the search order.
  std::expected<bool, AssetError> mount_named_archive(std::string_view name, bool required);
  void append_registered_archive(NamedArchive archive);
  // Appends an issue, gives a required archive's error back, or logs.
  std::expected<void, AssetError> record_archive_issue(std::string_view name, bool required, AssetError error,
                                                       Issues* issues) const;
  // The first searched, else the first catalogued archive answering to the name.
  const mix_archive::MixArchive* archive(std::string_view name) const;
  bool archive_is_known(std::string_view name) const;

  // The records the rules layer's retail sources give for the search order.
  std::vector<RetailArchiveRecord> retail_archive_listing(const RetailArchiveSources& sources) const;

  // --- lookups -------------------------------------------------------------

  const LooseAsset* installed_loose_asset(std::string_view name) const;
  // As installed_loose_asset, but none for a pinned name.
  const LooseAsset* loose_asset(std::string_view name) const;
  std::optional<ArchiveEntryRef> lookup_registered_entry(std::string_view name) const;
  // The pinned archive for a pinned name, else the registered entry.
  std::optional<ArchiveEntryRef> lookup_asset_entry(std::string_view name) const;

  std::optional<shared_bytes::ByteBuffer> get(std::string_view name) const;
  std::optional<std::span<const std::uint8_t>> get_ref(std::string_view name) const;
  std::optional<shared_bytes::SharedBytes> get_shared(std::string_view name) const;
  bool contains(std::string_view name) const;
  std::optional<ResolvedAssetFile> resolve_file(std::string_view name) const;
  std::expected<std::optional<ResolvedAssetFile>, AssetError> resolve_file_with_limit(
      std::string_view name, std::optional<std::size_t> limit) const;
  std::optional<AssetResolutionRef> resolve_ref(std::string_view name) const;
  std::expected<std::optional<AssetResolutionRef>, AssetError> resolve_ref_bounded(std::string_view name,
                                                                                   std::size_t limit) const;
  std::optional<std::pair<std::span<const std::uint8_t>, std::string_view>> get_with_source_ref(
      std::string_view name) const;
  std::optional<std::pair<shared_bytes::ByteBuffer, std::string>> get_with_source(std::string_view name) const;
  // A cached shared copy, keyed by MIX id.
  std::optional<MixFileLoad> load_file_from_mix(std::string_view name) const;
  // For theater archives not mounted: loose files (no pin test), the id
  // index, then the given archives in order.
  std::optional<std::pair<std::string_view, std::span<const std::uint8_t>>> resolve_ref_with_unmounted(
      std::string_view name, std::span<const UnmountedArchive> unmounted) const;
  // Tells the launch settings whether the opened game carries Onyx.
  void open_for_play() const;

  // --- loose, installed and mod files --------------------------------------

  // The regular files (links followed) with UTF-8 names directly in the
  // folder; of names that differ only in ASCII case the byte-wise smallest
  // is kept and marked ambiguous.
  static std::expected<LooseFileMap, AssetError> open_loose_root(const std::filesystem::path& folder);
  // Each mod file replaces the game file of the same key and keeps it as the
  // file it shadows.
  static void lay_over(LooseFileMap& game, LooseFileMap mod);

  const LooseAsset* mod_loose_asset(std::string_view name) const;
  // Nothing outside the mod folder; AmbiguousLooseName for several spellings;
  // a fresh bounded read otherwise.
  std::expected<std::optional<shared_bytes::SharedBuffer>, AssetError> read_mod_file_bounded(std::string_view name,
                                                                                             std::size_t limit) const;
  bool mod_supplies(std::string_view name) const;
  // A relative path through the mod folder, then the game folder, each part
  // matched as written or ignoring ASCII case. Paths that begin with a
  // separator or hold ".." (or another unsafe part) give nothing.
  std::optional<shared_bytes::ByteBuffer> read_install_file(std::string_view relative) const;
  // Whether a regular file lies at exactly that relative path (no case
  // folding) in the mod folder or the game folder; false for paths that
  // begin with a separator or hold an unsafe part.
  bool raw_relative_file_available(std::string_view relative) const;

  void set_pinned_names(std::optional<PinnedNames> pins) { pinned_names_ = std::move(pins); }
  void set_room_inis(std::shared_ptr<const RoomIniSources> room) { room_inis_ = std::move(room); }

  // --- sound index pairs ---------------------------------------------------

  // Chooses the idx and bag sources of every candidate name.
  void select_audio_pair();
  std::optional<SelectedAudioBytes> selected_audio_ref(const SelectedAudioRef& ref) const;
  // Loads the index from the chosen sources. Without Onyx: the first pair
  // (none when a side was never found; a vanished source is AssetNotFound).
  // With Onyx: every complete pair that reads and parses, merged in order;
  // the others are logged and skipped, so this never fails.
  std::expected<std::optional<audio_bag::LoadedAudioIndex>, AssetError> load_audio_index() const;
  // Whether Onyx applies to the sound index and the string tables.
  bool onyx_applies() const;

  // --- startup archives ----------------------------------------------------

  std::expected<bool, AssetError> mount_startup_archive(std::string_view name, bool required, Issues* issues);
  std::expected<bool, AssetError> mount_reported_archive(std::string_view name, Issues* issues);
  // The .mix files whose stems begin with the prefix in the game folder and
  // the mod folder (each joined with the parent folder, which must be one
  // safe component), the mod folder's replacing same-named game files.
  std::expected<WildcardMount, AssetError> mount_wildcard_archives(std::optional<std::string_view> parent,
                                                                   std::string_view prefix);
  std::expected<void, AssetError> mount_startup_map_media(MediaArchiveMode media, const ArchiveNames& names,
                                                          Issues* issues);
  std::expected<void, AssetError> mount_startup_movie_media(MediaArchiveMode media, const ArchiveNames& names,
                                                            Issues* issues);
  void mount_deferred_md_archives();
  void catalog_named_nested_archives();
  std::expected<bool, AssetError> register_loading_archives();
  std::expected<bool, AssetError> register_neutral_archives();

  // --- theater and sidebar -------------------------------------------------

  void activate_theater_archives(std::string_view theater, std::span<const std::string> names);
  std::vector<UnmountedArchive> theater_archives_unmounted(std::span<const std::string> names) const;
  std::expected<bool, AssetError> activate_sidebar_archives(std::int32_t side);
  std::expected<bool, AssetError> register_loose_mdo_archive(const std::filesystem::path& path);

  // --- presentation art ----------------------------------------------------

  AssetCandidates presentation_asset_candidates(std::string_view name, std::size_t limit, CandidateScope scope) const;
  AssetCandidates base_asset_candidates(std::string_view name, std::size_t limit) const;
  // Whether the archive was loaded from the mod folder (or nests in one that was).
  bool archive_inside_mod_folder(const mix_archive::MixArchive& archive) const;

  // --- saved games ---------------------------------------------------------

  // Runs the preparation with the store; when it fails, the store's search
  // order, pins, theater and sidebar sets and cached sidebar palettes are put
  // back, and the archives it mounted wait among the unregistered ones.
  template <class Preparation>
  auto prepare_saved_load(Preparation&& preparation) -> std::invoke_result_t<Preparation&, AssetStore&> {
    SavedLoadState recorded = record_saved_load_state();
    auto result = std::invoke(preparation, *this);
    if (!result) restore_saved_load_state(std::move(recorded));
    return result;
  }

  // --- fields --------------------------------------------------------------

  const std::vector<NamedArchive>& archives() const { return archives_; }
  const std::vector<NamedArchive>& unregistered_archives() const { return unregistered_archives_; }
  const std::vector<std::string>& deferred_md_archives() const { return deferred_md_archives_; }
  const std::vector<SelectedAudioPair>& audio_pairs() const { return audio_pairs_; }
  const util::ini_roots::IniRoots& ini_roots() const { return ini_roots_; }
  const ArchiveNames& archive_names() const { return archive_names_; }
  const std::vector<std::string>& theater_archives() const { return theater_archives_; }
  const std::vector<std::string>& sidebar_archives() const { return sidebar_archives_; }
  const std::filesystem::path& root() const { return root_; }
  const std::optional<std::string>& active_theater() const { return active_theater_; }
  const std::optional<PinnedNames>& pinned_names() const { return pinned_names_; }
  const std::optional<util::mod_package::ModFolder>& mod_folder() const { return mod_folder_; }
  const IdIndex& id_index() const { return id_index_; }
  const LooseFileMap& loose_files() const { return loose_files_; }
  const std::shared_ptr<const RoomIniSources>& room_inis() const { return room_inis_; }
  const std::shared_ptr<const assets::client_install::ClientInstall>& client_install() const { return client_install_; }
  OnyxSetting onyx_setting() const { return onyx_setting_; }
  const mix_crypto::MixKeyMaterial& mix_key() const { return mix_key_; }

  // The palettes a sidebar change evicts from the load cache.
  static constexpr std::array<std::string_view, 4> kSidebarPalettes = {"MDII.PAL", "OBSERVER.PAL", "SIDEBAR.PAL",
                                                                       "UIBKGD.PAL"};

 private:
  struct LoadCache {
    std::mutex lock;
    std::unordered_map<std::int32_t, MixFileLoad> map;
  };

  struct SavedLoadState {
    std::optional<PinnedNames> pinned_names;
    std::vector<NamedArchive> archives;
    std::optional<std::string> active_theater;
    std::vector<std::string> theater_archives;
    std::vector<std::string> sidebar_archives;
    std::vector<std::pair<std::int32_t, std::optional<MixFileLoad>>> palettes;
  };

  AssetStore();

  std::expected<void, AssetError> mount_startup_sequence(MediaArchiveMode media, Issues* issues);
  void log_search_order() const;

  bool pinned(std::int32_t id) const { return pinned_names_ && pinned_names_->holds(id); }
  const LooseAsset* loose_for_key(std::string_view name, std::int32_t id) const;
  std::optional<ArchiveEntryRef> registered_entry(std::int32_t id) const;
  std::optional<ArchiveEntryRef> asset_entry(std::int32_t id) const;
  RoomIniAnswer room_claim(std::string_view name) const;
  std::optional<ResolvedAssetFile> resolve_file_by_id(std::string_view name, std::int32_t id) const;
  // The archive's entry through a loaded archive file moved into the search order.
  std::expected<bool, AssetError> mount_located(std::string_view name, const ArchiveLocation& location);
  const NamedArchive* first_answering(const std::vector<NamedArchive>& list, std::string_view name) const;
  std::optional<std::size_t> first_answering_position(const std::vector<NamedArchive>& list,
                                                      std::string_view name) const;
  void rebuild_id_index();
  // Takes the previous set of names out of the search order.
  void take_out_of_search_order(std::vector<std::string>& set);
  std::expected<bool, AssetError> mount_pair(std::string_view first, std::string_view second, bool second_decides);
  bool inside_mod_folder(const std::filesystem::path& path) const;

  SavedLoadState record_saved_load_state() const;
  void restore_saved_load_state(SavedLoadState recorded);

  std::vector<NamedArchive> archives_;
  std::vector<std::string> deferred_md_archives_;
  std::vector<NamedArchive> unregistered_archives_;
  std::vector<SelectedAudioPair> audio_pairs_;
  util::ini_roots::IniRoots ini_roots_;
  ArchiveNames archive_names_;
  std::vector<std::string> theater_archives_;
  std::vector<std::string> sidebar_archives_;
  std::filesystem::path root_;
  std::optional<std::string> active_theater_;
  std::optional<PinnedNames> pinned_names_;
  std::optional<util::mod_package::ModFolder> mod_folder_;
  IdIndex id_index_;
  LooseFileMap loose_files_;
  IdIndex loose_ids_;  // the MIX ids of the loose files' names: a name not in it has no loose file
  std::shared_ptr<const RoomIniSources> room_inis_;
  std::unique_ptr<LoadCache> load_cache_;
  std::shared_ptr<const assets::client_install::ClientInstall> client_install_;
  OnyxSetting onyx_setting_ = OnyxSetting::Auto;
  mix_crypto::MixKeyMaterial mix_key_;
};

// The lazy sequence of every copy of a name within one scope: the scope's
// loose file, then each archive of the search order holding the name, within
// the limit. Borrows the store.
class AssetCandidates {
 public:
  struct Candidate {
    std::span<const std::uint8_t> bytes;
    std::string_view source;
  };

  std::optional<Candidate> next();

 private:
  friend class AssetStore;
  AssetCandidates(const AssetStore& store, const LooseAsset* loose, std::size_t limit, std::int32_t id,
                  CandidateScope scope)
      : store_(&store), loose_(loose), limit_(limit), id_(id), scope_(scope) {}

  const AssetStore* store_;
  const LooseAsset* loose_;
  std::size_t limit_;
  std::int32_t id_;
  std::size_t cursor_ = 0;
  CandidateScope scope_;
};

using audio_bag::audio_index_sources;
using audio_bag::load_audio_index_pair;

// Adds each id of the archive, in entry order, at the priority unless the
// index already holds it.
void index_first_matches(IdIndex& index, std::size_t priority, const mix_archive::MixArchive& archive);

// The archive nested under the id; nothing on an error or a missing entry.
std::optional<mix_archive::MixArchive> nested_archive(const mix_archive::MixArchive& archive, std::int32_t id);

// The 51 archive names the catalogue of nested archives looks for.
extern const std::array<std::string_view, 51> kNamedNestedArchives;

}  // namespace assets::asset_manager
