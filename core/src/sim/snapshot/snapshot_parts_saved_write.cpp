// The byte writers of the saved game's manager stores, local view and scenario
// resources, compiled once.

#include "sim/snapshot/manager_stores.h"
#include "sim/snapshot/saved_local_view.h"
#include "sim/snapshot/scenario_resources.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_WRITE(sim::snapshot::manager_stores::ManagerStores);
TILMARK_SAVE_CODEC_WRITE(sim::snapshot::saved_local_view::SavedLocalView);
TILMARK_SAVE_CODEC_WRITE(sim::snapshot::scenario_resources::SavedScenarioResources);
