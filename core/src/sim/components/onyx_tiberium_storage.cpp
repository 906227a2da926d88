#include "sim/components/onyx_tiberium_storage.h"

#include "util/panic.h"

namespace sim::onyx_tiberium_storage {

std::int32_t OnyxTiberiumStorage::available_money(std::int32_t) const {
  util::invariant_failed("OnyxTiberiumStorage::available_money is not built yet");
}

std::pair<std::int32_t, std::int32_t> OnyxTiberiumStorage::drain_for_spend(std::int32_t) {
  util::invariant_failed("OnyxTiberiumStorage::drain_for_spend is not built yet");
}

}  // namespace sim::onyx_tiberium_storage
