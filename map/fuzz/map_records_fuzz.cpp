// Reads arbitrary bytes as the saved map records of a match (the first byte
// picks the record); whatever reads must write back exactly the bytes it
// was read from, and those must read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "map/actions.h"
#include "map/basic.h"
#include "map/entities.h"
#include "map/events.h"
#include "map/houses.h"
#include "map/lighting.h"
#include "map/playfield.h"
#include "map/preview.h"
#include "map/ranking.h"
#include "map/terrain_objects.h"
#include "skirmish_modes/mp_mode_class.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace save_codec = util::save_codec;

// Reads a T from the front of the input, writes it back and compares the bytes. Input that does
// not read as a T is simply passed over; only a mismatch after a successful read aborts.
template <class T>
void round_trip(std::span<const std::uint8_t> input) {
  auto read = save_codec::deserialize<T>(input);
  if (!read) return;
  // The reader may leave a tail, so only the consumed part is compared: with 10 bytes given and 3
  // left in rest, the first 7 must match.
  const std::span<const std::uint8_t> used = input.first(input.size() - read->rest.size());
  auto bytes = save_codec::serialize(read->value);
  if (!bytes || !std::ranges::equal(*bytes, used)) std::abort();
  auto back = save_codec::deserialize<T>(*bytes);
  // The second read gets exactly the written bytes, so anything left over means that reader and
  // writer disagree on the length.
  if (!back || !back->rest.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no record to pick, and size - 1 below would wrap around.
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  // The remainder runs from 0 to 12, and default takes 12. A new record needs a larger divisor as
  // well as a case, and changing the divisor makes existing inputs pick different records.
  switch (data[0] % 13) {
    case 0:
      round_trip<map::basic::BasicSection>(body);
      break;
    case 1:
      round_trip<map::ranking::RankingSection>(body);
      break;
    case 2:
      round_trip<map::preview::ScenarioStartHeader>(body);
      break;
    case 3:
      round_trip<std::optional<map::playfield::PlayfieldBounds>>(body);
      break;
    case 4:
      round_trip<std::optional<skirmish_modes::mp_mode_class::MpModeClass>>(body);
      break;
    case 5:
      round_trip<map::entities::EntityCategory>(body);
      break;
    case 6:
      round_trip<std::vector<map::terrain_objects::TerrainObject>>(body);
      break;
    case 7:
      round_trip<map::houses::HouseRoster>(body);
      break;
    case 8:
      round_trip<map::events::EventCondition>(body);
      break;
    case 9:
      round_trip<map::actions::ActionEntry>(body);
      break;
    case 10:
      round_trip<map::lighting::LightingConfig>(body);
      break;
    case 11:
      round_trip<std::optional<map::lighting::PointLight>>(body);
      break;
    default:
      round_trip<std::optional<map::lighting::SavedCellLighting>>(body);
      break;
  }
  return 0;
}
