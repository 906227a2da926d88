// Choosing, reading and completing the active string table.

#include "assets/csf_file.h"
#include "util/du2_launch.h"
#include "util/log.h"

namespace assets::csf_file {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::csf_file";

}  // namespace

// Reads the launch mode at each call, so the name follows the current setting rather than a stored
// one.
std::string_view CsfFile::active_csf_name() { return active_csf_name(util::du2_launch::enabled()); }

// Works between hashed tables and adds nothing once either side is ordered, so it has to run
// before make_ordered. A label that is already present keeps its entry, even one stored without a
// text, because try_emplace never replaces.
std::size_t CsfFile::adopt_missing(const CsfFile& other) {
  auto* own = std::get_if<CsfHashedEntries>(&table_.value);
  const auto* theirs = std::get_if<CsfHashedEntries>(&other.table_.value);
  if (own == nullptr || theirs == nullptr) return 0;
  std::size_t added = 0;
  for (const auto& [key, value] : *theirs) added += own->try_emplace(key, value).second ? 1 : 0;
  return added;
}

std::expected<ActiveCsf, AssetError> CsfFile::load_active(const Fetch& fetch, bool onyx) {
  const std::string_view name = active_csf_name();
  const auto bytes = fetch(name);
  // Only a missing or unparsable active table fails the load; later problems are logged and passed
  // over.
  if (!bytes) return std::unexpected(AssetError(AssetError::AssetNotFound{std::string(name)}));
  auto table = from_bytes(*bytes);
  if (!table) return std::unexpected(std::move(table.error()));
  ActiveCsf active{std::move(*table), {}};

  // Comes before the Onyx step because adopt_missing needs this table still hashed.
  if (util::du2_launch::enabled()) {
    if (const auto expansion_bytes = fetch("du2md.csf")) {
      if (auto expansion = from_bytes(*expansion_bytes)) {
        // The expansion is listed as applied only if it supplied at least one label.
        if (const std::size_t added = active.table.adopt_missing(*expansion); added > 0) {
          util::log::info(kLogTarget, "DU2 CSF fallback: adopted {} labels from du2md.csf", added);
          active.applied.emplace_back("du2md.csf");
        }
      } else {
        util::log::warn(kLogTarget, "DU2 CSF fallback skipped: {}", expansion.error().message());
      }
    }
  }

  if (onyx) {
    // append_onyx merges into the ordered kind, so the conversion comes first.
    active.table.make_ordered();
    for (const OnyxCandidate& candidate : active.table.onyx_candidates()) {
      const auto supplement = fetch(candidate.name);
      if (!supplement) continue;
      auto merged = active.table.append_onyx(*supplement, candidate.force);
      // Three outcomes: an error is logged, true is recorded, and false (refused) passes without a
      // trace.
      if (!merged) {
        // A damaged supplement changes nothing; the others still apply.
        util::log::warn(kLogTarget, "CSF supplement {} skipped: {}", candidate.name, merged.error().message());
      } else if (*merged) {
        active.applied.push_back(candidate.name);
      }
    }
  }
  return active;
}

}  // namespace assets::csf_file
