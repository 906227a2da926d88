#pragma once

// The parse-time pieces of a campaign manifest: its sections and entries,
// the helpers the section workers share, and the workers of the stage
// sections.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/campaign_manifest.h"
#include "util/ascii.h"

namespace map::campaign_manifest {

struct Entry {
  std::string key;    // trimmed, as written
  std::string value;  // trimmed, as written
  std::size_t line = 0;
};

struct Section {
  std::vector<Entry> entries;  // in file order
  std::string name;            // the header's text, trimmed
  std::string id;              // as written; empty for [Campaign]
  std::size_t line = 0;
  SectionKind kind = SectionKind::Campaign;

  Location location(const Entry& entry) const { return Location{name, entry.key, entry.line}; }
  ManifestError error(const std::filesystem::path& file, const Entry& entry, std::string problem,
                      std::string hint) const {
    return location(entry).error(file, std::move(problem), std::move(hint));
  }
  ManifestError header_error(const std::filesystem::path& file, std::string problem, std::string hint) const {
    return Location{name, "<section>", line}.error(file, std::move(problem), std::move(hint));
  }
};

// Lower-case stage id to stage index.
using StageIndexMap = std::map<std::string, std::size_t, std::less<>>;

ManifestError file_error(const std::filesystem::path& file, std::size_t line, std::string problem, std::string hint);

// 0, 1, no, yes, true or false in any ASCII case.
std::optional<bool> boolean(std::string_view text);

// The value of the first row whose word equals the text ignoring ASCII case.
template <class T>
std::optional<T> choice(std::string_view text, std::span<const std::pair<std::string_view, T>> table) {
  for (const auto& [word, value] : table) {
    if (util::ascii::equals_ignore_case(text, word)) return value;
  }
  return std::nullopt;
}

// Not empty; ASCII letters, digits, '-' and '_' only.
bool is_identifier(std::string_view text);

// Not empty; no control character (below U+0020, U+007F to U+009F) and none
// of ',', '=', '[' and ']'.
bool is_house_name(std::string_view text);

void track_house(CampaignStage& stage, const Section& section, const Entry& entry, std::string_view house);

// Title and Title.<locale>; `key` is the entry's key in ASCII lower case.
ManifestResult<> read_title(LocalizedTitle& title, std::string_view key, const Entry& entry, const Section& section,
                            const std::filesystem::path& file);

// The section workers, each given the section's own stage.
ManifestResult<> work_stage_section(CampaignStage& stage, const Section& section, const std::filesystem::path& file);
ManifestResult<> work_roles(CampaignStage& stage, const Section& section, const std::filesystem::path& file);
ManifestResult<> work_grants(CampaignStage& stage, const Section& section, const std::filesystem::path& file);
ManifestResult<> work_routes(CampaignStage& stage, const Section& section, const StageIndexMap& stage_index,
                             const std::filesystem::path& file);
ManifestResult<> work_carry_over(CampaignStage& stage, const Section& section, const std::filesystem::path& file);
ManifestResult<> work_rules(CampaignStage& stage, const Section& section, const std::filesystem::path& file);

}  // namespace map::campaign_manifest
