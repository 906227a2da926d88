/*
 * Moves the saved fields of a wave store into a live one, refusing them with the text of the first
 * fault check_store finds; the header's refuse_write uses the same check.
 */
#include "sim/combat/wave.h"

#include <fmt/format.h>

#include <utility>

#include "rules/weapon_offsets.h"
#include "util/save_codec/layout.h"

namespace sim::wave {

std::optional<std::string> check_store(const WaveStoreFields& store) {
  for (const auto& [key, wave] : store.waves) {
    if (wave.id != key) return fmt::format("wave {} is kept under the id {}", wave.id, key);
    // The test for below 0 comes before the cast, so -1 is not left to wrap to a huge size_t; an
    // absent index passes.
    if (wave.emitting_weapon_index &&
        (*wave.emitting_weapon_index < 0 ||
         static_cast<std::size_t>(*wave.emitting_weapon_index) >= rules::weapon_offsets::kSlots)) {
      return fmt::format("wave {} names the weapon slot {}, past the {} slots", key, *wave.emitting_weapon_index,
                         rules::weapon_offsets::kSlots);
    }
  }
  return std::nullopt;
}

}  // namespace sim::wave

std::expected<void, util::save_codec::ProxyForm<sim::wave::WaveStore>::Refusal>
util::save_codec::ProxyForm<sim::wave::WaveStore>::from_proxy(sim::wave::WaveStore& store, Proxy&& fields) {
  if (!layout::describing()) {
    if (auto fault = sim::wave::check_store(fields)) return std::unexpected(Refusal{std::move(*fault)});
  }
  // A refusal returns above, leaving the old store untouched. The move fills only the saved base,
  // so this reset is what empties the journals.
  store = sim::wave::WaveStore{};
  static_cast<Proxy&>(store) = std::move(fields);
  // What the presentation had of the waves before the load is gone.
  store.added.overflowed = true;
  store.removed.overflowed = true;
  return {};
}
