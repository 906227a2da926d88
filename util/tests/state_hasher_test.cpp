/*
 * Pins the hasher's results as literal numbers and checks which writes each kind of value turns
 * into. Every write folds into the state on its own, so the cuts between writes are part of the
 * hash. For that reason the helpers are compared with a second hasher that is fed the expected
 * writes by hand. Composite values go through RecordingHasher instead, which takes the hasher's
 * place and lists the calls.
 */
#include "util/state_hasher.h"
#include "util/state_hasher_tag.h"

#include <array>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::state_hasher::hash_value;
using util::state_hasher::StateHasher;

// The span borrows the text, so it must be used while the text is alive.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Values run 0, 1, 2 and would start again at 0 after 255; the lengths used here stop at 71.
std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

TEST(StateHasher, WorkedValues) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the feeding lambdas capture nothing.
    void (*feed)(StateHasher&);
    std::uint64_t state;
    std::uint64_t finish;
  };
  // Words are 8 bytes and blocks 32, so 40 bytes are one block and one more word. An empty write
  // still changes the state, and text differs from the same raw bytes because it adds a closing
  // 0xFF.
  const Case cases[] = {
      {"nothing", [](StateHasher&) {}, 0x243F6A8885A308D3ull, 0x7ACDBB98B1344213ull},
      {"empty write", [](StateHasher& h) { h.write({}); }, 0x7E2358A78107BB63ull, 0x3F9AF8DBF606D20Bull},
      {"write abc", [](StateHasher& h) { h.write(bytes_of("abc")); }, 0xC6B632576296A87Dull, 0x4782C73D3E43B057ull},
      {"text abc", [](StateHasher& h) { hash_value(h, std::string("abc")); }, 0x223D68B19A6DC7B8ull,
       0x1287D7ABBC3409BAull},
      {"u64 1", [](StateHasher& h) { h.write_u64(1); }, 0x4FCDFCACCA5AAA31ull, 0xF81E3A1ED69C55B2ull},
      {"40 counting bytes", [](StateHasher& h) { h.write(counting_bytes(40)); }, 0x2F10DAE2CE9FAD13ull,
       0x90D32FFEF56F5BBBull},
      // Worked out from the algorithm's definition: three words and a 7-byte
      // tail; one block and an empty tail; two blocks and a 7-byte tail.
      {"31 counting bytes", [](StateHasher& h) { h.write(counting_bytes(31)); }, 0xB229E850C4DA40B0ull,
       0xF1C7D1B45DA027F3ull},
      {"32 counting bytes", [](StateHasher& h) { h.write(counting_bytes(32)); }, 0xAF6F01898CA8C743ull,
       0x3948928428BF8791ull},
      {"71 counting bytes", [](StateHasher& h) { h.write(counting_bytes(71)); }, 0x9446BC164032D93Full,
       0xB657472086274134ull},
  };
  for (const Case& c : cases) {
    StateHasher h;
    c.feed(h);
    EXPECT_EQ(h.state(), c.state) << c.name;
    EXPECT_EQ(h.finish(), c.finish) << c.name;
    // finish must leave the state alone, so a second call has to give the same answer.
    EXPECT_EQ(h.finish(), c.finish) << c.name << " (finish twice)";
  }
}

TEST(StateHasher, TypedWritesZeroExtend) {
  auto state_of = [](auto feed) {
    StateHasher h;
    feed(h);
    return h.state();
  };
  // Narrow values widen to 64 bits by filling with zeros, signed ones too: write_i32(-1) folds
  // 0x00000000FFFFFFFF, while write_i64(-1) folds 64 one bits. The width of a typed write is
  // therefore not part of the hash.
  EXPECT_EQ(state_of([](StateHasher& h) { h.write_i32(-1); }),
            state_of([](StateHasher& h) { h.write_u32(0xFFFFFFFFu); }));
  EXPECT_EQ(state_of([](StateHasher& h) { h.write_i32(-1); }),
            state_of([](StateHasher& h) { h.write_u64(0xFFFFFFFFull); }));
  EXPECT_NE(state_of([](StateHasher& h) { h.write_i32(-1); }), state_of([](StateHasher& h) { h.write_i64(-1); }));
  EXPECT_EQ(state_of([](StateHasher& h) { h.write_i8(-1); }), state_of([](StateHasher& h) { h.write_u64(0xFF); }));
  EXPECT_EQ(state_of([](StateHasher& h) { h.write_i16(-2); }), state_of([](StateHasher& h) { h.write_u64(0xFFFE); }));
  EXPECT_EQ(state_of([](StateHasher& h) { h.write_f32_bits(NativeF32Bits::from_bits(0x3F800000u)); }),
            state_of([](StateHasher& h) { h.write_u32(0x3F800000u); }));
  EXPECT_EQ(state_of([](StateHasher& h) { h.write_f64_bits(NativeF64Bits::from_bits(0x3FF0000000000000ull)); }),
            state_of([](StateHasher& h) { h.write_u64(0x3FF0000000000000ull); }));
  const unsigned __int128 wide = (static_cast<unsigned __int128>(0x1122334455667788ull) << 64) | 0x99AAull;
  // A 128-bit value folds as two 64-bit writes, the low half first.
  EXPECT_EQ(state_of([&](StateHasher& h) { h.write_u128(wide); }), state_of([](StateHasher& h) {
              h.write_u64(0x99AAull);
              h.write_u64(0x1122334455667788ull);
            }));
}

TEST(StateHasher, SplitWritesDiffer) {
  StateHasher split, whole;
  split.write(bytes_of("ab"));
  split.write(bytes_of("c"));
  whole.write(bytes_of("abc"));
  // The bytes are the same and only the cut differs, so code that regroups its writes changes the
  // hash.
  EXPECT_NE(split.state(), whole.state());
}

// A literal tag folds as write_tag folds its text, from a fresh hasher and
// from one that has written before.
template <util::state_hasher::TagText kTag>
void expect_literal_tag_folds_as_write_tag() {
  const std::string_view text(kTag.text, kTag.length());
  // 0 stands for the fresh hasher: nothing is written before the tag in that round.
  for (const std::uint64_t before : {std::uint64_t{0}, std::uint64_t{0x0123456789ABCDEFull}}) {
    StateHasher literal, runtime;
    if (before != 0) {
      literal.write_u64(before);
      runtime.write_u64(before);
    }
    // Here the text is a template argument, known at compile time; write_tag gets the same bytes
    // at run time.
    util::state_hasher::write_literal_tag<kTag>(literal);
    util::state_hasher::write_tag(runtime, text);
    EXPECT_EQ(literal.state(), runtime.state()) << text << " after " << before;
  }
}

TEST(StateHasher, LiteralTagsFoldAsWriteTag) {
  // Lengths around a word and the four-lane block, a tag past two blocks,
  // and a byte above 0x7F.
  expect_literal_tag_folds_as_write_tag<"">();
  expect_literal_tag_folds_as_write_tag<"a">();
  // Where char is signed, 0xFF is -1 and would spread ones over the higher bytes of a word unless
  // it is made unsigned first.
  expect_literal_tag_folds_as_write_tag<"tag-v1\xFF">();
  expect_literal_tag_folds_as_write_tag<"seven-b">();
  expect_literal_tag_folds_as_write_tag<"eight-by">();
  expect_literal_tag_folds_as_write_tag<"nine-byte">();
  expect_literal_tag_folds_as_write_tag<"fifteen-bytes-x">();
  expect_literal_tag_folds_as_write_tag<"sixteen-bytes-xy">();
  expect_literal_tag_folds_as_write_tag<"seventeen-bytes-x">();
  expect_literal_tag_folds_as_write_tag<"thirty-one-bytes-in-this-tag-xy">();
  expect_literal_tag_folds_as_write_tag<"thirty-two-bytes-in-this-tag-xyz">();
  expect_literal_tag_folds_as_write_tag<"thirty-three-bytes-in-this-tag-xy">();
  expect_literal_tag_folds_as_write_tag<"a-tag-of-seventy-bytes-that-runs-on-past-two-blocks-of-the-four-lanes!">();
}

// Records each typed write, to check which calls a composite value makes.
struct RecordingHasher {
  // The methods below are the only writes on offer, so hash_value itself has to turn narrow signed
  // integers and float bits into unsigned writes; a call to write_i32 would not compile.
  std::vector<std::string> calls;
  void write_u8(std::uint8_t v) { calls.push_back(fmt::format("u8 {}", v)); }
  void write_u16(std::uint16_t v) { calls.push_back(fmt::format("u16 {}", v)); }
  void write_u32(std::uint32_t v) { calls.push_back(fmt::format("u32 {}", v)); }
  void write_u64(std::uint64_t v) { calls.push_back(fmt::format("u64 {}", v)); }
  void write_i64(std::int64_t v) { calls.push_back(fmt::format("i64 {}", v)); }
  // The text shows the low 64 bits only; the upper half is dropped.
  void write_u128(unsigned __int128 v) { calls.push_back(fmt::format("u128 {}", static_cast<std::uint64_t>(v))); }
  void write(std::span<const std::uint8_t> bytes) {
    // An empty write is recorded too, as the word and a trailing space.
    calls.push_back(fmt::format("write {:02x}", fmt::join(bytes, " ")));
  }
};

// Works because hash_value is generic over the hasher and needs only the write methods it calls.
template <class T>
std::vector<std::string> calls_of(const T& value) {
  RecordingHasher h;
  hash_value(h, value);
  return h.calls;
}

// A type with hash_state chooses its own writes: hash_value calls that member, and the fields go
// out in the order given there.
struct Record {
  std::int16_t a = 0;
  bool b = false;
  template <class H>
  void hash_state(H& h) const {
    hash_value(h, a);
    hash_value(h, b);
  }
};

// The underlying type is one byte, yet the value goes out as an i64 write.
enum class Kind : std::uint8_t { First, Second, Third };

using V = std::vector<std::string>;

TEST(StateHasher, CompositeRules) {
  EXPECT_EQ(calls_of(true), V{"u8 1"});
  EXPECT_EQ(calls_of(std::int32_t{-1}), V{"u32 4294967295"});
  EXPECT_EQ(calls_of(std::int8_t{-1}), V{"u8 255"});
  EXPECT_EQ(calls_of(NativeF32Bits::from_bits(7)), V{"u32 7"});
  EXPECT_EQ(calls_of(Kind::Third), V{"i64 2"});
  // The closing 0xFF marks where a text ends. An empty text therefore still makes two calls, as
  // the pair below shows.
  EXPECT_EQ(calls_of(std::string_view("ab")), (V{"write 61 62", "u8 255"}));
  EXPECT_EQ(calls_of(std::optional<std::uint16_t>()), V{"i64 0"});
  // The leading 0 or 1 tells an absent value from a present one, even a present 0.
  EXPECT_EQ(calls_of(std::optional<std::uint16_t>(9)), (V{"i64 1", "u16 9"}));
  EXPECT_EQ(calls_of(Record{-2, true}), (V{"u16 65534", "u8 1"}));
  EXPECT_EQ(calls_of(std::pair<std::uint8_t, std::string>(1, "")), (V{"u8 1", "write ", "u8 255"}));
  // A variant writes the index of its alternative, then the value; monostate adds nothing after
  // its index.
  EXPECT_EQ(calls_of(std::variant<std::monostate, std::uint32_t>(std::uint32_t{5})), (V{"i64 1", "u32 5"}));
  EXPECT_EQ(calls_of(std::variant<std::monostate, std::uint32_t>()), V{"i64 0"});

  // Plain integer runs: the count, then one write of their little-endian bytes.
  EXPECT_EQ(calls_of(std::array<std::uint16_t, 2>{0x0102, 0x0304}), (V{"u64 2", "write 02 01 04 03"}));
  EXPECT_EQ(calls_of(std::vector<std::uint8_t>(29, 0xAB)),
            (V{"u64 29", "write " + fmt::format("{:02x}", fmt::join(std::vector<int>(29, 0xAB), " "))}));
  // An empty run still makes its byte write after the count.
  EXPECT_EQ(calls_of(std::vector<std::int64_t>{}), (V{"u64 0", "write "}));

  // Everything else element by element.
  std::array<NativeF64Bits, 19> doubles{};
  // The bit patterns 1 to 19 all differ, so a wrong order would show.
  for (std::size_t i = 0; i < doubles.size(); ++i) doubles[i] = NativeF64Bits::from_bits(i + 1);
  V expected_doubles{"u64 19"};
  for (std::size_t i = 0; i < doubles.size(); ++i) expected_doubles.push_back(fmt::format("u64 {}", i + 1));
  EXPECT_EQ(calls_of(doubles), expected_doubles);

  // One count and 50 items make 51 calls. vector<bool> gives no access to its items as an array,
  // so they cannot go out as one run.
  EXPECT_EQ(calls_of(std::vector<bool>(50, true)).size(), 51u);
  EXPECT_EQ(calls_of(std::vector<bool>(50, true))[50], "u8 1");

  const std::array<std::optional<std::string>, 3> texts{std::nullopt, std::string("x"), std::nullopt};
  EXPECT_EQ(calls_of(texts), (V{"u64 3", "i64 0", "i64 1", "write 78", "u8 255", "i64 0"}));

  const std::map<std::uint32_t, bool> map{{2, true}, {1, false}};
  // Entries go out in key order, not in the order of insertion, each as key then value.
  EXPECT_EQ(calls_of(map), (V{"u64 2", "u32 1", "u8 0", "u32 2", "u8 1"}));
  const std::set<std::uint32_t> set{3, 1};
  EXPECT_EQ(calls_of(set), (V{"u64 2", "u32 1", "u32 3"}));
}

TEST(StateHasher, HashIndicesFoldsOneWrite) {
  const std::vector<std::size_t> indices{1, 0x0102030405060708ull};
  StateHasher folded, manual;
  util::state_hasher::hash_indices(folded, indices);
  manual.write_u64(2);
  // Each index takes 8 bytes, lowest byte first, and both go into a single write after the count.
  const std::uint8_t bytes[16] = {1, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
  manual.write(bytes);
  EXPECT_EQ(folded.state(), manual.state());

  StateHasher empty, empty_manual;
  util::state_hasher::hash_indices(empty, {});
  empty_manual.write_u64(0);
  // The empty write has to be there: it changes the state, so leaving it out would give another
  // hash.
  empty_manual.write({});
  EXPECT_EQ(empty.state(), empty_manual.state());
}

TEST(StateHasher, RecordFoldsSplitAtTheBufferSize) {
  struct Case {
    std::size_t record_bytes;
    std::size_t records;
    std::vector<std::size_t> writes;
  };
  // A write holds whole records, up to 4096 bytes. 240 records of 17 bytes make 4080; one more
  // would need 4097, so it starts the next write. With no records nothing follows the count,
  // unlike in hash_indices.
  const Case cases[] = {
      {8, 0, {}}, {8, 512, {4096}}, {8, 513, {4096, 8}}, {17, 240, {4080}}, {17, 241, {4080, 17}}, {4, 1025, {4096, 4}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> records(c.records);
    std::iota(records.begin(), records.end(), 1u);
    auto pack_into = [](std::uint32_t record, std::span<std::uint8_t> out) {
      // Fills a record of any size by repeating the number's four bytes: 1 in eight bytes gives 1
      // 0 0 0 1 0 0 0.
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(record >> (8 * (i % 4)));
    };
    StateHasher folded;
    // The record size is a template argument, so it cannot come from the table directly. A new
    // size needs its own case, or it would be folded as 17 bytes.
    switch (c.record_bytes) {
      case 4:
        util::state_hasher::hash_record_iter<4>(
            folded, records.size(), records,
            [&](std::uint32_t r, std::span<std::uint8_t, 4> out) { pack_into(r, out); });
        break;
      case 8:
        util::state_hasher::hash_record_iter<8>(
            folded, records.size(), records,
            [&](std::uint32_t r, std::span<std::uint8_t, 8> out) { pack_into(r, out); });
        break;
      default:
        util::state_hasher::hash_records<17>(
            folded, std::span<const std::uint32_t>(records),
            [&](std::uint32_t r, std::span<std::uint8_t, 17> out) { pack_into(r, out); });
    }
    // The same bytes written in the expected splits.
    std::vector<std::uint8_t> packed(c.records * c.record_bytes);
    for (std::size_t i = 0; i < c.records; ++i) {
      pack_into(records[i], std::span(packed).subspan(i * c.record_bytes, c.record_bytes));
    }
    StateHasher manual;
    manual.write_u64(c.records);
    std::size_t at = 0;
    for (std::size_t length : c.writes) {
      manual.write(std::span(packed).subspan(at, length));
      at += length;
    }
    // The listed splits must add up to all the packed bytes, or the manual hasher would have seen
    // only part of them.
    EXPECT_EQ(at, packed.size());
    EXPECT_EQ(folded.state(), manual.state()) << c.record_bytes << " x " << c.records;
  }
}

}  // namespace
