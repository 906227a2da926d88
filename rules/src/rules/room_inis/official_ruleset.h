#pragma once

// Official rulesets: the pinned gameplay INIs of a room that plays official
// online rules. A ruleset names up to five INI files by name, length and
// SHA-256, and pins the pack body they make (a room INI pack of whole files,
// no includes, no mod rules). A client gets that exact body by rebuilding it
// from its own files, from its cache of verified downloads, or by verifying
// a download; every way is checked against the pins.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "rules/room_inis/json.h"
#include "rules/room_inis/pack.h"
#include "util/error.h"
#include "util/ini_roots.h"

namespace rules::room_inis {

inline constexpr std::size_t kMaxRulesetVersion = 48;

// The cache of verified downloads, for the official-ruleset kind of object
// (8 MiB at most). Implemented by the map layer's cache; this layer only
// relies on the contract stated here.
class OfficialRulesetCacheStore {
 public:
  virtual ~OfficialRulesetCacheStore() = default;
  // The entry's bytes when it exists, is a regular file and holds exactly
  // `expected_length` bytes; nothing on any failure, never an error.
  virtual std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& folder,
                                                              std::string_view sha256,
                                                              std::uint64_t expected_length) const = 0;
  // Stores bytes the caller has verified under their digest.
  virtual util::Result<void> store_verified_bytes(const std::filesystem::path& folder, std::string_view sha256,
                                                  std::span<const std::uint8_t> bytes) const = 0;
};

// One pinned INI file.
struct OfficialFile {
  std::string name;
  std::uint64_t byte_length = 0;
  std::string source_sha256;

  void write(json::Writer& writer) const;
  static util::Result<OfficialFile> from_value(const json::Value& value);

  friend bool operator==(const OfficialFile&, const OfficialFile&) = default;
};

struct OfficialRuleset {
  std::string version;  // 1 to 48 bytes of a-z, 0-9, "." and "-"
  std::string source_sha256;
  std::uint64_t byte_length = 0;
  // Rules, art, AI, the game mode's INI and "langrule.ini".
  std::array<std::optional<OfficialFile>, kSlotCount> files;

  // Checks the values in a fixed order; the first failure is the error.
  util::Result<void> validate(std::string_view mode_ini) const;
  // The five expected names: the expansion's or the base game's rules, art
  // and AI INIs (chosen by slot 0's name), the mode INI, "langrule.ini",
  // lower-cased.
  util::Result<SlotNames> names(std::string_view mode_ini) const;
  RoomIniManifest manifest() const { return RoomIniManifest{source_sha256, byte_length}; }
  // Whether the roots' rules, art and AI names are those of slot 0's set,
  // ignoring ASCII case.
  bool matches_gameplay_roots(const util::ini_roots::IniRoots& roots) const;

  // The pack rebuilt from local files that match their pins: the shipped
  // copy first, else the store's copy read within the pinned length.
  // Nothing when a pinned file is not available locally.
  util::Result<std::optional<RoomIniPack>> local_pack(const assets::asset_manager::AssetStore& store,
                                                      std::string_view mode_ini) const;
  // A downloaded body checked against the manifest and every pin.
  util::Result<RoomIniPack> verify_download(std::span<const std::uint8_t> body, std::string_view mode_ini) const;
  // The cached body when it verifies; nothing otherwise.
  std::optional<RoomIniPack> cached_pack(const OfficialRulesetCacheStore& cache, const std::filesystem::path& folder,
                                         std::string_view mode_ini) const;
  // verify_download, then the body stored in the cache when a folder is
  // given; a failure to store is logged and ignored.
  util::Result<RoomIniPack> verify_and_cache_download(const OfficialRulesetCacheStore& cache,
                                                      std::span<const std::uint8_t> body, std::string_view mode_ini,
                                                      const std::optional<std::filesystem::path>& folder) const;

  std::string to_json() const;
  void write(json::Writer& writer) const;
  static util::Result<OfficialRuleset> from_json(std::string_view text);
  static util::Result<OfficialRuleset> from_value(const json::Value& value);

  friend bool operator==(const OfficialRuleset&, const OfficialRuleset&) = default;
};

}  // namespace rules::room_inis
