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

namespace {

namespace sc = util::save_codec;

struct Component {
  std::int32_t level = 3;
  std::array<util::native_x87::NativeF64Bits, 4> factors{};
  static constexpr std::string_view kSavedName = "Component";
  template <class V>
  void fields(V& v) {
    v.field("level", level);
    v.field("factors", factors);
  }
  friend bool operator==(const Component& a, const Component& b) {
    if (a.level != b.level) return false;
    for (std::size_t i = 0; i < a.factors.size(); ++i) {
      if (a.factors[i].bits() != b.factors[i].bits()) return false;
    }
    return true;
  }
};

struct Records {
  sim::rng::SimRng rng;
  util::pixel_conversion::PixelConversionBounds bounds;
  util::native_heap::NativeHeap<std::uint32_t> heap;
  util::extension_setting::ExtensionSetting setting = util::extension_setting::ExtensionSetting::Auto;
  util::sparse::Sparse<Component> part;
  util::synced::ChunkedVec<std::uint8_t> counts;
  util::synced::Synced<std::vector<std::string>> names;
  std::array<util::native_x87::NativeF32Bits, 5> plant{};
  static constexpr std::string_view kSavedName = "Records";
  template <class V>
  void fields(V& v) {
    v.field("rng", rng);
    v.field("bounds", bounds);
    v.field("heap", heap);
    v.field("setting", setting);
    v.field("part", part);
    v.field("counts", counts);
    v.field("names", names);
    v.field("plant", plant);
  }
};

constexpr std::string_view kRngLacks[] = {"index_b"};
constexpr std::string_view kBoundsLacks[] = {"height"};
constexpr sc::FieldList kLacking[] = {{"SimRng", kRngLacks}, {"PixelConversionBounds", kBoundsLacks}};

void check(const Records& records) {
  sim::rng::SimRng rng = records.rng;
  for (int i = 0; i < 300; ++i) (void)rng.next_u32();
  auto once = sc::serialize(records);
  if (!once) std::abort();
  auto back = sc::deserialize<Records>(*once);
  if (!back || !back->rest.empty()) std::abort();
  if (*sc::serialize(back->value) != *once) std::abort();
  (void)sim::snapshot::saved_ids::walk(records, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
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
        if (!again || *sc::to_json_text(*again) != *written) std::abort();
      }
      break;
    }
  }
  return 0;
}
