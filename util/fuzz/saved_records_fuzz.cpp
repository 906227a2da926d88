// Reads fuzzer input as the saved and JSON forms of the util records. Each
// read must fail cleanly or give a value that writes back to what was read;
// a generator read back must be able to draw.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/rng/sim_rng_saved.h"
#include "sim/snapshot/saved_ids.h"
#include "util/extension_setting.h"
#include "util/native_heap.h"
#include "util/native_x87.h"
#include "util/pixel_conversion.h"
#include "util/save_codec/save_codec.h"
#include "util/sparse.h"
#include "util/synced.h"

#include "saved_records.h"

namespace {

namespace sc = util::save_codec;
using namespace saved_records_fuzz;

// The first input byte, modulo 3, picks the reader: saved form, previous saved form or JSON. A
// value that reads successfully goes to check, which draws from its generator and round-trips it
// through the codec, while a rejected input simply ends the run. A broken round trip aborts, so
// the fuzzer records the input as a crash.
constexpr std::string_view kRngLacks[] = {"index_b"};
constexpr std::string_view kBoundsLacks[] = {"height"};
constexpr sc::FieldList kLacking[] = {{"SimRng", kRngLacks}, {"PixelConversionBounds", kBoundsLacks}};

void check(const Records& records) {
  // Draws from a copy, so the records serialized below are still those that were read.
  sim::rng::SimRng rng = records.rng;
  for (int i = 0; i < 300; ++i) (void)rng.next_u32();
  auto once = sc::serialize(records);
  if (!once) std::abort();
  auto back = sc::deserialize<Records>(*once);
  if (!back || !back->rest.empty()) std::abort();
  // Compares bytes rather than values, so the record types need no equality operator here.
  if (*sc::serialize(back->value) != *once) std::abort();
  (void)sim::snapshot::saved_ids::walk(records, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Skips the selector byte; a one-byte input leaves an empty span, which the readers must also
  // handle.
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      auto read = sc::deserialize<Records>(input);
      if (read) check(read->value);
      break;
    }
    case 1: {
      std::vector<sc::Insertion> insertions;
      std::vector<sc::Removal> removals;
      auto read =
          sc::deserialize_previous_with_removals<Records>(input, {.lacking_fields = kLacking}, insertions, removals);
      if (read) check(read->value);
      break;
    }
    default: {
      const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
      auto read = sc::from_json_text<Records>(text);
      if (read) {
        check(*read);
        auto written = sc::to_json_text(*read);
        if (!written) std::abort();
        auto again = sc::from_json_text<Records>(*written);
        // Compares the two written texts, not the input, whose spacing may differ from the
        // writer's.
        if (!again || *sc::to_json_text(*again) != *written) std::abort();
      }
      break;
    }
  }
  return 0;
}
