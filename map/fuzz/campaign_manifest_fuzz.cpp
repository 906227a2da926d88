// Reads arbitrary bytes as a campaign manifest: no crash, no undefined
// behaviour, and every stage is found by its own id.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "map/campaign_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using map::campaign_manifest::CampaignManifest;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest =
      CampaignManifest::parse(std::filesystem::path("campaigns/fuzz/campaign.ini"), text, std::string(64, '0'));
  if (!manifest) return 0;
  for (const auto& stage : manifest->stages) {
    if (manifest->stage(stage.id) == nullptr || !manifest->stage_index(stage.id)) std::abort();
  }
  return 0;
}
