// The saved forms of the util records: stored floats and their arrays, the
// pixel-conversion bounds, the native heap, sparse components, chunked
// vectors and synced values, and the extension setting.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "save_codec_test_support.h"
#include "sim/snapshot/saved_ids.h"
#include "util/extension_setting.h"
#include "util/lookup_hasher.h"
#include "util/native_heap.h"
#include "util/native_x87.h"
#include "util/pixel_conversion.h"
#include "util/save_codec/lookup_map_form.h"
#include "util/sparse.h"
#include "util/synced.h"

namespace {

using namespace codec_test;
namespace layout = util::save_codec::layout;
namespace saved_ids = sim::snapshot::saved_ids;
using util::extension_setting::ExtensionSetting;
using util::native_heap::NativeHeap;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::pixel_conversion::PixelConversionBounds;
using util::sparse::Sparse;
using util::synced::ChunkedVec;
using util::synced::Synced;

// An interned-id marker over four floats: the floats' own newtype clears it.
struct ArmedFloats {
  std::array<NativeF32Bits, 4> floats{};
};

// The plain number sits right behind the floats, so an id check still armed after them would
// wrongly apply to it.
struct AfterFloats {
  ArmedFloats armed;
  std::uint32_t plain = 0;
  static constexpr std::string_view kSavedName = "AfterFloats";
  template <class V>
  void fields(V& v) {
    v.field("armed", armed);
    v.field("plain", plain);
  }
};

// A component whose default names interned id 5.
struct Part {
  InternedId owner{5};
  // Nonzero, so that a component written as zeros would not pass for the default.
  std::int32_t health = 100;
  static constexpr std::string_view kSavedName = "Part";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("health", health);
  }
  friend bool operator==(const Part&, const Part&) = default;
};

struct Holder {
  // May hold no component at all, in which case reading it gives the default Part.
  Sparse<Part> part;
  static constexpr std::string_view kSavedName = "Holder";
  template <class V>
  void fields(V& v) {
    v.field("part", part);
  }
};

// The same record with the component held plainly.
struct PlainHolder {
  Part part;
  // The same saved name as the sparse record, because the layout descriptions of the two are
  // compared whole.
  static constexpr std::string_view kSavedName = "Holder";
  template <class V>
  void fields(V& v) {
    v.field("part", part);
  }
};

// Exact floats in the forms the rules records hold them, beside a setting.
struct FloatRecord {
  std::array<NativeF64Bits, 11> verses{};
  std::optional<NativeF32Bits> cost;
  // The default has index 1 while zero bytes decode to index 0, so the older-layout test can tell
  // which of them was used.
  ExtensionSetting setting = ExtensionSetting::On;
  std::array<std::optional<NativeF64Bits>, 2> overrides{};
  static constexpr std::string_view kSavedName = "FloatRecord";
  template <class V>
  void fields(V& v) {
    v.field("verses", verses);
    v.field("cost", cost);
    v.field("setting", setting);
    v.field("overrides", overrides);
  }
};

struct Grid {
  ChunkedVec<std::uint8_t> counts;
  Synced<std::vector<std::string>> names;
  static constexpr std::string_view kSavedName = "Grid";
  template <class V>
  void fields(V& v) {
    v.field("counts", counts);
    v.field("names", names);
  }
};

struct PlainGrid {
  std::vector<std::uint8_t> counts;
  std::vector<std::string> names;
  // Shares its saved name with Grid for the same reason as the two Holder records.
  static constexpr std::string_view kSavedName = "Grid";
  template <class V>
  void fields(V& v) {
    v.field("counts", counts);
    v.field("names", names);
  }
};

}  // namespace

template <>
struct util::save_codec::NewtypeForm<ArmedFloats> {
  // The id check goes by this name, so the wrapper arms it although it holds floats and no id.
  static constexpr std::string_view kName = "InternedId";
  using Inner = std::array<NativeF32Bits, 4>;
  static const Inner& get(const ArmedFloats& a) { return a.floats; }
  static void set(ArmedFloats& a, Inner floats) { a.floats = floats; }
};

namespace {

// Built from raw bits so that NaN payloads and the sign of zero never pass through a
// floating-point conversion.
NativeF32Bits f32(std::uint32_t bits) { return NativeF32Bits::from_bits(bits); }
NativeF64Bits f64(std::uint64_t bits) { return NativeF64Bits::from_bits(bits); }

// Reads a T from the bytes with a reader of its own; the error text (or "ok")
// and the bytes left.
template <class T>
std::pair<std::string, std::size_t> read_and_rest(const std::vector<std::uint8_t>& input) {
  // The reader is kept in hand because its position after a failure is part of what the tests
  // check.
  sc::Deserializer d(input);
  T value{};
  auto r = sc::read_value(d, value);
  // The outcome is already settled when the remaining count is taken, so the count shows where the
  // read stopped.
  return {r ? std::string("ok") : r.error().message(), d.remaining()};
}

TEST(SavedForms, StoredFloatArraysAreTheirBitsBackToBack) {
  // In order: 1.0, negative zero, a NaN with a payload, the smallest positive value, and all bits
  // set.
  const std::array<NativeF32Bits, 5> five = {f32(0x3F800000), f32(0x80000000), f32(0x7FC00001), f32(1),
                                             f32(0xFFFFFFFF)};
  // Each float is four bytes, lowest byte first, and no count precedes them because the array's
  // length is fixed by its type.
  EXPECT_EQ(encoded(five), "00 00 80 3f 00 00 00 80 01 00 c0 7f 01 00 00 00 ff ff ff ff");
  const std::array<NativeF64Bits, 3> three = {f64(0x3FF0000000000000), f64(0x8000000000000000),
                                              f64(0x7FF8000000000001)};
  EXPECT_EQ(encoded(three), "00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 00 80 01 00 00 00 00 00 f8 7f");
  const std::array<NativeF64Bits, 4> four = {f64(1), f64(2), f64(0xFFF0000000000000), f64(0x0123456789ABCDEF)};
  EXPECT_EQ(encoded(four),
            "01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 f0 ff ef cd ab 89 67 45 23 01");

  // Every pattern, NaN payloads and negative zero among them, comes back.
  auto five_back = sc::deserialize<std::array<NativeF32Bits, 5>>(*sc::serialize(five));
  ASSERT_TRUE(five_back);
  // Compared by bits, since a NaN is unequal to itself and negative zero equals zero.
  for (std::size_t i = 0; i < five.size(); ++i) EXPECT_EQ(five_back->value[i].bits(), five[i].bits());
  auto four_back = sc::deserialize<std::array<NativeF64Bits, 4>>(*sc::serialize(four));
  ASSERT_TRUE(four_back);
  for (std::size_t i = 0; i < four.size(); ++i) EXPECT_EQ(four_back->value[i].bits(), four[i].bits());

  // JSON carries the bit pattern as an unsigned integer, so 1.0 shows as 1065353216. This keeps
  // NaNs, which JSON numbers cannot express.
  EXPECT_EQ(*sc::to_json_text(std::array<NativeF32Bits, 2>{f32(0x3F800000), f32(0xFFFFFFFF)}),
            "[1065353216,4294967295]");
  // A fixed array is described as a tuple with one entry per element, and the element type is then
  // defined once.
  EXPECT_EQ((*layout::describe<std::array<NativeF64Bits, 3>>()),
            "(NativeF64Bits,NativeF64Bits,NativeF64Bits)\nNativeF64Bits struct(u64)\n");
  EXPECT_EQ((*layout::describe<std::array<NativeF32Bits, 5>>()),
            "(NativeF32Bits,NativeF32Bits,NativeF32Bits,NativeF32Bits,NativeF32Bits)\nNativeF32Bits struct(u32)\n");
}

TEST(SavedForms, ShortFloatArraysFailAfterTheElementsRead) {
  struct Case {
    std::size_t available;
    std::string error;
    std::size_t left;
  };
  // An array of three doubles from 20 bytes reads two, then stops.
  for (const Case& c :
       {Case{20, "unexpected end of input", 4}, Case{24, "ok", 0}, Case{7, "unexpected end of input", 7}}) {
    // An element that does not fit takes nothing: 20 bytes give two doubles and leave 4, and 7
    // bytes give none and leave all 7.
    EXPECT_EQ((read_and_rest<std::array<NativeF64Bits, 3>>(std::vector<std::uint8_t>(c.available, 0x11))),
              std::make_pair(c.error, c.left))
        << c.available;
  }
  for (const Case& c : {Case{31, "unexpected end of input", 7}, Case{32, "ok", 0}, Case{33, "ok", 1}}) {
    // From 31 bytes three doubles are read and 7 remain; from 33 the array is complete and the
    // extra byte stays unread.
    EXPECT_EQ((read_and_rest<std::array<NativeF64Bits, 4>>(std::vector<std::uint8_t>(c.available, 0x22))),
              std::make_pair(c.error, c.left))
        << c.available;
  }
  for (const Case& c :
       {Case{19, "unexpected end of input", 3}, Case{20, "ok", 0}, Case{0, "unexpected end of input", 0}}) {
    // From 19 bytes four floats are read and 3 remain. Empty input fails too, because a fixed
    // array cannot be shorter.
    EXPECT_EQ((read_and_rest<std::array<NativeF32Bits, 5>>(std::vector<std::uint8_t>(c.available, 0x33))),
              std::make_pair(c.error, c.left))
        << c.available;
  }
}

TEST(SavedForms, FloatArraysClearTheArmedIdCheck) {
  AfterFloats record;
  // Far above the limit of 1 used below, so taking any of these patterns for an id would fail the
  // walk.
  record.armed.floats.fill(f32(0xFFFFFFFF));
  record.plain = 0xFFFFFFFF;
  // Armed by the marker, the first float's own newtype disarms the check:
  // no bit pattern is taken for an id, and the plain number after passes.
  EXPECT_TRUE(saved_ids::walk(record, 1));
  // Under a limit of 0 no id at all is acceptable, so passing means that none was looked for.
  EXPECT_TRUE(saved_ids::walk(std::array<NativeF32Bits, 4>{}, 0));
}

TEST(SavedForms, PixelConversionBoundsBytes) {
  // The defaults are 472 (0x01D8) and 448 (0x01C0), each a signed 32-bit value with its lowest
  // byte first.
  EXPECT_EQ(encoded(PixelConversionBounds{}), "d8 01 00 00 c0 01 00 00");
  EXPECT_EQ(encoded(PixelConversionBounds{-1, 0x01020304}), "ff ff ff ff 04 03 02 01");
  auto back = sc::deserialize<PixelConversionBounds>(bytes("ff ff ff ff 04 03 02 01 99"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, (PixelConversionBounds{-1, 0x01020304}));
  // The trailing 99 is handed back as the rest and is not an error.
  EXPECT_EQ(back->rest.size(), 1u);
  EXPECT_EQ(read_error<PixelConversionBounds>("d8 01 00 00 c0 01 00"), "unexpected end of input");

  // An older layout without "height" writes the width alone.
  static constexpr std::string_view kHeight[] = {"height"};
  static constexpr sc::FieldList kAbsent[] = {{"PixelConversionBounds", kHeight}};
  EXPECT_EQ(hex(*sc::serialize_older(PixelConversionBounds{}, kAbsent)), "d8 01 00 00");
  EXPECT_EQ(*layout::describe<PixelConversionBounds>(),
            "PixelConversionBounds\nPixelConversionBounds struct{width:i32,height:i32}\n");
}

TEST(SavedForms, PixelConversionBoundsOlderLayouts) {
  static constexpr std::string_view kHeight[] = {"height"};
  static constexpr sc::FieldList kLacking[] = {{"PixelConversionBounds", kHeight}};
  static constexpr std::uint8_t kDefaultHeight[] = {0xC0, 0x01, 0x00, 0x00};
  // The bytes of 448, so that the older record gets the usual height instead of zero.
  static constexpr sc::AbsentBytes kSupplied[] = {{"PixelConversionBounds", "height", kDefaultHeight}};
  // A width of 16 and nothing after it.
  const auto input = bytes("10 00 00 00");
  struct Case {
    sc::PreviousLayout previous;
    std::int32_t height;
  };
  for (const Case& c :
       {Case{{.lacking_fields = kLacking, .absent_bytes = kSupplied}, 448}, Case{{.lacking_fields = kLacking}, 0}}) {
    std::vector<sc::Insertion> insertions;
    std::vector<sc::Removal> removals;
    auto read = sc::deserialize_previous_with_removals<PixelConversionBounds>(input, c.previous, insertions, removals);
    ASSERT_TRUE(read) << read.error().message();
    // The height is 448 when bytes are supplied for it and 0 when the field is only listed as
    // lacking.
    EXPECT_EQ(read->value, (PixelConversionBounds{16, c.height}));
    ASSERT_EQ(insertions.size(), 1u);
    // The insertion falls at the very end of the input, after the four bytes of width.
    EXPECT_EQ(insertions[0].position, 4u);
    EXPECT_EQ(insertions[0].bytes.size(), 4u);
    EXPECT_TRUE(removals.empty());
  }
}

TEST(SavedForms, PixelConversionBoundsJson) {
  EXPECT_EQ(*sc::to_json_text(PixelConversionBounds{}), R"({"width":472,"height":448})");
  struct Case {
    const char* document;
    const char* outcome;  // "w,h" or the error text
  };
  // Members may come in any order and unknown ones are skipped, while a missing or repeated one is
  // refused. An array is accepted in field order if it has exactly two elements, and numbers must
  // fit i32.
  const Case cases[] = {
      {R"({"width":10,"height":20})", "10,20"},
      {R"({"height":20,"width":10})", "10,20"},
      {R"({"width":10,"other":[1,{}],"height":20})", "10,20"},
      {R"([10,20])", "10,20"},
      {R"([-5,2147483647])", "-5,2147483647"},
      {R"({"width":10})", "missing field `height`"},
      {R"({"width":10,"height":20,"width":11})", "duplicate field `width`"},
      {R"([10])", "invalid length 1, expected struct PixelConversionBounds with 2 elements"},
      {R"([10,20,30])", "invalid length 3, expected fewer elements in array"},
      {R"("wide")", "invalid type: string \"wide\", expected struct PixelConversionBounds"},
      {R"({"width":"10","height":20})", "invalid type: string \"10\", expected i32"},
      {R"({"width":2147483648,"height":20})", "invalid value: integer `2147483648`, expected i32"},
  };
  for (const Case& c : cases) {
    auto read = sc::from_json_text<PixelConversionBounds>(c.document);
    // Reading JSON gives the value directly, with no leftover part as in the binary reads.
    const std::string outcome = read ? fmt::format("{},{}", read->width, read->height) : read.error().message();
    EXPECT_EQ(outcome, c.outcome) << c.document;
  }
}

TEST(SavedForms, NativeHeap) {
  // The 10 is a bound stored beside the slots; it does not fill the heap or fix the number of
  // slots.
  NativeHeap<std::uint32_t> heap(10);
  heap.slots = {3, 5, 0xFFFFFFFF};
  // A count of 3, the slots in the order they are held, then the bound as eight bytes.
  EXPECT_EQ(encoded(heap), "03 00 00 00 00 00 00 00 03 00 00 00 05 00 00 00 ff ff ff ff 0a 00 00 00 00 00 00 00");
  auto back = sc::deserialize<NativeHeap<std::uint32_t>>(*sc::serialize(heap));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value.slots, heap.slots);
  EXPECT_EQ(back->value.size, 10u);
  EXPECT_EQ(encoded(NativeHeap<std::uint32_t>()), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

  static constexpr std::string_view kSlots[] = {"slots"};
  static constexpr sc::FieldList kAbsent[] = {{"NativeHeap", kSlots}};
  // Leaving out slots drops both the count and the items, so only the bound remains.
  EXPECT_EQ(hex(*sc::serialize_older(heap, kAbsent)), "0a 00 00 00 00 00 00 00");

  // A count the bytes do not back fails before anything large is allocated.
  EXPECT_EQ(read_error<NativeHeap<std::uint32_t>>("00 00 00 00 00 01 00 00 01 00 00 00"), "unexpected end of input");
  // The slots are a valid empty list here; it is the eight-byte bound that stops after four bytes.
  EXPECT_EQ(read_error<NativeHeap<std::uint32_t>>("00 00 00 00 00 00 00 00 0a 00 00 00"), "unexpected end of input");
  EXPECT_EQ(*layout::describe<NativeHeap<std::uint32_t>>(), "NativeHeap\nNativeHeap struct{slots:seq<u32>,size:u64}\n");
}

TEST(SavedForms, LoadedHeapsAreCheckedAgainstTheirOwnersEntries) {
  struct Case {
    std::vector<std::uint32_t> slots;
    std::size_t size;
    std::size_t entries;
    bool fits;
  };
  // To fit, there must be fewer slots than the bound and every slot must be below the number of
  // entries: three slots pass with a bound of 4 and fail with 3. An empty heap fits even when the
  // bound is 0.
  const Case cases[] = {
      {{}, 0, 0, true},
      {{0, 2, 1}, 4, 3, true},
      {{0, 2, 1}, 3, 3, false},  // more elements than the bound admits
      {{0, 3}, 4, 3, false},     // a slot past the entries
      {{0xFFFFFFFF}, 10, 5, false},
      {{4}, 2, 5, true},
  };
  for (const Case& c : cases) {
    // What the reader accepts, the check then sorts out.
    NativeHeap<std::uint32_t> heap(c.size);
    heap.slots = c.slots;
    auto back = sc::deserialize<NativeHeap<std::uint32_t>>(*sc::serialize(heap));
    // Reading succeeds in every case, including those that do not fit, so code that loads a heap
    // has to call the check itself.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value.slots_fit(c.entries), c.fits) << c.slots.size() << " in " << c.size;
  }
}

TEST(SavedForms, HashedMapsAreWrittenInKeyByteOrder) {
  using Members = util::lookup_hasher::LookupMap<std::uint64_t, std::uint64_t>;
  Members members;
  // Keys 1 and 256 are chosen because number order and byte order disagree: 256 is stored as 00 01
  // and so comes before 01 00. A fixed order makes the output independent of how the map hashes.
  members[1] = 10;
  members[256] = 20;
  EXPECT_EQ(
      encoded(members),
      "02 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 14 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 0a 00 00 00 "
      "00 00 00 00");
  EXPECT_EQ(encoded(Members{}), "00 00 00 00 00 00 00 00");
  // A key stored twice reads as one entry with the later value.
  auto back = sc::deserialize<Members>(
      bytes("02 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 02 00 00 "
            "00 00 00 00 00"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->value.size(), 1u);
  EXPECT_EQ(back->value.at(5), 2u);
  // The key is whole but its value has one byte of eight.
  EXPECT_EQ(read_error<Members>("01 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 01"), "unexpected end of input");
  EXPECT_EQ(*layout::describe<Members>(), "map<u64,u64>\n");
}

TEST(SavedForms, ExactFloatFieldsOfOlderLayouts) {
  FloatRecord record;
  record.verses.fill(f64(0x3FF0000000000000));
  record.cost = f32(0x3F800000);
  // Only the second override is set, so the array mixes an absent value with a present one.
  record.overrides[1] = f64(0x3FF0000000000000);
  record.setting = ExtensionSetting::Off;
  const auto current = *sc::serialize(record);
  // Eleven doubles take 88 bytes, the present cost 1 + 4, the setting 4, and the overrides 1 for
  // the absent one plus 9 for the present one.
  ASSERT_EQ(current.size(), 88u + 5 + 4 + 10);
  // The overrides start at 88 + 5 + 4 = 97: a lone absent tag, then a present tag and the bits of
  // 1.0.
  EXPECT_EQ(hex(std::span(current).subspan(97)), "00 01 00 00 00 00 00 00 f0 3f");
  EXPECT_EQ(*layout::describe<FloatRecord>(),
            "FloatRecord\nExtensionSetting enum{Auto,On,Off}\nFloatRecord struct{verses:(NativeF64Bits,NativeF64Bits,"
            "NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,NativeF64Bits,"
            "NativeF64Bits,NativeF64Bits),cost:option<NativeF32Bits>,setting:ExtensionSetting,overrides:(option<"
            "NativeF64Bits>,option<NativeF64Bits>)}\nNativeF32Bits struct(u32)\nNativeF64Bits struct(u64)\n");

  // Each lacking field reads nothing and decodes from zero bytes (zero bits
  // for the floats, absent for the optionals, index 0 `Auto` for the
  // setting, not the record's default `On`), recording the bytes it used; a
  // registered default too short for the value is refused.
  static constexpr std::uint8_t kShort[40] = {};
  static constexpr std::string_view kVerses[] = {"verses"};
  static constexpr std::string_view kCost[] = {"cost"};
  static constexpr std::string_view kSetting[] = {"setting"};
  static constexpr std::string_view kOverrides[] = {"overrides"};
  struct Case {
    std::span<const std::string_view> lacking;
    // Empty means that no default is registered for the field, and zeros are used.
    std::span<const std::uint8_t> absent;
    const char* outcome;
    std::size_t inserted;
  };
  // The short default has 40 bytes, enough for five of the eleven doubles. The other sizes are the
  // zero bytes decoding takes: one tag for cost, four bytes for the setting, one tag for each
  // override.
  const Case cases[] = {
      {kVerses, {}, "ok", 88},   {kVerses, kShort, "unexpected end of input", 0},
      {kCost, {}, "ok", 1},      {kSetting, {}, "ok", 4},
      {kOverrides, {}, "ok", 2},
  };
  for (const Case& c : cases) {
    const sc::FieldList lacking[] = {{"FloatRecord", c.lacking}};
    const sc::AbsentBytes absent[] = {{"FloatRecord", c.lacking[0], c.absent}};
    sc::PreviousLayout previous{.lacking_fields = lacking};
    // Attached only when there are bytes, because a registered entry that is empty makes the read
    // fail instead of falling back to zeros.
    if (!c.absent.empty()) previous.absent_bytes = absent;
    // Written with the same list that the read treats as lacking, so the two sides agree on which
    // bytes are missing.
    const auto old = *sc::serialize_older(record, lacking);
    std::vector<sc::Insertion> insertions;
    std::vector<sc::Removal> removals;
    auto read = sc::deserialize_previous_with_removals<FloatRecord>(old, previous, insertions, removals);
    ASSERT_EQ(read ? std::string("ok") : read.error().message(), c.outcome) << c.lacking[0];
    // The refused default has matched its expected error by now, and there is no value to look at.
    if (!read) continue;
    ASSERT_EQ(insertions.size(), 1u) << c.lacking[0];
    EXPECT_EQ(insertions[0].bytes.size(), c.inserted) << c.lacking[0];
    const FloatRecord& got = read->value;
    const std::string_view field = c.lacking[0];
    // Each iteration also checks the fields that were not lacking, which catches a reader that
    // loses its place after the gap.
    EXPECT_EQ(got.verses[3].bits(), field == "verses" ? 0u : record.verses[3].bits());
    EXPECT_EQ(got.cost.has_value(), field != "cost");
    EXPECT_EQ(got.setting, field == "setting" ? ExtensionSetting::Auto : ExtensionSetting::Off);
    // These are the sizes the record's own values take, not the inserted ones: cost drops 5 bytes
    // but is read back from 1, and the overrides drop 10 but are read back from 2.
    EXPECT_EQ(old.size(), current.size() - (field == "verses"    ? 88
                                            : field == "cost"    ? 5
                                            : field == "setting" ? 4
                                                                 : 10));
    EXPECT_EQ(got.overrides[1].has_value(), field != "overrides");
  }
}

TEST(SavedForms, SparseComponentsSaveTheValueReadingGives) {
  Holder absent;
  Holder present_default;
  // Asking for write access makes the component present even though nothing in it changes.
  present_default.part.write();
  Holder changed;
  changed.part.write().health = 7;
  EXPECT_EQ(encoded(absent), "05 00 00 00 64 00 00 00");
  // Presence itself is not saved, so an absent component and a present default give the same
  // bytes.
  EXPECT_EQ(encoded(present_default), encoded(absent));
  EXPECT_EQ(encoded(changed), "05 00 00 00 07 00 00 00");
  EXPECT_EQ(encoded(changed), encoded(PlainHolder{Part{InternedId{5}, 7}}));

  // Loading turns a component equal to the default into an absent one.
  auto loaded_default = sc::deserialize<Holder>(*sc::serialize(present_default));
  ASSERT_TRUE(loaded_default);
  // It was present when written, but its value equals the default, so loading leaves it absent.
  EXPECT_FALSE(loaded_default->value.part.is_present());
  auto loaded_changed = sc::deserialize<Holder>(*sc::serialize(changed));
  ASSERT_TRUE(loaded_changed);
  EXPECT_TRUE(loaded_changed->value.part.is_present());
  EXPECT_EQ(loaded_changed->value.part->health, 7);
  EXPECT_EQ(read_error<Holder>("05 00 00 00 07 00 00"), "unexpected end of input");

  // JSON and the layout are those of the component itself.
  EXPECT_EQ(*sc::to_json_text(absent), R"({"part":{"owner":5,"health":100}})");
  auto json = sc::from_json_text<Holder>(R"({"part":{"owner":5,"health":100}})");
  ASSERT_TRUE(json);
  EXPECT_FALSE(json->part.is_present());
  // Matching descriptions mean a component can move between plain and sparse storage without
  // changing the saved layout.
  EXPECT_EQ(layout::describe<Holder>(), layout::describe<PlainHolder>());
  EXPECT_EQ(*layout::describe<Holder>(),
            "Holder\nHolder struct{part:Part}\nInternedId struct(u32)\nPart struct{owner:InternedId,health:i32}\n");

  // An empty holder walks the shared default, whose id is checked.
  auto walked = saved_ids::walk(absent, 5);
  ASSERT_FALSE(walked);
  // The error names the struct and field inside the component, not the holder. Id 5 fails because
  // an id must be below the limit.
  EXPECT_EQ(walked.error(), saved_ids::SavedIdError::unknown("Part", "owner", 5));
  EXPECT_TRUE(saved_ids::walk(absent, 6));
  // Walking read the shared default without creating a component in the holder.
  EXPECT_FALSE(absent.part.is_present());
}

TEST(SavedForms, ChunkedVectorsAndSyncedValuesSaveTheirItems) {
  std::vector<std::uint8_t> counts(600);
  // The cast keeps the low byte, so the values wrap: item 37 is 259 and is stored as 3.
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<std::uint8_t>(i * 7);
  Grid grid{ChunkedVec<std::uint8_t>(counts), Synced<std::vector<std::string>>({"ab"})};
  // Writing one item through the chunked vector, with the same change made to the plain copy,
  // shows that saving picks up later writes. The item was 300 * 7 = 2100, stored as 52.
  grid.counts.write(300) = 1;
  counts[300] = 1;
  const PlainGrid plain{counts, {"ab"}};
  EXPECT_EQ(*sc::serialize(grid), *sc::serialize(plain));
  // Two empty lists, each an eight-byte count of zero.
  EXPECT_EQ(hex(*sc::serialize(Grid{})), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

  auto back = sc::deserialize<Grid>(*sc::serialize(grid));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value.counts, grid.counts);
  // Saved data says nothing about chunks; they are rebuilt from the 600 items on loading.
  EXPECT_EQ(back->value.counts.chunk_count(), 3u);
  // The write made before saving is not carried over, so the loaded vector starts its count again.
  EXPECT_EQ(back->value.counts.writes(), 0u);
  EXPECT_EQ(back->value.names.get(), std::vector<std::string>{"ab"});
  // A loaded value counts as changed, so whoever follows it will pick it up.
  EXPECT_TRUE(back->value.names.changed());
  // A loaded vector is new: its first sync copies everything.
  ChunkedVec<std::uint8_t> copy(std::vector<std::uint8_t>(600));
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  // The target already has the right length, so the range reported comes from the source being new
  // and not from a difference in size.
  back->value.counts.sync_into_ranges(copy, [&](std::size_t a, std::size_t b) { ranges.emplace_back(a, b); });
  EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 600}}));
  EXPECT_EQ(copy, grid.counts);

  EXPECT_EQ(*sc::to_json_text(Grid{ChunkedVec<std::uint8_t>({1, 2}), Synced<std::vector<std::string>>({"x"})}),
            R"({"counts":[1,2],"names":["x"]})");
  EXPECT_EQ(layout::describe<Grid>(), layout::describe<PlainGrid>());
  // The count promises two items and only one follows.
  EXPECT_EQ(read_error<Grid>("02 00 00 00 00 00 00 00 01"), "unexpected end of input");
}

TEST(SavedForms, ChunkedVectorWalkStopsAtTheFirstBadItem) {
  std::vector<InternedId> ids(700, InternedId{1});
  // Both bad ids lie well inside the vector and have different values, so the error tells which
  // was met first.
  ids[300] = InternedId{9};
  ids[500] = InternedId{8};
  const ChunkedVec<InternedId> vec(ids);
  auto walked = saved_ids::walk(vec, 2);
  ASSERT_FALSE(walked);
  // Id 9 at index 300 is reported before id 8 at index 500: the order is by position, not by
  // value.
  EXPECT_EQ(walked.error().id(), 9u);
  // Under a limit of 10 all three ids are acceptable and the walk covers the whole vector.
  EXPECT_TRUE(saved_ids::walk(vec, 10));
}

TEST(SavedForms, ExtensionSettingIsAnEnumOfThreeUnitVariants) {
  struct Case {
    ExtensionSetting setting;
    const char* bytes;
    const char* json;
  };
  for (const Case& c :
       {Case{ExtensionSetting::Auto, "00 00 00 00", "\"Auto\""}, Case{ExtensionSetting::On, "01 00 00 00", "\"On\""},
        Case{ExtensionSetting::Off, "02 00 00 00", "\"Off\""}}) {
    // The tag is the variant's index in four bytes, whereas the JSON below uses the name.
    EXPECT_EQ(encoded(c.setting), c.bytes);
    auto back = sc::deserialize<ExtensionSetting>(bytes(c.bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value, c.setting);
    EXPECT_EQ(*sc::to_json_text(c.setting), c.json);
  }
  EXPECT_EQ(read_error<ExtensionSetting>("03 00 00 00"),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  // The tag is read as unsigned, so all bits set is reported as 4294967295 and not as -1.
  EXPECT_EQ(read_error<ExtensionSetting>("ff ff ff ff"),
            "invalid value: integer `4294967295`, expected variant index 0 <= i < 3");
  EXPECT_EQ(read_error<ExtensionSetting>("02 00 00"), "unexpected end of input");
  EXPECT_EQ(*layout::describe<ExtensionSetting>(), "ExtensionSetting\nExtensionSetting enum{Auto,On,Off}\n");
}

}  // namespace
