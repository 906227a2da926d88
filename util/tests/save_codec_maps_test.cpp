// Maps are written sorted by their encoded key bytes; sets in their own
// order; both read back in any order.

#include <gtest/gtest.h>

#include "save_codec_test_support.h"

namespace {

using namespace codec_test;

TEST(SaveCodecMaps, EntriesSortByEncodedKeyBytes) {
  // Integers are written little-endian after an eight-byte count. Key 256 begins 00 01 and key 1
  // begins 01 00, so 256 comes first although it is the larger number.
  EXPECT_EQ(encoded(std::map<std::uint64_t, std::uint8_t>{{1, 7}, {256, 9}}),
            "02 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 09 01 00 00 00 00 00 00 00 07");
  EXPECT_EQ(encoded(std::map<std::uint32_t, std::uint8_t>{{1, 1}, {256, 2}}),
            "02 00 00 00 00 00 00 00 00 01 00 00 02 01 00 00 00 01");
  // A string's bytes begin with its length, so "b" (length 1) precedes "aa" (length 2), the
  // reverse of the std::map order.
  EXPECT_EQ(encoded(std::map<std::string, bool>{{"aa", true}, {"b", false}}),
            "02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 62 00 02 00 00 00 00 00 00 00 61 61 01");
  // i32 keys -1, -256, 0, 1 come out as 0, -256, 1, -1.
  EXPECT_EQ(encoded(std::map<std::int32_t, std::uint8_t>{{-1, 1}, {-256, 2}, {0, 3}, {1, 4}}),
            "04 00 00 00 00 00 00 00 00 00 00 00 03 00 ff ff ff 02 01 00 00 00 04 ff ff ff ff 01");
  // Key bytes compare as unsigned, which puts -1 (ff) after 5 (05).
  EXPECT_EQ(encoded(std::map<std::int8_t, std::uint8_t>{{-1, 1}, {0, 2}, {5, 3}}),
            "03 00 00 00 00 00 00 00 00 02 05 03 ff 01");
  // (u16, u16): the first component's low byte decides first.
  EXPECT_EQ(encoded(std::map<std::pair<std::uint16_t, std::uint16_t>, bool>{{{1, 0}, true}, {{256, 0}, false}}),
            "02 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 01");
  EXPECT_EQ(encoded(std::map<std::uint8_t, std::uint8_t>()), "00 00 00 00 00 00 00 00");
}

TEST(SaveCodecMaps, LongKeysCompareBeyondTheirFirstBytes) {
  std::map<std::string, std::uint8_t> map;
  // "prefix-a" and "prefix-b" have equal lengths and differ only in their last character, so a
  // comparison that stops at the length or the first few characters can't order them.
  for (std::string key : {"prefix-b", "prefix-a-long", "prefix-a", "prefix-aa", "p"}) map[key] = 1;
  auto out = *sc::serialize(map);
  // Shorter first (the length leads), then by bytes.
  std::vector<std::string> order;
  // The output is read by hand, because reading it into a std::map would sort the keys again and
  // hide the order they were written in. The take(1) in the loop steps over each one-byte value.
  sc::Deserializer d(out);
  std::uint64_t count = *d.read_len();
  for (std::uint64_t i = 0; i < count; ++i) {
    order.push_back(*d.deserialize_string());
    (void)d.take(1);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"p", "prefix-a", "prefix-b", "prefix-aa", "prefix-a-long"}));
}

// The bytes a map must have: entries ordered by their encoded key bytes.
template <class M>
std::vector<std::uint8_t> reference_bytes(const M& map) {
  std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> entries;
  // Keys and values are encoded separately, so the sort below sees exactly the bytes that will be
  // written for the key. Vectors of bytes compare lexicographically, and a shorter vector precedes
  // a longer one that it begins.
  for (const auto& [key, value] : map) entries.emplace_back(*sc::serialize(key), *sc::serialize(value));
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::uint8_t> out = *sc::serialize(std::uint64_t{entries.size()});
  for (const auto& [key, value] : entries) {
    out.insert(out.end(), key.begin(), key.end());
    out.insert(out.end(), value.begin(), value.end());
  }
  return out;
}

TEST(SaveCodecMaps, LargeMapsSortLikeSmallOnes) {
  std::map<std::uint64_t, std::uint16_t> numbers;
  std::map<std::string, std::uint8_t> texts;
  std::uint64_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    // Unsigned arithmetic wraps, and the start value is fixed, so each run of the test builds the
    // same maps.
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // Every third key uses the full 64 bits. The others fall in 0 to 999 and often repeat, in
    // which case the later value replaces the earlier one.
    numbers[i % 3 == 0 ? x : x % 1000] = static_cast<std::uint16_t>(i);
    // Many keys share their first eight bytes (the length and "key-").
    texts["key-" + std::to_string(x % 100000)] = static_cast<std::uint8_t>(i);
    // Adds strings of 0 to 19 characters, the empty string among them, so keys of many different
    // lengths are sorted together.
    texts[std::string(i % 20, 'z')] = 1;
  }
  EXPECT_EQ(*sc::serialize(numbers), reference_bytes(numbers));
  EXPECT_EQ(*sc::serialize(texts), reference_bytes(texts));
  EXPECT_EQ(sc::deserialize<decltype(numbers)>(*sc::serialize(numbers))->value, numbers);
  EXPECT_EQ(sc::deserialize<decltype(texts)>(*sc::serialize(texts))->value, texts);
}

enum class Tint : std::uint8_t { Red, Green, Blue };
struct Handle {
  std::uint32_t value = 0;
  // std::map needs this ordering for its keys. The written order doesn't come from it but from the
  // bytes of the inner number.
  friend auto operator<=>(const Handle&, const Handle&) = default;
};

}  // namespace

template <>
struct util::save_codec::EnumForm<Tint> {
  static constexpr std::string_view kName = "Tint";
  static constexpr std::array<std::string_view, 3> kVariants = {"Red", "Green", "Blue"};
};
template <>
struct util::save_codec::NewtypeForm<Handle> {
  static constexpr std::string_view kName = "Handle";
  using Inner = std::uint32_t;
  // The codec sees a Handle only through get and set, so as a key it is written as a plain u32.
  static Inner get(const Handle& h) { return h.value; }
  static void set(Handle& h, Inner v) { h.value = v; }
};

namespace {

// Maps of every kind of short key (written from the keys' own bytes) give
// the bytes of the buffered writer and read back, small and large.
template <class K>
void check_short_keys(K (*make)(std::uint64_t)) {
  // An older-layout table that names no field of these types: the buffered
  // writer, with the same bytes.
  static constexpr std::array<std::string_view, 1> kOther = {"x"};
  static constexpr std::array<sc::FieldList, 1> kTable = {{{"Unrelated", kOther}}};
  // The sizes run from empty to thousands of insertions so that a writer which treats small and
  // large maps differently is covered on both sides. They count insertions, not entries: a bool
  // map never holds more than two.
  for (int size : {0, 1, 5, 40, 300, 5000}) {
    std::map<K, std::uint16_t> map;
    std::uint64_t x = 99 + static_cast<std::uint64_t>(size);
    for (int i = 0; i < size; ++i) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      // The shift drops the generator's low bits, which repeat with short periods and would give
      // poor keys to the makers that keep only the low part of x.
      map[make(x >> 11)] = static_cast<std::uint16_t>(i);
    }
    const auto out = *sc::serialize(map);
    EXPECT_EQ(out, reference_bytes(map)) << size;
    EXPECT_EQ(out, *sc::serialize_older(map, kTable)) << size;
    std::unordered_map<K, std::uint16_t, std::hash<std::uint64_t>> hashed;
    // The hasher takes a 64-bit integer, so only integral keys can use it. A hashed map iterates
    // in another order than the std::map, and equal bytes show that the output doesn't depend on
    // the iteration order.
    if constexpr (std::is_integral_v<K>) {
      hashed.insert(map.begin(), map.end());
      EXPECT_EQ(*sc::serialize(hashed), out) << size;
    }
    auto back = sc::deserialize<std::map<K, std::uint16_t>>(out);
    // A fatal check leaves only this helper, so the calling test goes on with its next key type.
    ASSERT_TRUE(back) << size;
    EXPECT_EQ(back->value, map) << size;
  }
}

TEST(SaveCodecMaps, ShortKeysWriteTheBufferedBytes) {
  check_short_keys<std::uint64_t>([](std::uint64_t x) { return x; });
  // At most 700 distinct keys, so the larger sizes overwrite many entries.
  check_short_keys<std::uint64_t>([](std::uint64_t x) { return x % 700; });
  check_short_keys<std::int64_t>([](std::uint64_t x) { return static_cast<std::int64_t>(x << 9); });
  check_short_keys<std::int32_t>([](std::uint64_t x) { return static_cast<std::int32_t>(x); });
  check_short_keys<std::int16_t>([](std::uint64_t x) { return static_cast<std::int16_t>(x); });
  check_short_keys<std::int8_t>([](std::uint64_t x) { return static_cast<std::int8_t>(x); });
  check_short_keys<std::uint8_t>([](std::uint64_t x) { return static_cast<std::uint8_t>(x); });
  check_short_keys<bool>([](std::uint64_t x) { return (x & 1) != 0; });
  // The remainder keeps the value within the three variants named in EnumForm<Tint>.
  check_short_keys<Tint>([](std::uint64_t x) { return static_cast<Tint>(x % 3); });
  check_short_keys<Handle>([](std::uint64_t x) { return Handle{static_cast<std::uint32_t>(x)}; });
  using Cell = std::pair<std::uint16_t, std::uint16_t>;
  // Both halves reach 1023 and so need both of their bytes, which makes the little-endian order
  // differ from the numeric one.
  check_short_keys<Cell>([](std::uint64_t x) { return Cell(x & 0x3FF, (x >> 20) & 0x3FF); });
  using Owned = std::pair<std::int32_t, std::uint32_t>;
  // The first half has only nine values, -4 to 4, so in larger maps many keys agree on it and the
  // second half decides.
  check_short_keys<Owned>([](std::uint64_t x) { return Owned(static_cast<std::int32_t>(x % 9) - 4, x >> 30); });
  using Triple = std::tuple<std::uint8_t, bool, std::int16_t>;
  check_short_keys<Triple>([](std::uint64_t x) {
    return Triple(static_cast<std::uint8_t>(x), (x & 256) != 0, static_cast<std::int16_t>(x >> 20));
  });
  // Longer tuples take the buffered writer.
  using Wide = std::pair<std::uint64_t, std::int32_t>;
  // Eight bytes plus four make a twelve-byte key. With only 50 first halves, ties that the last
  // four bytes must settle are frequent.
  check_short_keys<Wide>([](std::uint64_t x) { return Wide(x % 50, static_cast<std::int32_t>(x >> 32)); });
}

TEST(SaveCodecMaps, LargeReadsKeepTheLaterOfRepeatedKeys) {
  // 200 entries whose keys repeat: each key's last value wins.
  std::vector<std::uint8_t> input = *sc::serialize(std::uint64_t{200});
  std::map<std::int32_t, std::uint32_t> expected;
  for (std::uint32_t i = 0; i < 200; ++i) {
    // 7919 leaves 50 when divided by the prime 61, so the keys run through all 61 values from -30
    // to 30 before repeating. Key -30 is written at i = 0, 61, 122 and 183, and must read back as
    // 183. The input is built by hand because a map could not supply repeated keys.
    const std::int32_t key = static_cast<std::int32_t>(i * 7919 % 61) - 30;
    const auto key_bytes = *sc::serialize(key);
    const auto value_bytes = *sc::serialize(i);
    input.insert(input.end(), key_bytes.begin(), key_bytes.end());
    input.insert(input.end(), value_bytes.begin(), value_bytes.end());
    expected[key] = i;
  }
  auto back = sc::deserialize<std::map<std::int32_t, std::uint32_t>>(input);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, expected);
}

TEST(SaveCodecMaps, HashAndOrderedMapsWriteTheSameBytes) {
  std::unordered_map<std::string, std::vector<std::string>> forward, backward;
  std::map<std::string, std::vector<std::string>> ordered;
  for (int i = 0; i < 50; ++i) {
    // Since 101 is prime and i stays below it, the 50 keys are all different. Filling backward in
    // reverse changes only the insertion order, not the contents.
    const std::string key = "key" + std::to_string(i * 37 % 101);
    forward[key] = {std::to_string(i)};
    ordered[key] = {std::to_string(i)};
  }
  for (int i = 49; i >= 0; --i) {
    const std::string key = "key" + std::to_string(i * 37 % 101);
    backward[key] = {std::to_string(i)};
  }
  EXPECT_EQ(encoded(forward), encoded(backward));
  EXPECT_EQ(encoded(forward), encoded(ordered));
  auto back = sc::deserialize<std::unordered_map<std::string, std::vector<std::string>>>(*sc::serialize(forward));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, forward);
}

TEST(SaveCodecMaps, SetsKeepTheirOwnOrder) {
  // Unlike map keys, the elements stay in the set's own order: 1 precedes 256, although 256 has
  // the lower first byte.
  EXPECT_EQ(encoded(std::set<std::uint32_t>{1, 256}), "02 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00");
  std::set<std::pair<std::string, std::string>> keys{{"b", "a"}, {"a", "z"}};
  auto back = sc::deserialize<decltype(keys)>(*sc::serialize(keys));
  EXPECT_EQ(back->value, keys);
}

TEST(SaveCodecMaps, NestedContainersAsValues) {
  // The set inside the map still writes 1 before 256; only map entries are sorted by their bytes.
  std::map<std::uint32_t, std::set<std::uint64_t>> sets{{1, {256, 1}}};
  EXPECT_EQ(
      encoded(sets),
      "01 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00");
  // A map nested as a value is sorted by its own keys.
  std::map<std::uint8_t, std::map<std::uint16_t, std::int32_t>> maps{{2, {{1, -1}, {256, 5}}}};
  EXPECT_EQ(encoded(maps), "01 00 00 00 00 00 00 00 02 02 00 00 00 00 00 00 00 00 01 05 00 00 00 01 00 ff ff ff ff");
  auto back = sc::deserialize<decltype(maps)>(*sc::serialize(maps));
  EXPECT_EQ(back->value, maps);
}

TEST(SaveCodecMaps, ReadingAcceptsAnyOrderAndRepeatedKeys) {
  using Map = std::map<std::uint64_t, std::uint8_t>;
  auto in_order =
      sc::deserialize<Map>(bytes("02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 07 "
                                 "00 01 00 00 00 00 00 00 09"));
  auto reversed =
      sc::deserialize<Map>(bytes("02 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 09 "
                                 "01 00 00 00 00 00 00 00 07"));
  // Checked before the values are compared, as dereferencing a failed result would be invalid.
  ASSERT_TRUE(in_order && reversed);
  EXPECT_EQ(in_order->value, reversed->value);
  auto twice =
      sc::deserialize<Map>(bytes("02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 07 "
                                 "01 00 00 00 00 00 00 00 08"));
  ASSERT_TRUE(twice);
  // The count in the input is 2 but the map ends with one entry, so the count gives the entries to
  // read and not the final size.
  EXPECT_EQ(twice->value, (Map{{1, 8}}));
  auto later_wins =
      sc::deserialize<std::map<std::uint8_t, std::uint8_t>>(bytes("03 00 00 00 00 00 00 00 05 0a 01 0b 05 0c"));
  // Key 5 arrives first with 0a and last with 0c, with key 1 between them; the repeat still
  // replaces the first value although the two aren't adjacent.
  EXPECT_EQ(later_wins->value, (std::map<std::uint8_t, std::uint8_t>{{1, 0x0b}, {5, 0x0c}}));
  auto set = sc::deserialize<std::set<std::uint32_t>>(bytes("02 00 00 00 00 00 00 00 05 00 00 00 05 00 00 00"));
  EXPECT_EQ(set->value, (std::set<std::uint32_t>{5}));
}

TEST(SaveCodecMaps, ReadingRefusals) {
  // The count promises two entries and the input holds one. The doubled parentheses keep the comma
  // in the template arguments from splitting the macro's arguments.
  EXPECT_EQ((read_error<std::map<std::uint64_t, std::uint8_t>>("02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 07")),
            "unexpected end of input");
  // Read little-endian, this count is 2^40 with no entry behind it. The reader has to report the
  // end of input and not try to make room for that many entries first.
  EXPECT_EQ((read_error<std::unordered_map<std::uint64_t, std::uint8_t>>("00 00 00 00 00 01 00 00")),
            "unexpected end of input");
  // The key 05 is read normally and the failure comes from the value, where an option's tag may
  // only be 0 or 1.
  EXPECT_EQ((read_error<std::map<std::int8_t, std::optional<std::uint16_t>>>("01 00 00 00 00 00 00 00 05 02")),
            "invalid Option tag 2");
  EXPECT_EQ((read_error<std::map<std::uint64_t, bool>>("01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 02")),
            "invalid bool byte 2");
  // Here the count itself is cut off after three of its eight bytes.
  EXPECT_EQ((read_error<std::map<std::uint8_t, std::uint8_t>>("01 00 00")), "unexpected end of input");
}

TEST(SaveCodecMaps, SortedMapCallingOrder) {
  sc::Serializer s;
  {
    auto map = s.serialize_map(1);
    ASSERT_TRUE(map);
    auto value = map->serialize_value(std::uint8_t{1});
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message(), "a map value precedes its key");
  }
  {
    auto map = s.serialize_map(1);
    ASSERT_TRUE(map->serialize_key(std::uint8_t{1}));
    auto end = map->end();
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().message(), "a map key has no value");
  }
  // Neither failed map left anything in the output, not even a count: entries are held back until
  // end succeeds, so the same serializer can be used again below.
  EXPECT_TRUE(s.output().empty());
  {
    // A later key replaces a pending one; the count is what was buffered.
    auto map = s.serialize_map(5);
    ASSERT_TRUE(map->serialize_key(std::uint8_t{1}));
    ASSERT_TRUE(map->serialize_key(std::uint8_t{2}));
    ASSERT_TRUE(map->serialize_value(std::uint8_t{9}));
    ASSERT_TRUE(map->end());
  }
  EXPECT_EQ(hex(s.output()), "01 00 00 00 00 00 00 00 02 09");
  // A key encoded on its own has the same bytes as within a map, including the eight-byte length
  // in front of the text.
  auto encoded_key = sc::SortedMap::encode({}, std::string("ab"));
  EXPECT_EQ(hex(*encoded_key), "02 00 00 00 00 00 00 00 61 62");
}

}  // namespace
