// The saved and JSON forms of the simulation's random generator.

#include "sim/rng/sim_rng_saved.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save_codec_test_support.h"
#include "sim/snapshot/saved_ids.h"

namespace {

using namespace codec_test;
using sim::rng::SimRng;
namespace layout = util::save_codec::layout;
namespace saved_ids = sim::snapshot::saved_ids;

// An interned-id marker over a whole generator: the walk offers it the
// table's first word.
struct ArmedRng {
  SimRng rng;
};

}  // namespace

template <>
struct util::save_codec::NewtypeForm<ArmedRng> {
  // This name is what marks the type as an interned id for the walk; Other has a form of the same
  // kind under another name and is not checked.
  static constexpr std::string_view kName = "InternedId";
  using Inner = SimRng;
  static const Inner& get(const ArmedRng& a) { return a.rng; }
  static void set(ArmedRng& a, Inner rng) { a.rng = rng; }
};

namespace {

// Lowest byte first, as two-digit hex with single spaces: 250 becomes "fa 00 00 00" and 103
// becomes "67 00 00 00".
std::string le32(std::uint32_t v) {
  return fmt::format("{:02x} {:02x} {:02x} {:02x}", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
}

// The saved bytes of a generator, written out field by field.
std::string expected_bytes(std::uint8_t disabled, std::int32_t index_a, std::int32_t index_b,
                           const std::vector<std::uint32_t>& words) {
  // The word count takes eight bytes: four from le32 and four literal zeros for the upper half.
  // Negative indices go through the unsigned cast as two's complement, so -1 is written "ff ff ff
  // ff".
  std::string out =
      fmt::format("{:02x} {} {} {} 00 00 00 00", disabled, le32(static_cast<std::uint32_t>(index_a)),
                  le32(static_cast<std::uint32_t>(index_b)), le32(static_cast<std::uint32_t>(words.size())));
  for (std::uint32_t w : words) out += " " + le32(w);
  return out;
}

std::vector<std::uint32_t> words_of(const SimRng& rng) { return {rng.table().begin(), rng.table().end()}; }

// Advances a newly seeded generator by a fixed number of draws. Equal arguments give equal
// generators, which lets a test build a second one to compare with.
SimRng drawn(std::uint32_t seed, int draws) {
  SimRng rng(seed);
  for (int i = 0; i < draws; ++i) rng.next_u32();
  return rng;
}

TEST(SimRngSaved, RecordBytes) {
  const SimRng fresh(0);
  const auto out = *sc::serialize(fresh);
  // One byte for disabled, four for each index and eight for the count make 17; 250 words of four
  // bytes add 1000.
  EXPECT_EQ(out.size(), 1017u);
  EXPECT_EQ(hex(out), expected_bytes(0, 0, 103, words_of(fresh)));
  // The 17 leading bytes and then the first table word, 0xAD2EAA18, lowest byte first.
  EXPECT_EQ(hex(std::span(out).first(21)), "00 00 00 00 00 67 00 00 00 fa 00 00 00 00 00 00 00 18 aa 2e ad");

  // Each draw moves both indices on by one, wrapping at 250: from 0 and 103, 300 draws lead to 300
  // - 250 = 50 and 403 - 250 = 153.
  SimRng used = drawn(7, 300);
  // The flag is kept as a whole byte, so 3 is saved as 03 and not reduced to 1.
  used.set_disabled(3);
  EXPECT_EQ(encoded(used), expected_bytes(3, 50, 153, words_of(used)));
  EXPECT_EQ(SimRng().state(), SimRng(0).state());
}

TEST(SimRngSaved, RoundTripDropsTheSideStreams) {
  SimRng rng = drawn(1, 1234);
  const auto plain = *sc::serialize(rng);
  rng.set_side_stream(42);
  rng.set_side_stream_base(7);
  // Setting both side streams leaves the bytes unchanged, so a loaded generator comes back with
  // neither.
  EXPECT_EQ(*sc::serialize(rng), plain);
  auto back = sc::deserialize<SimRng>(plain);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value.logical_state(), rng.logical_state());
  EXPECT_FALSE(back->value.side_stream().has_value());
  EXPECT_FALSE(back->value.side_stream_base().has_value());
  // Compared with a separately built generator, because rng now has side streams set and is not
  // the plain generator that was saved.
  EXPECT_EQ(back->value.next_u32(), drawn(1, 1234).next_u32());
}

TEST(SimRngSaved, ReadingRefusesWhatCannotDraw) {
  const SimRng rng(0);
  std::vector<std::uint32_t> words = words_of(rng);
  // One word short and one word long, so the length must be exactly 250, not merely sufficient.
  std::vector<std::uint32_t> short_words(words.begin(), words.end() - 1);
  std::vector<std::uint32_t> long_words = words;
  long_words.push_back(1);
  struct Case {
    std::string hex_text;
    std::string error;
  };
  // The first case takes the extreme indices that are accepted, 249 and 0. The handwritten bytes
  // claim a count of 2^40 words with just one present. In the substr case each byte takes three
  // characters, less the final space, which leaves 1016 bytes, one short of a full record.
  const Case cases[] = {
      {expected_bytes(0, 249, 0, words), "ok"},
      {expected_bytes(0, 0, 103, short_words), "the random number table holds 249 words, not 250"},
      {expected_bytes(0, 0, 103, long_words), "the random number table holds 251 words, not 250"},
      {expected_bytes(0, 0, 103, {}), "the random number table holds 0 words, not 250"},
      {expected_bytes(0, 250, 103, words), "the random number index_a 250 lies outside 0..249"},
      {expected_bytes(0, 0, -1, words), "the random number index_b -1 lies outside 0..249"},
      {expected_bytes(0, -2147483647 - 1, 103, words), "the random number index_a -2147483648 lies outside 0..249"},
      // The table's length is checked before the indices.
      {expected_bytes(0, 250, 103, short_words), "the random number table holds 249 words, not 250"},
      // A count that the bytes do not back.
      {"00 00 00 00 00 67 00 00 00 00 00 00 00 00 01 00 00 18 aa 2e ad", "unexpected end of input"},
      {expected_bytes(0, 0, 103, words).substr(0, 3 * 1016 - 1), "unexpected end of input"},
      {"00 00 00 00 00 67 00 00", "unexpected end of input"},
  };
  // The label on a failure is cut to 60 characters, the first 20 bytes, since a full record runs
  // to about three thousand.
  for (const Case& c : cases) EXPECT_EQ(read_error<SimRng>(c.hex_text), c.error) << c.hex_text.substr(0, 60);
}

TEST(SimRngSaved, OlderLayouts) {
  static constexpr std::string_view kDisabled[] = {"disabled"};
  // Names the fields the older layout lacks, keyed by the record's saved name. The writer leaves
  // them out and the reader is told of the same gap.
  static constexpr sc::FieldList kAbsent[] = {{"SimRng", kDisabled}};
  const SimRng rng(0);
  const auto older = *sc::serialize_older(rng, kAbsent);
  // Dropping three characters removes the leading "00 ", the byte of disabled, and leaves
  // everything after it as it was.
  EXPECT_EQ(hex(older), expected_bytes(0, 0, 103, words_of(rng)).substr(3));

  // A one differs from the zero that rng holds, so reading 1 back proves the value came from the
  // supplied bytes.
  static constexpr std::uint8_t kOn[] = {1};
  static constexpr sc::AbsentBytes kSupplied[] = {{"SimRng", "disabled", kOn}};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read = sc::deserialize_previous_with_removals<SimRng>(
      older, {.lacking_fields = kAbsent, .absent_bytes = kSupplied}, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.disabled(), 1);
  EXPECT_EQ(read->value.table(), rng.table());
  ASSERT_EQ(insertions.size(), 1u);
  // The disabled byte comes first in the record, so it is put back at offset 0.
  EXPECT_EQ(insertions[0].position, 0u);

  // A layout without the table reads it from zero bytes: no words, which
  // nothing can draw from, so the read is refused; given bytes are read.
  static constexpr std::string_view kState[] = {"state"};
  static constexpr sc::FieldList kNoState[] = {{"SimRng", kState}};
  const auto without_state = *sc::serialize_older(rng, kNoState);
  // What stays is disabled and the two indices, 1 + 4 + 4 bytes; the table's eight-byte count goes
  // along with its words.
  EXPECT_EQ(without_state.size(), 9u);
  auto refused =
      sc::deserialize_previous_with_removals<SimRng>(without_state, {.lacking_fields = kNoState}, insertions, removals);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the random number table holds 0 words, not 250");
}

// Joins the words with commas and no spaces, matching the compact text of to_json_text so the
// strings compare exactly.
std::string json_words(const std::vector<std::uint32_t>& words) {
  std::string out = "[";
  for (std::size_t i = 0; i < words.size(); ++i) out += (i > 0 ? "," : "") + std::to_string(words[i]);
  return out + "]";
}

TEST(SimRngSaved, JsonForm) {
  // Ten draws take the indices from 0 and 103 to 10 and 113, the numbers written into the
  // documents below.
  const SimRng rng = drawn(3, 10);
  const std::string state = json_words(words_of(rng));
  EXPECT_EQ(*sc::to_json_text(rng), R"({"disabled":0,"index_a":10,"index_b":113,"state":)" + state + "}");

  const std::string short_state = json_words(std::vector<std::uint32_t>(249, 1));
  struct Case {
    std::string document;
    std::string error;  // "ok" when it reads back as rng
  };
  // Keys may come in any order, unknown keys are skipped, and an array is read in field order.
  // Missing or repeated fields are refused. In the case with state [-1] the word's type error is
  // reported, not the wrong table length.
  const Case cases[] = {
      {R"({"disabled":0,"index_a":10,"index_b":113,"state":)" + state + "}", "ok"},
      {R"({"state":)" + state + R"(,"index_b":113,"index_a":10,"disabled":0})", "ok"},
      {R"({"seed":5,"disabled":0,"index_a":10,"index_b":113,"state":)" + state + R"(,"note":{"x":[]}})", "ok"},
      {"[0,10,113," + state + "]", "ok"},
      {"[0,10,113]", "invalid length 3, expected struct SimRng with 4 elements"},
      {R"({"disabled":0,"index_a":10,"index_b":113})", "missing field `state`"},
      {R"({"disabled":0,"disabled":0,"index_a":10,"index_b":113,"state":)" + state + "}", "duplicate field `disabled`"},
      {R"({"disabled":0,"index_a":10,"index_b":113,"state":)" + short_state + "}",
       "the random number table holds 249 words, not 250"},
      {R"({"disabled":0,"index_a":250,"index_b":113,"state":)" + state + "}",
       "the random number index_a 250 lies outside 0..249"},
      {R"({"disabled":256,"index_a":10,"index_b":113,"state":)" + state + "}",
       "invalid value: integer `256`, expected u8"},
      {R"({"disabled":0,"index_a":-1.5,"index_b":113,"state":)" + state + "}",
       "invalid type: floating point `-1.5`, expected i32"},
      {R"({"disabled":0,"index_a":10,"index_b":113,"state":[-1]})", "invalid value: integer `-1`, expected u32"},
      {R"("rng")", "invalid type: string \"rng\", expected struct SimRng"},
      {"17", "invalid type: integer `17`, expected struct SimRng"},
  };
  for (const Case& c : cases) {
    auto read = sc::from_json_text<SimRng>(c.document);
    if (c.error == "ok") {
      // Stops before the value is read if parsing failed, and prints the parser's message.
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_TRUE(read->same_state_as(rng));
    } else {
      ASSERT_FALSE(read) << c.document.substr(0, 60);
      EXPECT_EQ(read.error().message(), c.error);
    }
  }
}

TEST(SimRngSaved, LayoutDescription) {
  // The first line names the root type, and the next gives its record with fields in saved order.
  // The table is described as a sequence without a length, so the 250-word rule does not show
  // here.
  EXPECT_EQ(*layout::describe<SimRng>(), "SimRng\nSimRng struct{disabled:u8,index_a:i32,index_b:i32,state:seq<u32>}\n");
}

TEST(SimRngSaved, WalkOffersTheFirstWordOfTheState) {
  const SimRng rng(0);  // word 0 is 0xAD2EAA18
  // A plain generator passes with no names at all, because none of its numbers is marked as an id.
  EXPECT_TRUE(saved_ids::walk(rng, 0));
  // The name count equals the word itself, and an id must be strictly below the count, so it is
  // refused. The disabled byte and the signed indices come earlier in the record but are not taken
  // as the id.
  auto walked = saved_ids::walk(ArmedRng{rng}, 0xAD2EAA18u);
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error(), saved_ids::SavedIdError::unknown("SimRng", "state", 0xAD2EAA18u));
  // One more name puts the same word just inside the range, so the two counts together pin the
  // word that was offered.
  EXPECT_TRUE(saved_ids::walk(ArmedRng{rng}, 0xAD2EAA19u));
}

}  // namespace
