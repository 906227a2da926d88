// The Roles and Grants sections of a stage, and the JSON form of their
// records.

#include "map/campaign_manifest.h"
#include "map/campaign_manifest/sections.h"
#include "util/panic.h"

namespace map::campaign_manifest {

std::string_view scope_name(ManifestControlScope) { util::invariant_failed("scope_name is not built yet"); }

std::string to_json(const CampaignRole&) { util::invariant_failed("to_json is not built yet"); }

std::string to_json(const CampaignGrant&) { util::invariant_failed("to_json is not built yet"); }

util::Result<CampaignRole> role_from_json(std::string_view) {
  util::invariant_failed("role_from_json is not built yet");
}

util::Result<CampaignGrant> grant_from_json(std::string_view) {
  util::invariant_failed("grant_from_json is not built yet");
}

ManifestResult<> work_roles(CampaignStage&, const Section&, const std::filesystem::path&) {
  util::invariant_failed("work_roles is not built yet");
}

ManifestResult<> work_grants(CampaignStage&, const Section&, const std::filesystem::path&) {
  util::invariant_failed("work_grants is not built yet");
}

}  // namespace map::campaign_manifest
