#pragma once

// Campaign series manifests: a campaign.ini beside the maps of a series, in a
// small INI-like syntax of the system's own (not the retail dialect). It names
// the stages with their maps, titles, roles, control grants, routes,
// carry-over and rule overrides. A parse returns the whole manifest or the
// first authoring error, which names the file, line, section and key, states
// the problem and gives a hint.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_policy.h"
#include "util/error.h"
#include "util/file_system.h"

namespace map::houses {
struct HouseRoster;
}  // namespace map::houses

namespace map::campaign_manifest {

inline constexpr std::size_t kMaxManifestBytes = 65'536;
inline constexpr std::size_t kMaxRoles = 128;

struct ManifestError {
  std::filesystem::path file;
  std::string section;  // the header's text, or "<manifest>"
  std::string key;      // the entry's key as written, "<section>" or "<file>"
  std::size_t line = 0;
  std::string problem;
  std::string hint;

  // "<file>:<line> [<section>] <key>: <problem>. <hint>"
  std::string message() const;

  friend bool operator==(const ManifestError&, const ManifestError&) = default;
};

template <class T = void>
using ManifestResult = std::expected<T, ManifestError>;

enum class SectionKind : std::uint8_t { Campaign, Stage, Roles, Rules, Grants, Routes, CarryOver };

// Where an entry or a header stands.
struct Location {
  std::string section;
  std::string key;
  std::size_t line = 0;

  ManifestError error(const std::filesystem::path& file, std::string problem, std::string hint) const;

  friend bool operator==(const Location&, const Location&) = default;
};

struct LocalizedTitle {
  std::optional<std::string> default_title;                   // Title
  std::map<std::string, std::string, std::less<>> by_locale;  // Title.<locale>, tag in lower case

  // The locale's title (ASCII case ignored), then its language before the
  // first '-', then the default title, then `fallback`.
  std::string get(std::string_view locale, std::string_view fallback) const;
};

enum class ManifestControlScope : std::uint8_t { FullControl = 0, UnitsOnly = 1 };

std::string_view scope_name(ManifestControlScope scope);

struct CampaignRole {
  std::string name;   // the role id as written
  std::string house;  // the house the role plays, as written

  friend bool operator==(const CampaignRole&, const CampaignRole&) = default;
};

struct CampaignGrant {
  std::string role;   // the role's name as the Roles section declares it
  std::string house;  // as written in the grant key
  ManifestControlScope scope = ManifestControlScope::FullControl;

  friend bool operator==(const CampaignGrant&, const CampaignGrant&) = default;
};

// Compact JSON objects in field order; reading takes the members in any
// order or the positional array, and refuses unknown, missing and repeated
// members and any other scope name (letter case counts).
std::string to_json(const CampaignRole& role);
std::string to_json(const CampaignGrant& grant);
util::Result<CampaignRole> role_from_json(std::string_view text);
util::Result<CampaignGrant> grant_from_json(std::string_view text);

struct CarryHouse {
  std::string house;  // the house id as written in the key
  bool credits = false;
  bool difficulty = false;

  friend bool operator==(const CarryHouse&, const CarryHouse&) = default;
};

// What a stage's end state hands on to the next stage.
struct StageCarrySettings {
  bool globals = false;
  bool countdown = false;
  bool map_stage = false;
  std::vector<CarryHouse> houses;  // in entry order

  friend bool operator==(const StageCarrySettings&, const StageCarrySettings&) = default;
};

// The campaign preset with player control not counting as human.
rules::rule_policy::RulePolicy default_stage_rule_policy();

struct HouseRef {
  std::string house;  // as written
  Location location;

  friend bool operator==(const HouseRef&, const HouseRef&) = default;
};

struct CampaignStage {
  std::string id;   // as written in [Stage <id>]
  std::string map;  // relative to the series directory, '/' separators
  Location map_location;
  std::optional<std::string> map_sha256;  // lower case
  std::optional<Location> map_sha256_location;
  std::optional<std::uint8_t> min_players;
  std::optional<std::uint8_t> max_players;
  LocalizedTitle title;
  std::vector<CampaignRole> roles;  // at most kMaxRoles
  std::vector<CampaignGrant> grants;
  std::map<std::string, std::size_t, std::less<>> routes;  // lower-case branch to stage index
  StageCarrySettings carry;
  rules::rule_policy::RulePolicy rule_policy = default_stage_rule_policy();
  std::vector<HouseRef> house_refs;  // every house the stage names, in reading order
  std::shared_ptr<const std::filesystem::path> manifest_path;

  std::string title_in(std::string_view locale) const { return title.get(locale, id); }

  // Passes without a declared digest; otherwise the digest read must equal
  // it ignoring ASCII case.
  ManifestResult<> verify_map_digest(std::string_view digest) const;
  // A diagnostic at the Map entry, for a map that cannot serve the stage.
  ManifestError map_error(std::string problem, std::string hint) const;
  // Every house the stage names must be a house of the map's roster
  // (ASCII case ignored); the missing one on the lowest line is reported.
  ManifestResult<> validate_house_names(const map::houses::HouseRoster& roster) const;
};

struct CampaignManifest {
  std::string sha256;                 // of the whole file as read, 64 lower-case hex digits
  std::vector<CampaignStage> stages;  // a stage's position is its index
  std::string id;                     // the manifest's directory name, or "campaign"
  LocalizedTitle title;

  static ManifestResult<CampaignManifest> load(const std::filesystem::path& path);
  // Reads at most 64 KiB of UTF-8 from the open file.
  static ManifestResult<CampaignManifest> read(const std::filesystem::path& path, const util::file_system::File& file);
  static ManifestResult<CampaignManifest> parse(const std::filesystem::path& path, std::string_view text,
                                                std::string sha256);

  // The first stage whose id equals `stage_id` ignoring ASCII case.
  const CampaignStage* stage(std::string_view stage_id) const;
  std::optional<std::size_t> stage_index(std::string_view stage_id) const;
  // By lower-cased title in the locale, then id, then index.
  std::vector<const CampaignStage*> stages_by_title(std::string_view locale) const;
  std::string title_in(std::string_view locale) const { return title.get(locale, id); }
};

}  // namespace map::campaign_manifest
