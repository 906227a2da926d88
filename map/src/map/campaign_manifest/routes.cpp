// The Routes, CarryOver and Rules sections of a stage.

#include "map/campaign_manifest.h"
#include "map/campaign_manifest/sections.h"
#include "util/panic.h"

namespace map::campaign_manifest {

ManifestResult<> work_routes(CampaignStage&, const Section&, const StageIndexMap&, const std::filesystem::path&) {
  util::invariant_failed("work_routes is not built yet");
}

ManifestResult<> work_carry_over(CampaignStage&, const Section&, const std::filesystem::path&) {
  util::invariant_failed("work_carry_over is not built yet");
}

ManifestResult<> work_rules(CampaignStage&, const Section&, const std::filesystem::path&) {
  util::invariant_failed("work_rules is not built yet");
}

}  // namespace map::campaign_manifest
