// Reading records saved under an earlier layout field by field, the
// insertions and removals that read records, and the entry points.

#include <gtest/gtest.h>

#include "save_codec_test_support.h"

namespace {

using namespace codec_test;

// Fields are stored in the order fields() visits them: 4 bytes for a, 8 for pair, a tag byte for
// maybe plus 4 more when it is present, an 8-byte count ahead of names, and 2 for tail. Reordering
// the calls would move the offsets the tests expect.
struct Legacy {
  std::int32_t a = 0;
  std::array<std::int32_t, 2> pair{};
  std::optional<std::int32_t> maybe;
  std::vector<std::string> names;
  std::uint16_t tail = 0;
  static constexpr std::string_view kSavedName = "Legacy";
  template <class V>
  void fields(V& v) {
    v.field("a", a);
    v.field("pair", pair);
    v.field("maybe", maybe);
    v.field("names", names);
    v.field("tail", tail);
  }
};

// The one-byte head shifts Legacy, so expected positions count from the start of the whole input:
// pair at 1 + 4 = 5, maybe at 13, names at 14, and tail at 22 when maybe is absent and names is
// empty.
struct Holder {
  std::uint8_t head = 0;
  Legacy legacy;
  static constexpr std::string_view kSavedName = "Holder";
  template <class V>
  void fields(V& v) {
    v.field("head", head);
    v.field("legacy", legacy);
  }
};

struct NoFields {
  static constexpr std::string_view kSavedName = "NoFields";
  template <class V>
  void fields(V&) {}
};

enum class Tier { Low, High, Added };

// Notes the older-layout flag when it is read.
struct Probe {
  bool seen = false;
  static constexpr std::string_view kSavedName = "Probe";
  template <class V>
  void fields(V&) {
    // Sampled while the codec visits the record, which is the only moment the flag of the running
    // read can be seen from inside. No field is read, so empty input is enough.
    seen = sc::historical_layout();
  }
};

// A read under a layout; the lists are checked by the caller.
struct Read {
  std::expected<sc::Decoded<Holder>, sc::Error> result;
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
};

Read read_holder(std::string_view hex_text, const sc::PreviousLayout& previous) {
  // Static so that whatever the result still refers to in the input outlives this call. The next
  // call overwrites it, so finish with one Read's leftover bytes before starting another.
  static std::vector<std::uint8_t> input;
  input = bytes(hex_text);
  Read read;
  read.result = sc::deserialize_previous_with_removals<Holder>(input, previous, read.insertions, read.removals);
  return read;
}

constexpr std::string_view kPairAndMaybe[] = {"pair", "maybe"};
constexpr std::string_view kNames[] = {"names"};
constexpr std::string_view kTail[] = {"tail"};

TEST(SaveCodecPreviousLayout, LackingFieldsReadZerosAndRecordInsertions) {
  // Legacy is named by two entries on purpose: the lists of all entries for a struct have to be
  // combined, not just the first one found.
  static constexpr sc::FieldList kLacking[] = {{"Legacy", kPairAndMaybe}, {"Legacy", kNames}};
  const sc::PreviousLayout previous{.lacking_fields = kLacking};
  // Stored: head, a, tail (the older layout had no pair, maybe, names).
  Read read = read_holder("09 05 00 00 00 07 00", previous);
  ASSERT_TRUE(read.result) << read.result.error().message();
  const Legacy& legacy = read.result->value.legacy;
  EXPECT_EQ(legacy.a, 5);
  EXPECT_EQ(legacy.pair, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_FALSE(legacy.maybe);
  EXPECT_TRUE(legacy.names.empty());
  // With three fields skipped, tail comes from bytes 5 and 6, directly after a.
  EXPECT_EQ(legacy.tail, 7);
  // One insertion is recorded per lacking field, not per list entry: two entries, three fields.
  ASSERT_EQ(read.insertions.size(), 3u);
  // Three lacking fields in a row: one position, in field order.
  for (const auto& insertion : read.insertions) EXPECT_EQ(insertion.position, 5u);
  // The sizes are what decoding took from the zeros: two 4-byte integers for pair, a lone absent
  // tag for maybe, and an 8-byte count of zero for names.
  EXPECT_EQ(read.insertions[0].bytes.size(), 8u);
  EXPECT_EQ(read.insertions[1].bytes.size(), 1u);
  EXPECT_EQ(read.insertions[2].bytes.size(), 8u);
  // Compares addresses, not contents: the insertion refers to the shared zero block instead of
  // holding a copy.
  EXPECT_EQ(read.insertions[0].bytes.data(), sc::kZeros.data());
  EXPECT_TRUE(read.removals.empty());
  // The stored 1 + 4 + 2 = 7 bytes are used up, so the inserted bytes never count against the
  // input.
  EXPECT_TRUE(read.result->rest.empty());
}

// A record whose defaults are not zero: an older layout that lacks a field
// without absent bytes decodes it from zero bytes, never from the default.
struct Policy {
  std::uint8_t head = 0;
  // Nonzero, so a reader that left the default in place would be told apart from one that decoded
  // zeros.
  std::uint64_t flags = 0x86060000u;
  // Present but false, which is stored as 01 00. Zero bytes give an absent value instead, so the
  // two outcomes differ here too.
  std::optional<bool> flag = false;
  static constexpr std::string_view kSavedName = "Policy";
  template <class V>
  void fields(V& v) {
    v.field("head", head);
    v.field("flags", flags);
    v.field("flag", flag);
  }
};

TEST(SaveCodecPreviousLayout, LackingFieldsWithoutAbsentBytesReadZeros) {
  static constexpr std::string_view kFields[] = {"flags", "flag"};
  static constexpr sc::FieldList kLacking[] = {{"Policy", kFields}};
  // Holds head alone; both other fields have to come from somewhere else.
  const auto input = bytes("09");
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read = sc::deserialize_previous_with_removals<Policy>(input, {.lacking_fields = kLacking}, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.head, 9);
  EXPECT_EQ(read->value.flags, 0u);
  EXPECT_EQ(read->value.flag, std::nullopt);
  ASSERT_EQ(insertions.size(), 2u);
  // Position 1 is just after head, where the bytes of flags would have stood.
  EXPECT_EQ(insertions[0].position, 1u);
  EXPECT_EQ(hex(insertions[0].bytes), "00 00 00 00 00 00 00 00");
  EXPECT_EQ(insertions[0].bytes.data(), sc::kZeros.data());
  EXPECT_EQ(hex(insertions[1].bytes), "00");
  // Given absent bytes win.
  static constexpr std::uint8_t kOne[] = {1, 0, 0, 0, 0, 0, 0, 0};
  // The first 1 is the tag for a present value, the second is the value true.
  static constexpr std::uint8_t kTrue[] = {1, 1};
  static constexpr sc::AbsentBytes kAbsent[] = {{"Policy", "flags", kOne}, {"Policy", "flag", kTrue}};
  insertions.clear();
  auto given = sc::deserialize_previous_with_removals<Policy>(
      input, {.lacking_fields = kLacking, .absent_bytes = kAbsent}, insertions, removals);
  ASSERT_TRUE(given) << given.error().message();
  EXPECT_EQ(given->value.flags, 1u);
  EXPECT_EQ(given->value.flag, std::optional<bool>(true));
  // The current layout reads the fields as stored.
  auto current = sc::deserialize<Policy>(bytes("09 02 00 00 00 00 00 00 00 01 00"));
  ASSERT_TRUE(current) << current.error().message();
  EXPECT_EQ(current->value.flags, 2u);
  // The final 01 00 is a present false, which must not collapse into an absent value.
  EXPECT_EQ(current->value.flag, std::optional<bool>(false));
}

TEST(SaveCodecPreviousLayout, AbsentBytesSupplyLackingValues) {
  // Four bytes more than pair needs, to show that only the part decoding consumes is recorded.
  static constexpr std::uint8_t kTwelve[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  // One byte short of the 8 that pair needs.
  static constexpr std::uint8_t kSeven[] = {1, 0, 0, 0, 2, 0, 0};
  static constexpr std::uint8_t kBadTag[] = {2};
  static constexpr std::string_view kPair[] = {"pair"};
  static constexpr std::string_view kMaybe[] = {"maybe"};
  static constexpr sc::FieldList kLackingPair[] = {{"Legacy", kPair}};
  static constexpr sc::FieldList kLackingMaybe[] = {{"Legacy", kMaybe}};
  // Head, a = 5, the absent tag of maybe, a zero count for names, then tail = 7: 1 + 4 + 1 + 8 + 2
  // = 16 bytes.
  const std::string stored_without_pair = "09 05 00 00 00 00 00 00 00 00 00 00 00 00 07 00";
  {
    static constexpr sc::AbsentBytes kAbsent[] = {{"Legacy", "pair", kTwelve}};
    Read read = read_holder(stored_without_pair, {.lacking_fields = kLackingPair, .absent_bytes = kAbsent});
    ASSERT_TRUE(read.result);
    EXPECT_EQ(read.result->value.legacy.pair, (std::array<std::int32_t, 2>{1, 2}));
    ASSERT_EQ(read.insertions.size(), 1u);
    // Only the first 8 of the 12 supplied bytes were decoded, so the trailing 3 is left out of the
    // record.
    EXPECT_EQ(hex(read.insertions[0].bytes), "01 00 00 00 02 00 00 00");
    // The insertion points into the caller's array, so that array has to live as long as the
    // insertions are used.
    EXPECT_EQ(read.insertions[0].bytes.data(), kTwelve);
  }
  {
    static constexpr sc::AbsentBytes kAbsent[] = {{"Legacy", "pair", kSeven}};
    Read read = read_holder(stored_without_pair, {.lacking_fields = kLackingPair, .absent_bytes = kAbsent});
    ASSERT_FALSE(read.result);
    // The input still has bytes after this point, but a field fed from absent bytes cannot run on
    // into them.
    EXPECT_EQ(read.result.error().message(), "unexpected end of input");
    // An insertion is recorded only once its field has decoded, so the failed pair leaves no
    // trace.
    EXPECT_TRUE(read.insertions.empty());
  }
  {
    static constexpr sc::AbsentBytes kAbsent[] = {{"Legacy", "maybe", kBadTag}};
    Read read = read_holder("09 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 00",
                            {.lacking_fields = kLackingMaybe, .absent_bytes = kAbsent});
    // Supplied bytes go through the same decoding as stored ones, so a bad tag is refused with the
    // usual text.
    EXPECT_EQ(read.result.error().message(), "invalid Option tag 2");
  }
  {
    // An entry with no bytes is not the same as no entry: it does not fall back to zeros, and
    // reading the tag runs out at once.
    static constexpr sc::AbsentBytes kAbsent[] = {{"Legacy", "maybe", {}}};
    Read read = read_holder("09 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 00",
                            {.lacking_fields = kLackingMaybe, .absent_bytes = kAbsent});
    EXPECT_EQ(read.result.error().message(), "unexpected end of input");
  }
  {
    // Absent bytes for a field that is not lacking are never used.
    static constexpr sc::AbsentBytes kAbsent[] = {{"Legacy", "a", kTwelve}};
    Read read = read_holder("09 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 00",
                            {.lacking_fields = kLackingMaybe, .absent_bytes = kAbsent});
    ASSERT_TRUE(read.result);
    // The stored 5 stands; had the supplied bytes been used, a would be 1.
    EXPECT_EQ(read.result->value.legacy.a, 5);
  }
}

TEST(SaveCodecPreviousLayout, RemovedFieldsAreReadAndCut) {
  static constexpr sc::FieldList kRemoved[] = {{"Legacy", kNames}};
  // names holds "ab" and "c": 8 + 10 + 9 = 27 bytes at offset 14.
  Read read = read_holder(
      "09 05 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 61 62 "
      "01 00 00 00 00 00 00 00 63 07 00",
      {.removed_fields = kRemoved});
  ASSERT_TRUE(read.result) << read.result.error().message();
  // A removed field is still decoded into the value; the removal only notes where its bytes lay.
  EXPECT_EQ(read.result->value.legacy.names, (std::vector<std::string>{"ab", "c"}));
  // Position and length: 14 bytes of head, a, pair and the absent tag come first, then the 27
  // bytes of names.
  EXPECT_EQ(read.removals, (std::vector<sc::Removal>{{14, 27}}));
  EXPECT_TRUE(read.insertions.empty());
  // A removed field running past the end records nothing.
  Read short_read =
      read_holder("09 05 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 01", {.removed_fields = kRemoved});
  EXPECT_EQ(short_read.result.error().message(), "unexpected end of input");
  // The count promises two strings but the first length has a single byte, so the field never
  // completes and no range is recorded.
  EXPECT_TRUE(short_read.removals.empty());
}

TEST(SaveCodecPreviousLayout, RemovedWinsOverLacking) {
  // The same list is passed as lacking and as removed, which makes the two rules compete for tail.
  static constexpr sc::FieldList kBoth[] = {{"Legacy", kTail}};
  Read read = read_holder("09 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 00",
                          {.lacking_fields = kBoth, .removed_fields = kBoth});
  ASSERT_TRUE(read.result);
  // Read from the input. Treating tail as lacking would have given 0 and left two bytes over.
  EXPECT_EQ(read.result->value.legacy.tail, 7);
  EXPECT_EQ(read.removals, (std::vector<sc::Removal>{{22, 2}}));
  EXPECT_TRUE(read.insertions.empty());
}

TEST(SaveCodecPreviousLayout, LackingFieldUnknownToTheReaderFailsFirst) {
  static constexpr std::string_view kGhost[] = {"ghost"};
  // The first entry names a real field, so the check has to go on to the second to find the
  // unknown one.
  static constexpr sc::FieldList kLacking[] = {{"Legacy", kTail}, {"Legacy", kGhost}};
  Read read = read_holder("09", {.lacking_fields = kLacking});
  ASSERT_FALSE(read.result);
  // The input ends after head, so reading a would have failed with an end-of-input error. Getting
  // this text instead shows the names are checked before the fields of Legacy are read.
  EXPECT_EQ(read.result.error().message(), "missing Legacy.ghost in reader");
  EXPECT_TRUE(read.insertions.empty());
}

TEST(SaveCodecPreviousLayout, UnnamedStructsReadAsUsual) {
  // Legacy does have a tail field, but the entry is for another struct name and must not touch it.
  static constexpr sc::FieldList kLacking[] = {{"Elsewhere", kTail}};
  Legacy legacy{.a = 3, .pair = {1, 2}, .maybe = 4, .names = {"x"}, .tail = 9};
  Holder holder{.head = 1, .legacy = legacy};
  const auto stored = *sc::serialize(holder);
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read =
      sc::deserialize_previous_with_removals<Holder>(stored, {.lacking_fields = kLacking}, insertions, removals);
  ASSERT_TRUE(read);
  // Neither record defines equality, so the comparison is made on the bytes written back.
  EXPECT_EQ(*sc::serialize(read->value), stored);
  EXPECT_TRUE(insertions.empty());
  EXPECT_TRUE(removals.empty());
  auto empty_layout = sc::deserialize_previous_with_removals<Holder>(stored, {}, insertions, removals);
  ASSERT_TRUE(empty_layout);
  EXPECT_EQ(*sc::serialize(empty_layout->value), stored);
}

TEST(SaveCodecPreviousLayout, StructWithoutFields) {
  static constexpr sc::FieldList kLacking[] = {{"NoFields", {}}};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  const std::vector<std::uint8_t> input{0xAB};
  auto read =
      sc::deserialize_previous_with_removals<NoFields>(input, {.lacking_fields = kLacking}, insertions, removals);
  ASSERT_TRUE(read);
  // The byte is left over: a struct without fields consumes nothing, and an empty list of lacking
  // names is no error.
  EXPECT_EQ(read->rest.size(), 1u);
}

TEST(SaveCodecPreviousLayout, AbsentVariants) {
  static constexpr sc::AbsentVariant kAddedLast[] = {{"Tier", "Added"}};
  static constexpr sc::AbsentVariant kAddedFirst[] = {{"Tier", "Low"}};
  auto read_tier = [](std::string_view hex_text, std::span<const sc::AbsentVariant> absent) -> std::string {
    const auto input = bytes(hex_text);
    std::vector<sc::Insertion> insertions;
    std::vector<sc::Removal> removals;
    // Only the error text leaves the lambda, so the input and both lists can be locals.
    auto r = sc::deserialize_previous_with_removals<Tier>(input, {.absent_variants = absent}, insertions, removals);
    return r ? "ok" : r.error().message();
  };
  EXPECT_EQ(read_tier("00 00 00 00", kAddedLast), "ok");
  // Index 2 is a real variant, but the older layout had no such index, hence a different text from
  // the out-of-range case below.
  EXPECT_EQ(read_tier("02 00 00 00", kAddedLast), "invalid Tier tag 2 for the saved layout");
  EXPECT_EQ(read_tier("05 00 00 00", kAddedLast), "invalid value: integer `5`, expected variant index 0 <= i < 3");
  // Indexes are not shifted to make up for a variant added in front: 0 is refused, not read as
  // High.
  EXPECT_EQ(read_tier("00 00 00 00", kAddedFirst), "invalid Tier tag 0 for the saved layout");
  // The tag takes four bytes and only two are given.
  EXPECT_EQ(read_tier("00 00", kAddedLast), "unexpected end of input");
  // Several variants added at the end, in either order: only the indexes
  // before them read; a table that names one twice or leaves a gap fails.
  static constexpr sc::AbsentVariant kAddedTwo[] = {{"Tier", "Added"}, {"Other", "Low"}, {"Tier", "High"}};
  // Both entries name Added, so the two do not stand for two different variants at the end; even
  // index 0 is then refused.
  static constexpr sc::AbsentVariant kTwiceLast[] = {{"Tier", "Added"}, {"Tier", "Added"}};
  // Added and Low leave High between them, so the absent variants are not an unbroken run at the
  // end.
  static constexpr sc::AbsentVariant kGap[] = {{"Tier", "Added"}, {"Tier", "Low"}};
  EXPECT_EQ(read_tier("00 00 00 00", kAddedTwo), "ok");
  // Two of the three variants are absent and the entry for Other is not counted, which leaves
  // index 0 as the only one that reads.
  EXPECT_EQ(read_tier("01 00 00 00", kAddedTwo), "invalid Tier tag 1 for the saved layout");
  EXPECT_EQ(read_tier("02 00 00 00", kAddedTwo), "invalid Tier tag 2 for the saved layout");
  EXPECT_EQ(read_tier("00 00 00 00", kTwiceLast), "invalid Tier tag 0 for the saved layout");
  EXPECT_EQ(read_tier("00 00 00 00", kGap), "invalid Tier tag 0 for the saved layout");
}

TEST(SaveCodecPreviousLayout, HistoricalFlagDuringAndAfterTheRead) {
  static constexpr std::string_view kBomb[] = {"miner", "bomb"};
  static constexpr std::string_view kNoBomb[] = {"miner"};
  static constexpr sc::FieldList kWithBomb[] = {{"GameEntity", kBomb}};
  static constexpr sc::FieldList kWithoutBomb[] = {{"GameEntity", kNoBomb}};
  const sc::PreviousLayout legacy{.removed_fields = kWithBomb};
  const sc::PreviousLayout current{.removed_fields = kWithoutBomb};
  // What decides is whether the removed fields of GameEntity include bomb; miner alone gives
  // false.
  EXPECT_TRUE(legacy.uses_legacy_entity_manager_caches());
  EXPECT_FALSE(current.uses_legacy_entity_manager_caches());
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  const std::vector<std::uint8_t> none;
  // The checks below compare against this starting state, so a flag left set by an earlier test
  // would be caught here.
  ASSERT_FALSE(sc::historical_layout());
  auto during = sc::deserialize_previous_with_removals<Probe>(none, legacy, insertions, removals);
  EXPECT_TRUE(during->value.seen);
  EXPECT_FALSE(sc::historical_layout());
  {
    // Sets the flag for this block, to show that a read nested in it puts back the value it found
    // instead of clearing it.
    auto outer = sc::HistoricalLayoutGuard::enter(true);
    auto inside = sc::deserialize_previous_with_removals<Probe>(none, current, insertions, removals);
    // The read under the current layout lowers the flag while it runs, even though the guard
    // around it had raised it.
    EXPECT_FALSE(inside->value.seen);
    EXPECT_TRUE(sc::historical_layout());
    // A failed read restores the flag as well.
    auto failed = sc::deserialize_previous_with_removals<Holder>(none, legacy, insertions, removals);
    EXPECT_EQ(failed.error().message(), "unexpected end of input");
    EXPECT_TRUE(sc::historical_layout());
  }
  // The guard has gone out of scope and the flag is back to its value from before the block.
  EXPECT_FALSE(sc::historical_layout());
}

}  // namespace

template <>
struct util::save_codec::EnumForm<Tier> {
  // Absent-variant entries have to use this name, and it also appears in the error texts above.
  static constexpr std::string_view kName = "Tier";
  // Listed in enumerator order, because a variant's index here is its stored tag.
  static constexpr std::array<std::string_view, 3> kVariants = {"Low", "High", "Added"};
};
