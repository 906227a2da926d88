// Byte forms of scalars, strings, optional values, fixed arrays, tuples,
// lists, records and enums, and the reader's refusals.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "save_codec_test_support.h"

namespace {

using namespace codec_test;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// Takes five bytes when saved, with no padding between the one-byte and the four-byte field,
// whatever the struct takes in memory.
struct Pair {
  std::uint8_t a = 0;
  std::uint32_t b = 0;
  static constexpr std::string_view kSavedName = "Pair";
  template <class V>
  void fields(V& v) {
    v.field("a", a);
    v.field("b", b);
  }
};

// The fixed-point number's saved form.
struct FixedI32 {
  // Saved as the plain 32-bit pattern, low byte first: 98304 is 0x00018000 and becomes 00 80 01
  // 00.
  std::int32_t bits = 0;
  static constexpr std::string_view kSavedName = "FixedI32";
  template <class V>
  void fields(V& v) {
    v.field("bits", bits);
  }
};

// A record without fields writes no bytes, so the input that follows a list's count puts no bound
// on how many of these it may claim.
struct Empty {
  static constexpr std::string_view kSavedName = "Empty";
  template <class V>
  void fields(V&) {}
};

// Holds a list of its own type, so each level of children nests one more record. A leaf is just
// the eight-byte zero count of its empty list.
struct Tree {
  std::vector<Tree> children;
  static constexpr std::string_view kSavedName = "Tree";
  template <class V>
  void fields(V& v) {
    v.field("children", children);
  }
};

struct TriggerMovie {};
using Movie = std::variant<std::uint8_t, TriggerMovie>;

// Writing an older layout: the absent check asks only struct fields.
struct Inner {
  std::optional<std::int32_t> f;
  std::uint8_t g = 7;
  static constexpr std::string_view kSavedName = "Inner";
  template <class V>
  void fields(V& v) {
    v.field("f", f);
    v.field("g", g);
  }
};
// Has a field f of its own beside Inner's f, and reaches Inner in three ways: as a field, as a map
// value and as a variant alternative. The older-layout test needs all of these to show where an
// absent field is dropped.
struct Outer {
  std::uint8_t f = 1;
  Inner inner;
  std::map<std::uint8_t, Inner> by_key;
  std::variant<Inner> tagged;
  static constexpr std::string_view kSavedName = "Outer";
  template <class V>
  void fields(V& v) {
    v.field("f", f);
    v.field("inner", inner);
    v.field("by_key", by_key);
    v.field("tagged", tagged);
  }
};

}  // namespace

// A specialization has to stand in a namespace that encloses util::save_codec and come before the
// first use that needs it, so the unnamed namespace is closed here and reopened afterwards.
template <>
struct util::save_codec::VariantForm<std::variant<Inner>> {
  static constexpr std::string_view kName = "Inner";
  static constexpr std::array<VariantInfo, 1> kVariants = {{{"Only", VariantKind::Struct}}};
};

template <>
struct util::save_codec::VariantForm<Movie> {
  static constexpr std::string_view kName = "Movie";
  // The entries follow the order of the alternatives in Movie, because the position is the index
  // that is written: Byte is 0. Reordering one list without the other would pair names and kinds
  // with the wrong alternatives.
  static constexpr std::array<VariantInfo, 2> kVariants = {{
      {"Byte", VariantKind::Newtype},
      {"TriggerMovie", VariantKind::Unwritable},
  }};
};

namespace {

TEST(SaveCodecBytes, ScalarForms) {
  EXPECT_EQ(encoded(true), "01");
  EXPECT_EQ(encoded(false), "00");
  EXPECT_EQ(encoded(std::int8_t{-1}), "ff");
  EXPECT_EQ(encoded(std::uint16_t{0x1234}), "34 12");
  EXPECT_EQ(encoded(std::int16_t{-2}), "fe ff");
  EXPECT_EQ(encoded(std::int32_t{-256}), "00 ff ff ff");
  EXPECT_EQ(encoded(std::uint64_t{0x0102030405060708}), "08 07 06 05 04 03 02 01");
  // A size is written as eight bytes, the same width that the counts of strings and lists have.
  EXPECT_EQ(encoded(std::size_t{1}), "01 00 00 00 00 00 00 00");
  EXPECT_EQ(encoded(sc::u128{1}), "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  // Shifting by 64 sets the lowest bit of the upper half, which lands in the ninth byte because
  // the low half comes first.
  EXPECT_EQ(encoded(sc::u128{1} << 64), "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
  // Negative zero differs from zero only in its sign bit, which is the 0x80 of the last byte.
  EXPECT_EQ(encoded(-0.0), "00 00 00 00 00 00 00 80");
  // A string is its byte count as eight bytes, then the bytes themselves without a terminator,
  // which is why a byte list with the same content encodes identically below.
  EXPECT_EQ(encoded(std::string("ab")), "02 00 00 00 00 00 00 00 61 62");
  EXPECT_EQ(encoded(std::string("abc")), "03 00 00 00 00 00 00 00 61 62 63");
  EXPECT_EQ(encoded(std::string()), "00 00 00 00 00 00 00 00");
  EXPECT_EQ(encoded(std::vector<std::uint8_t>{'a', 'b'}), encoded(std::string("ab")));
  EXPECT_EQ(encoded(NativeF32Bits::from_bits(0x3F800000)), "00 00 80 3f");
  EXPECT_EQ(encoded(NativeF64Bits::from_bits(0x8000000000000001)), "01 00 00 00 00 00 00 80");
}

TEST(SaveCodecBytes, FloatsRoundTripBitForBit) {
  // The patterns are negative zero, a quiet NaN with a payload, negative infinity and a signaling
  // NaN. They are compared as integers, since NaN never equals itself and -0.0 equals 0.0, so
  // comparing the doubles would reject good results or miss a lost sign.
  for (std::uint64_t bits :
       {0x8000000000000000ull, 0x7FF8000000000001ull, 0xFFF0000000000000ull, 0x7FF4000000000000ull}) {
    auto out = sc::serialize(std::bit_cast<double>(bits));
    auto back = sc::deserialize<double>(*out);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->value), bits);
  }
  for (std::uint32_t bits : {0x80000000u, 0x7FC00001u, 0x7F800001u}) {
    auto out = sc::serialize(std::bit_cast<float>(bits));
    auto back = sc::deserialize<float>(*out);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->value), bits);
  }
  std::array<NativeF32Bits, 5> five{};
  // Each element gets a different NaN payload, so a reader that normalized NaNs or mixed up the
  // elements would change the bits.
  for (std::uint32_t i = 0; i < 5; ++i) five[i] = NativeF32Bits::from_bits(0xFFC00000u + i);
  auto out = sc::serialize(five);
  // Five elements of four bytes each make 20: a fixed array writes no count, as its length is
  // known from the type.
  EXPECT_EQ(out->size(), 20u);
  EXPECT_EQ((sc::deserialize<std::array<NativeF32Bits, 5>>(*out)->value), five);
  // An array of doubles that finds too few bytes fails as a whole.
  out->pop_back();
  EXPECT_EQ((read_error<std::array<NativeF32Bits, 5>>(hex(*out))), "unexpected end of input");
}

TEST(SaveCodecBytes, OptionalForms) {
  EXPECT_EQ(encoded(std::optional<std::uint16_t>()), "00");
  EXPECT_EQ(encoded(std::optional<std::uint16_t>(7)), "01 07 00");
  using Nested = std::optional<std::optional<std::string>>;
  EXPECT_EQ(encoded(Nested()), "00");
  // Two tags tell the empty cases apart: 00 is an absent outer value, while 01 00 is a present
  // outer value holding an absent inner one.
  EXPECT_EQ(encoded(Nested(std::optional<std::string>())), "01 00");
  EXPECT_EQ(encoded(Nested(std::string("ab"))), "01 01 02 00 00 00 00 00 00 00 61 62");
  auto back = sc::deserialize<Nested>(bytes("01 00"));
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->value.has_value());
  EXPECT_FALSE(back->value->has_value());
  // An owning pointer uses the optional form: a null pointer is tag 00, and anything else is tag
  // 01 followed by the pointed-to record.
  EXPECT_EQ(encoded(std::unique_ptr<Cell>()), "00");
  EXPECT_EQ(encoded(std::make_unique<Cell>(Cell{1, 2})), "01 01 00 02 00");
}

TEST(SaveCodecBytes, ArraysTuplesAndLists) {
  // Fixed arrays, pairs and tuples are just their elements one after another; lists put an
  // eight-byte count first. The same three integers therefore take 12 bytes as an array and 20 as
  // a vector.
  EXPECT_EQ(encoded(std::array<std::int32_t, 3>{1, 2, 3}), "01 00 00 00 02 00 00 00 03 00 00 00");
  EXPECT_EQ(encoded(std::vector<std::int32_t>{1, 2, 3}), "03 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00");
  EXPECT_EQ(encoded(std::array<std::uint8_t, 3>{1, 2, 3}), "01 02 03");
  EXPECT_EQ(encoded(std::vector<std::uint8_t>{1, 2, 3}), "03 00 00 00 00 00 00 00 01 02 03");
  EXPECT_EQ(encoded(std::vector<std::string>()), "00 00 00 00 00 00 00 00");
  EXPECT_EQ(encoded(std::pair<std::uint16_t, std::uint16_t>{1, 2}), "01 00 02 00");
  EXPECT_EQ(encoded(std::tuple<std::uint16_t, std::uint16_t, std::int32_t>{1, 2, -1}), "01 00 02 00 ff ff ff ff");
  const std::vector<std::pair<std::uint64_t, std::int16_t>> run{{1, -1}};
  // A span can be written like the vector it views, so a caller may save a run of elements without
  // copying it first.
  EXPECT_EQ(encoded(std::span<const std::pair<std::uint64_t, std::int16_t>>(run)), encoded(run));
  std::deque<std::uint32_t> queue{5, 6};
  EXPECT_EQ(sc::deserialize<std::deque<std::uint32_t>>(*sc::serialize(queue))->value, queue);
}

TEST(SaveCodecBytes, RecordsAndEnums) {
  EXPECT_EQ(encoded(Pair{1, 2}), "01 02 00 00 00");
  EXPECT_EQ(encoded(Empty{}), "");
  EXPECT_EQ(encoded(FixedI32{98304}), "00 80 01 00");
  EXPECT_EQ(encoded(FixedI32{-65536}), "00 00 ff ff");
  // An enum is written as a four-byte index, and a variant as the same index followed by the
  // fields of the chosen alternative. Order{} is index 0 with nothing after it.
  EXPECT_EQ(encoded(Speed::Fast), "02 00 00 00");
  EXPECT_EQ(encoded(Order{}), "00 00 00 00");
  EXPECT_EQ(encoded(Order{Cell{1, 2}}), "01 00 00 00 01 00 02 00");
  EXPECT_EQ(encoded(Order{Attack{5, true}}), "02 00 00 00 05 00 00 00 00 00 00 00 01");
  EXPECT_EQ(encoded(Movie{std::uint8_t{5}}), "00 00 00 00 05");
  // The encoded helper returns a failed write as text starting with "error: ", so refusals can be
  // compared like byte strings.
  EXPECT_EQ(encoded(Movie{TriggerMovie{}}), "error: the enum variant Movie::TriggerMovie cannot be serialized");
  // Index 1 would be TriggerMovie, but the reader counts only what can be written, so the accepted
  // range ends before it.
  EXPECT_EQ(read_error<Movie>("01 00 00 00"), "invalid value: integer `1`, expected variant index 0 <= i < 1");
}

TEST(SaveCodecBytes, RecordRoundTrip) {
  Scene scene;
  scene.units = {{7, {1, -2}, std::nullopt}, {8, {3, 4}, 100}};
  scene.orders = {{1, Order{}}, {256, Order{Cell{5, 6}}}, {2, Order{Attack{9, false}}}};
  auto out = sc::serialize(scene);
  ASSERT_TRUE(out);
  auto back = sc::deserialize<Scene>(*out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, scene);
  EXPECT_TRUE(back->rest.empty());
  // A reader given more bytes than the value needs leaves the rest.
  out->push_back(0xAA);
  back = sc::deserialize<Scene>(*out);
  ASSERT_TRUE(back);
  EXPECT_EQ(hex(back->rest), "aa");
  EXPECT_EQ(*sc::serialize(scene), *sc::serialize(scene));
}

TEST(SaveCodecBytes, ReaderRefusals) {
  struct Case {
    // A plain function pointer lets one table hold readers for different types, each an instance
    // of read_error.
    std::string (*read)(std::string_view);
    std::string_view input;
    std::string_view error;
  };
  // The first failure in reading order is the one reported: 21 optionals need at least 21 bytes
  // and only four are given, yet the bad tag in the fourth is named. For text, e2 82 is the start
  // of a three-byte sequence and counts as incomplete, while ed a0 is invalid at once because a0
  // may not follow ed. The first oversized list claims 2^40 elements over 16 bytes and must run
  // out of input instead of allocating for the claim.
  const Case cases[] = {
      {read_error<bool>, "02", "invalid bool byte 2"},
      {read_error<std::optional<std::uint8_t>>, "05", "invalid Option tag 5"},
      {read_error<std::optional<std::uint8_t>>, "", "unexpected end of input"},
      {read_error<std::uint32_t>, "01 02 03", "unexpected end of input"},
      {read_error<std::string>, "0a 00 00 00 00 00 00 00 61 62 63", "unexpected end of input"},
      {read_error<std::string>, "01 00 00 00", "unexpected end of input"},
      {read_error<std::string>, "01 00 00 00 00 00 00 00 ff",
       "invalid UTF-8 string: invalid utf-8 sequence of 1 bytes from index 0"},
      {read_error<std::string>, "03 00 00 00 00 00 00 00 61 e2 82",
       "invalid UTF-8 string: incomplete utf-8 byte sequence from index 1"},
      {read_error<std::string>, "02 00 00 00 00 00 00 00 ed a0",
       "invalid UTF-8 string: invalid utf-8 sequence of 1 bytes from index 0"},
      {read_error<std::vector<std::uint64_t>>,
       "00 00 00 00 00 01 00 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00", "unexpected end of input"},
      {read_error<std::vector<std::string>>, "ff ff ff ff ff ff ff ff 00 00 00 00 00 00 00 00",
       "unexpected end of input"},
      {read_error<std::array<std::optional<std::uint64_t>, 21>>, "00 00 00 02", "invalid Option tag 2"},
      {read_error<std::array<bool, 3>>, "01 00 07", "invalid bool byte 7"},
      {read_error<Speed>, "03 00 00 00", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {read_error<Speed>, "01 00 00", "unexpected end of input"},
      {read_error<Order>, "03 00 00 00", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {read_error<Order>, "02 00 00 00 01 00 00 00 00 00 00 00 02", "invalid bool byte 2"},
      {read_error<Pair>, "01 02 00 00", "unexpected end of input"},
      // Elements that take no bytes cannot claim more than the input holds.
      {read_error<std::vector<Empty>>, "00 00 00 00 00 00 01 00", "length 281474976710656 does not fit in memory"},
      {read_error<std::set<std::tuple<>>>, "ff ff ff ff ff ff ff ff",
       "length 18446744073709551615 does not fit in memory"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.input;
  // Zero-byte elements are not refused as such: a count of three reads without any bytes behind
  // it.
  EXPECT_EQ(read_error<std::vector<Empty>>("03 00 00 00 00 00 00 00"), "ok");
}

TEST(SaveCodecBytes, RecursiveDataHasANestingBudget) {
  // Each level is a count of one child; 300 levels exceed the budget.
  std::string deep;
  // Adds eight bytes per level and no closing leaf, so the input would also run out in the end.
  // The nesting error shows that the budget stops the reader before that.
  for (int i = 0; i < 300; ++i) deep += "01 00 00 00 00 00 00 00 ";
  EXPECT_EQ(read_error<Tree>(deep), "saved data nests more than 256 records deep");
  std::string shallow;
  for (int i = 0; i < 200; ++i) shallow += "01 00 00 00 00 00 00 00 ";
  // The zero count closes the innermost list, giving 201 nested records in all, within the limit
  // of 256.
  shallow += "00 00 00 00 00 00 00 00";
  EXPECT_EQ(read_error<Tree>(shallow), "ok");
}

// Fixed-size fields around one of another size.
struct Flags {
  bool on = false;
  Speed speed = Speed::Slow;
  std::string label;
  std::uint32_t after = 0;
  std::array<bool, 2> pair{};
  static constexpr std::string_view kSavedName = "Flags";
  template <class V>
  void fields(V& v) {
    v.field("on", on);
    v.field("speed", speed);
    v.field("label", label);
    v.field("after", after);
    v.field("pair", pair);
  }
  bool operator==(const Flags&) const = default;
};

// A record is read the same whether or not the input holds its least size
// (19 bytes here), and so are lists of it.
TEST(SaveCodecBytes, RecordReadsKeepEveryFailure) {
  struct Case {
    std::string (*read)(std::string_view);
    std::string_view input;
    std::string_view error;
  };
  // The 20-byte input is longer than the least size but still too short: its two-byte label raises
  // the need to 21, so passing the least size does not prove that the later fields fit. The
  // two-byte input shows the other side, where a bad bool is still named although the record could
  // never be complete.
  const Case cases[] = {
      {read_error<Flags>, "02 00", "invalid bool byte 2"},
      {read_error<Flags>, "01 02 00 00", "unexpected end of input"},
      {read_error<Flags>, "01 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
       "invalid value: integer `5`, expected variant index 0 <= i < 3"},
      {read_error<Flags>, "01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 03", "invalid bool byte 3"},
      {read_error<Flags>, "01 02 00 00 00 02 00 00 00 00 00 00 00 61 62 07 00 00 00 01", "unexpected end of input"},
      {read_error<Flags>, "01 02 00 00 00 02 00 00 00 00 00 00 00 61 62 07 00 00 00 01 00", "ok"},
      {read_error<std::vector<Flags>>,
       "02 00 00 00 00 00 00 00 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 01 00 00 00",
       "unexpected end of input"},
      {read_error<std::vector<Flags>>,
       "02 00 00 00 00 00 00 00 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 01 09 00 00 00",
       "invalid value: integer `9`, expected variant index 0 <= i < 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.input;

  // The first label is not empty, so the second record starts at an offset that is known only
  // after reading the first.
  const std::vector<Flags> flags = {{true, Speed::Fast, "ab", 7, {true, false}}, {false, Speed::Normal, "", 0, {}}};
  auto back = sc::deserialize<std::vector<Flags>>(*sc::serialize(flags));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, flags);
}

struct Named {
  std::string text;
  static constexpr std::string_view kSavedName = "Named";
  template <class V>
  void fields(V& v) {
    v.field("text", text);
  }
  bool operator==(const Named&) const = default;
};
// Wraps Named, so every map entry nests two records around a string.
struct Holder {
  Named named;
  static constexpr std::string_view kSavedName = "Holder";
  template <class V>
  void fields(V& v) {
    v.field("named", named);
  }
  bool operator==(const Holder&) const = default;
};

// The budget counts the nesting of one value: many values side by side, each
// a few records deep around a string, all read.
TEST(SaveCodecBytes, NestingIsCountedPerValueNotPerElement) {
  std::unordered_map<std::uint32_t, Holder> many;
  // 600 entries are more than the 256 levels allowed, so a depth that was not given back after
  // each entry would run out partway through the map.
  for (std::uint32_t i = 0; i < 600; ++i) many[i].named.text = std::to_string(i);
  const auto bytes = *sc::serialize(many);
  auto back = sc::deserialize<std::unordered_map<std::uint32_t, Holder>>(bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, many);
  // Three copies of the map in a list check that depth is also given back between the outer
  // elements.
  const std::vector<std::unordered_map<std::uint32_t, Holder>> lists(3, many);
  auto lists_back = sc::deserialize<std::vector<std::unordered_map<std::uint32_t, Holder>>>(*sc::serialize(lists));
  ASSERT_TRUE(lists_back) << lists_back.error().message();
  EXPECT_EQ(lists_back->value, lists);
}

TEST(SaveCodecBytes, ErrorTextsDebugAndSource) {
  // The two numbers are the length of the valid prefix and the size of the bad sequence. Of the
  // errors checked here, only this one has a source, which exposes the prefix length again.
  const auto utf8 = sc::Error::invalid_utf8(sc::Utf8Error{3, 1});
  EXPECT_EQ(utf8.message(), "invalid UTF-8 string: invalid utf-8 sequence of 1 bytes from index 3");
  ASSERT_NE(utf8.source(), nullptr);
  EXPECT_EQ(utf8.source()->valid_up_to, 3u);
  EXPECT_EQ(sc::Error::unexpected_end().source(), nullptr);
  EXPECT_EQ(sc::Error::invalid_char().message(), "invalid char encoding");
  EXPECT_EQ(sc::Error::length_overflow(9).message(), "length 9 does not fit in memory");
  EXPECT_EQ(sc::Error::unknown_length().message(), "a sequence or map must know its length before its first element");
  EXPECT_EQ(sc::Error::not_self_describing("deserialize_any").message(),
            "deserialize_any needs a self-describing format");
  EXPECT_EQ(sc::Error::invalid_length(2, "struct Pair with 2 elements").message(),
            "invalid length 2, expected struct Pair with 2 elements");
  EXPECT_EQ(sc::Error::unexpected_end().debug(), "UnexpectedEnd");
  EXPECT_EQ(sc::Error::invalid_bool(2).debug(), "InvalidBool(2)");
  EXPECT_EQ(sc::Error::custom("a map key has no value").debug(), "Custom(\"a map key has no value\")");
  // A JSON failure carried through custom shows the JSON error's own text.
  auto json = sc::parse_json("{");
  ASSERT_FALSE(json);
  EXPECT_EQ(sc::Error::custom(json.error().text).message(), json.error().text);
  // The conversion to util::Error is implicit and keeps the message text.
  const util::Error converted = sc::Error::invalid_option_tag(5);
  EXPECT_EQ(converted.message(), "invalid Option tag 5");
}

TEST(SaveCodecBytes, WriterLengthRule) {
  sc::Serializer s;
  // The count stands before the elements in the byte form, so a sequence or map of unknown length
  // cannot be started. The refusal leaves the output empty, with no partial count behind.
  auto seq = s.serialize_seq(std::nullopt);
  ASSERT_FALSE(seq);
  EXPECT_EQ(seq.error().kind(), sc::Error::Kind::UnknownLength);
  EXPECT_FALSE(s.serialize_map(std::nullopt));
  EXPECT_TRUE(s.output().empty());
}

TEST(SaveCodecBytes, OlderLayoutWritingLeavesFieldsOut) {
  Outer outer;
  outer.inner.f = 3;
  outer.by_key[1] = Inner{5, 6};
  outer.tagged = Inner{4, 2};
  static constexpr std::string_view kInnerLacks[] = {"f"};
  // An entry names a record by its saved name and lists the fields to leave out, so Inner.f is
  // dropped while Outer's field of the same name stays.
  static constexpr sc::FieldList kAbsent[] = {{"Inner", kInnerLacks}};
  auto current = sc::serialize(outer);
  // In order: Outer.f is 01; inner is 01 03 00 00 00 and 07; by_key is a count of one, key 01 and
  // its Inner; tagged is a four-byte index 0 and its Inner.
  EXPECT_EQ(hex(*current),
            "01 01 03 00 00 00 07 01 00 00 00 00 00 00 00 01 01 05 00 00 00 06 00 00 00 00 01 04 00 00 00 02");
  auto older = sc::serialize_older(outer, kAbsent);
  // Inner.f is left out (no tag byte) in the field, in the map value, but
  // not in the struct variant; Outer.f is written.
  EXPECT_EQ(hex(*older), "01 07 01 00 00 00 00 00 00 00 01 06 00 00 00 00 01 04 00 00 00 02");
  sc::Serializer s(kAbsent);
  EXPECT_FALSE(s.absent("f"));  // no struct open
  // Opening a struct writes nothing itself. It sets the name that absent looks up until the
  // matching end, so the two calls have to be paired.
  s.serialize_struct("Inner", 2);
  EXPECT_TRUE(s.absent("f"));
  EXPECT_FALSE(s.absent("g"));
  s.end();
  s.serialize_struct("Other", 1);
  EXPECT_FALSE(s.absent("f"));
  s.end();
  // A saved form written by hand follows the same rule.
  s.serialize_struct("Inner", 2);
  // Dropping an absent field still reports success, so hand-written code needs no special case for
  // older layouts.
  ASSERT_TRUE(s.serialize_field("f", std::optional<std::int32_t>(5)));
  ASSERT_TRUE(s.serialize_field("g", std::uint8_t{9}));
  // An element has no field name to look up, so it is written even inside Inner and gives the 01
  // after the 09.
  ASSERT_TRUE(s.serialize_element(std::uint8_t{1}));
  s.end();
  EXPECT_EQ(hex(s.output()), "09 01");
}

// Takes 5 bytes at least (no target) and 24 in memory.
struct Tracked {
  std::uint32_t id = 0;
  std::optional<std::uint64_t> target;
  static constexpr std::string_view kSavedName = "Tracked";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("target", target);
  }
};

// A list reserves as many elements as the remaining bytes can hold at the
// least size of one: the whole list at once, never more than the input holds.
TEST(SaveCodecBytes, ListsReserveByTheLeastElementSize) {
  // Each default element takes five bytes, so 250000 bytes follow the count, and 250000 / 5 gives
  // exactly the 50000 to reserve. Dividing by the 24 bytes in memory would reserve only 10416 and
  // force the vector to grow.
  const std::vector<Tracked> many(50000);
  const auto bytes = *sc::serialize(many);
  sc::Deserializer whole(bytes);
  std::vector<Tracked> read;
  ASSERT_TRUE(sc::read_value(whole, read));
  EXPECT_EQ(read.size(), 50000u);
  EXPECT_EQ(read.capacity(), 50000u);

  // A count far beyond the 100 bytes that follow it.
  std::vector<std::uint8_t> claimed = *sc::serialize(std::uint64_t{1} << 40);
  // 100 zero bytes are 20 complete elements of five bytes, each with id 0 and no target; reading
  // the 21st fails.
  claimed.resize(claimed.size() + 100, 0);
  sc::Deserializer short_input(claimed);
  std::vector<Tracked> partial;
  EXPECT_EQ(sc::read_value(short_input, partial).error().message(), "unexpected end of input");
  // Room for the 20 elements the bytes hold, grown once for the 21st.
  EXPECT_LE(partial.capacity(), 40u);
}

}  // namespace
