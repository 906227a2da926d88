// Reads fuzzer input as saved records of every form, in the current layout,
// under an earlier layout and as JSON text. Each read must fail cleanly or
// give a value whose bytes read back to the same value.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "save_codec_test_support.h"
#include "sim/snapshot/saved_ids.h"
#include "util/native_x87.h"
#include "util/save_codec/save_codec.h"

#include "save_codec_records.h"

using namespace save_codec_fuzz;

namespace {

// Decoding the re-encoded value gives the same bytes again.
template <class T>
void check_round_trip(const T& value) {
  // A value that can't be written is let through, as there are no bytes to compare. The comparison
  // is between the first and second encoding, not with the fuzzer's input, and working on bytes
  // means T needs no operator==.
  auto once = sc::serialize(value);
  if (!once) return;
  auto back = sc::deserialize<T>(*once);
  // Bytes left over would mean that the reader and the writer disagree on where the value ends.
  if (!back || !back->rest.empty()) std::abort();
  auto twice = sc::serialize(back->value);
  if (!twice || *twice != *once) std::abort();
}

// These tables describe the earlier layout by name. The strings must match the kSavedName of a
// type and the names its fields function passes, so renaming a field there means changing it here.
constexpr std::string_view kLegacyLacks[] = {"triple", "name", "timing"};
constexpr std::string_view kLegacyRemoves[] = {"names", "a"};
constexpr std::string_view kCellLacks[] = {"y"};
constexpr sc::FieldList kLacking[] = {{"Legacy", kLegacyLacks}, {"Cell", kCellLacks}};
constexpr sc::FieldList kRemoved[] = {{"Legacy", kLegacyRemoves}};
// Thirteen bytes, one more than three 32-bit integers fill: 1, 2 and 3 in little-endian order,
// then a 9.
constexpr std::uint8_t kTriple[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9};
constexpr std::uint8_t kShortName[] = {1};
// The field "timing" is lacking as well but gets no bytes here, so both kinds of lacking field are
// read.
constexpr sc::AbsentBytes kAbsent[] = {{"Legacy", "triple", kTriple}, {"Legacy", "name", kShortName}};
// Both variants stand last in their kVariants tables.
constexpr sc::AbsentVariant kAddedVariants[] = {{"Speed", "Added"}, {"Order", "Tagged"}};

}  // namespace

// The first byte picks the form and is not part of the record, so a seed needs it in front of its
// saved bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 4;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  switch (mode) {
    case 0: {
      auto read = sc::deserialize<Record>(input);
      if (read) {
        check_round_trip(read->value);
        (void)sim::snapshot::saved_ids::walk(read->value, 8);
      }
      break;
    }
    case 1: {
      // The input isn't advanced past this byte, so it both picks the option and is read as the
      // start of the record.
      const bool with_absent = !input.empty() && (input[0] & 1);
      const sc::PreviousLayout previous{
          .lacking_fields = kLacking,
          .absent_bytes = with_absent ? std::span<const sc::AbsentBytes>(kAbsent) : std::span<const sc::AbsentBytes>(),
          .removed_fields = kRemoved,
          .absent_variants = kAddedVariants};
      std::vector<sc::Insertion> insertions;
      std::vector<sc::Removal> removals;
      auto read = sc::deserialize_previous_with_removals<Record>(input, previous, insertions, removals);
      // The ranges are checked even when the read failed. Comparing the length with what remains
      // after the start avoids a sum that could overflow: with 10 bytes and a start of 4, the
      // length may be at most 6.
      for (const sc::Removal& r : removals) {
        if (r.start > input.size() || r.length > input.size() - r.start) std::abort();
      }
      // A position equal to the size is valid, as an insertion may fall at the very end.
      for (const sc::Insertion& i : insertions) {
        if (i.position > input.size()) std::abort();
      }
      if (read) check_round_trip(read->value);
      break;
    }
    case 2: {
      const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
      auto read = sc::from_json_text<JsonRecord>(text);
      if (read) {
        auto written = sc::to_json_text(*read);
        if (!written) std::abort();
        auto again = sc::from_json_text<JsonRecord>(*written);
        // The two written texts are compared, since the input may differ from them in spacing
        // alone.
        if (!again || *sc::to_json_text(*again) != *written) std::abort();
      }
      break;
    }
    default: {
      // Trees nest through both children and next, so this form tests recursion in the reader.
      auto read = sc::deserialize<std::vector<Tree>>(input);
      if (read) check_round_trip(read->value);
      break;
    }
  }
  return 0;
}
