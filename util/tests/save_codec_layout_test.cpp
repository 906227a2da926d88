// The layout description that the describer and tracer give for saved
// types.

#include <gtest/gtest.h>

#include "save_codec_test_support.h"

namespace {

using namespace codec_test;
namespace layout = util::save_codec::layout;

struct Tree {
  // The type is still incomplete here, which std::vector permits for its element type.
  std::vector<Tree> children;
  std::optional<std::string> label;
  static constexpr std::string_view kSavedName = "Tree";
  template <class V>
  void fields(V& v) {
    v.field("children", children);
    v.field("label", label);
  }
};

namespace other {
// Carries the same saved name as codec_test::Cell but a different field, so a description holding
// both has to tell them apart. The ordering is needed because TwoCells uses it as a map key.
struct Cell {
  std::uint8_t level = 0;
  friend auto operator<=>(const Cell&, const Cell&) = default;
  static constexpr std::string_view kSavedName = "Cell";
  template <class V>
  void fields(V& v) {
    v.field("level", level);
  }
};
}  // namespace other

struct TwoCells {
  codec_test::Cell first;
  std::map<other::Cell, codec_test::Cell> by_other;
  static constexpr std::string_view kSavedName = "TwoCells";
  template <class V>
  void fields(V& v) {
    v.field("first", first);
    v.field("by_other", by_other);
  }
};

struct Primitives {
  bool a = false;
  std::int8_t b = 0;
  std::uint16_t c = 0;
  std::int64_t d = 0;
  std::size_t e = 0;
  sc::u128 f = 0;
  float g = 0;
  double h = 0;
  util::native_x87::NativeF32Bits i;
  std::array<std::optional<std::optional<std::string>>, 2> j;
  std::tuple<std::uint16_t, std::uint16_t, std::int32_t> k;
  std::unordered_map<std::string, std::vector<std::string>> l;
  std::set<std::pair<std::uint32_t, std::uint32_t>> m;
  // Refers back to the enclosing type through a pointer; the description shows it as option<P>, by
  // name, so the walk doesn't have to expand P inside itself.
  std::unique_ptr<Primitives> n;
  static constexpr std::string_view kSavedName = "P";
  template <class V>
  void fields(V& v) {
    v.field("a", a);
    v.field("b", b);
    v.field("c", c);
    v.field("d", d);
    v.field("e", e);
    v.field("f", f);
    v.field("g", g);
    v.field("h", h);
    v.field("i", i);
    v.field("j", j);
    v.field("k", k);
    v.field("l", l);
    v.field("m", m);
    v.field("n", n);
  }
};

enum class Never {};

struct Failing {
  // The enum without variants sits under a list, a map value and the second half of a pair, so the
  // error path has one step of each kind to report.
  std::vector<std::map<std::uint8_t, std::pair<std::uint8_t, Never>>> deep;
  static constexpr std::string_view kSavedName = "Failing";
  template <class V>
  void fields(V& v) {
    v.field("deep", deep);
  }
};

// A field list that changes its mind between two walks.
struct Flaky {
  // Shared by every visitor type and every Flaky object, since it belongs to the struct and not to
  // the template. Two Flaky fields walked in a row therefore always get different types for "a",
  // whether the count starts even or odd.
  static inline int walks = 0;
  std::uint8_t small = 0;
  std::uint16_t wide = 0;
  static constexpr std::string_view kSavedName = "Flaky";
  template <class V>
  void fields(V& v) {
    if (walks++ % 2 == 0) {
      v.field("a", small);
    } else {
      v.field("a", wide);
    }
  }
};

struct HoldsFlaky {
  Flaky first;
  Flaky second;
  static constexpr std::string_view kSavedName = "HoldsFlaky";
  template <class V>
  void fields(V& v) {
    v.field("first", first);
    v.field("second", second);
  }
};

struct Flag {
  bool seen = false;
  static constexpr std::string_view kSavedName = "Flag";
  template <class V>
  void fields(V&) {
    seen = layout::describing();
  }
};

// Three variants, each met once per pass.
enum class Three { A, B, C };

struct Names {
  struct A {
    static constexpr std::string_view kSavedName = "A";
    template <class V>
    void fields(V&) {}
  };
  struct AB {
    static constexpr std::string_view kSavedName = "AB";
    template <class V>
    void fields(V&) {}
  };
  A a;
  AB ab;
  Three three = Three::A;
  static constexpr std::string_view kSavedName = "B";
  template <class V>
  void fields(V& v) {
    // The longer name is visited first on purpose: fields keep their visiting order inside the
    // struct line, while the lines themselves are sorted by name.
    v.field("ab", ab);
    v.field("a", a);
    v.field("three", three);
  }
};

}  // namespace

// The unnamed namespace is closed around these specializations because they must stand in a
// namespace that encloses util::save_codec. They also have to come before the first code that
// would instantiate them for these enums.
template <>
struct util::save_codec::EnumForm<Never> {
  static constexpr std::string_view kName = "Never";
  static constexpr std::array<std::string_view, 0> kVariants = {};
};

template <>
struct util::save_codec::EnumForm<Three> {
  static constexpr std::string_view kName = "Three";
  static constexpr std::array<std::string_view, 3> kVariants = {"A", "B", "C"};
};

namespace {

TEST(SaveCodecLayout, WorkedExample) {
  auto text = layout::describe<Scene>();
  ASSERT_TRUE(text) << text.error().message();
  // The first line is the root's name, and one line follows for each named type, in sorted order.
  // Order shows the three forms of variant: bare, with a payload in parentheses, and with named
  // fields.
  EXPECT_EQ(*text,
            "Scene\n"
            "Cell struct{x:i16,y:i16}\n"
            "Order enum{Stop,Move(Cell),Attack{target:u64,force:bool}}\n"
            "Scene struct{units:seq<Unit>,orders:map<u32,Order>}\n"
            "Unit struct{id:u32,at:Cell,hp:option<i16>}\n");
  // A second description must equal the first, so nothing left over from one trace may alter the
  // next.
  EXPECT_EQ(layout::describe<Scene>(), text);
}

TEST(SaveCodecLayout, RecursionThroughAList) {
  // The list element is written as the name Tree and not as its contents, which keeps the
  // description finite.
  EXPECT_EQ(*layout::describe<Tree>(), "Tree\nTree struct{children:seq<Tree>,label:option<str>}\n");
}

TEST(SaveCodecLayout, SharedSerializedNamesAreNumberedInFirstVisitOrder) {
  // The map's key is reached before its value.
  EXPECT_EQ(*layout::describe<TwoCells>(),
            "TwoCells\n"
            "Cell#1 struct{x:i16,y:i16}\n"
            "Cell#2 struct{level:u8}\n"
            "TwoCells struct{first:Cell#1,by_other:map<Cell#2,Cell#1>}\n");
}

TEST(SaveCodecLayout, PrimitiveAndContainerShapes) {
  // Several C++ types share a described form: std::size_t is u64, a set is a seq, a unique_ptr is
  // an option, and an array of two is a tuple with its element written twice. A hashed map is
  // described like an ordered one.
  EXPECT_EQ(*layout::describe<Primitives>(),
            "P\n"
            "NativeF32Bits struct(u32)\n"
            "P struct{a:bool,b:i8,c:u16,d:i64,e:u64,f:u128,g:f32,h:f64,i:NativeF32Bits,"
            "j:(option<option<str>>,option<option<str>>),k:(u16,u16,i32),l:map<str,seq<str>>,"
            "m:seq<(u32,u32)>,n:option<P>}\n");
  EXPECT_EQ(*layout::describe<Continuation>(), "Continuation\nContinuation enum{Checksum(u8)}\n");
}

TEST(SaveCodecLayout, LinesSortByBytesAndEveryVariantIsReached) {
  // "A " sorts before "AB" because the space (0x20) is lower than 'B' (0x42).
  EXPECT_EQ(*layout::describe<Names>(),
            "B\n"
            "A struct{}\n"
            "AB struct{}\n"
            "B struct{ab:AB,a:A,three:Three}\n"
            "Three enum{A,B,C}\n");
  layout::Tracer tracer;
  // Each call hands out the next variant not yet taken for the key and sets changed. Once 0, 1 and
  // 2 are used up it falls back to 0 and leaves changed alone, so the flag stays false after the
  // reset below.
  EXPECT_EQ(tracer.choose("k", 3, false), 0u);
  EXPECT_EQ(tracer.choose("k", 3, false), 1u);
  EXPECT_EQ(tracer.choose("k", 3, false), 2u);
  EXPECT_TRUE(tracer.changed);
  tracer.changed = false;
  EXPECT_EQ(tracer.choose("k", 3, false), 0u);
  EXPECT_FALSE(tracer.changed);
}

TEST(SaveCodecLayout, FailurePaths) {
  auto failing = layout::describe<Failing>();
  ASSERT_FALSE(failing);
  // The path reads from the outside in: field deep, a list element, a map value, the pair's second
  // member (counted from 0), then the enum.
  EXPECT_EQ(failing.error().message(),
            "Failing > deep > [] > {value} > 1 > Never: an enum without variants has no value");
  auto flaky = layout::describe<HoldsFlaky>();
  ASSERT_FALSE(flaky);
  // The first Flaky is recorded with one type for "a" and the second arrives with the other, so
  // the conflict is reported at the second field.
  EXPECT_EQ(flaky.error().message(), "HoldsFlaky > second > Flaky: two decodes read different layouts");
  // Each within call puts its step in front of the earlier ones, so callers add steps while
  // returning from the innermost value outwards.
  auto error = layout::Error::custom("bad").within("a").within("b");
  EXPECT_EQ(error.message(), "b > a: bad");
  auto recursion = layout::Error::recursion("A > B").within("c");
  // A recursion error already holds its full chain of types, so the step added by within doesn't
  // appear in the message.
  EXPECT_EQ(recursion.message(), "A > B recurses without end");
  EXPECT_EQ(layout::Error::unexplored("A, B").message(), "tracing stopped with unexplored layouts in A, B");
  EXPECT_EQ(layout::Error::not_self_describing("deserialize_any").within(3).message(),
            "3: deserialize_any needs a self-describing format");
}

TEST(SaveCodecLayout, DepthLimit) {
  // With 255 named types open a record can be described; with 256 it
  // fails, naming the open types outermost first.
  layout::Tracer tracer;
  std::vector<std::string> names;
  for (int i = 0; i < 256; ++i) names.push_back("T" + std::to_string(i));
  // Opens T0 to T254 by hand, one short of the limit, and leaves T255 for the failing case.
  for (int i = 0; i < 255; ++i) tracer.stack.emplace_back(names[i], names[i]);
  layout::Layout slot;
  Cell cell;
  ASSERT_TRUE(layout::describe_value(tracer, slot, false, cell));
  // The successful call removes its own entry for Cell, so the 255 opened by hand remain.
  EXPECT_EQ(tracer.stack.size(), 255u);
  tracer.stack.emplace_back(names[255], names[255]);
  auto too_deep = layout::describe_value(tracer, slot, false, cell);
  ASSERT_FALSE(too_deep);
  // The message lists the 256 types already open, T0 to T255; Cell, which was refused, isn't among
  // them.
  std::string expected = "T0";
  for (int i = 1; i < 256; ++i) expected += " > T" + std::to_string(i);
  EXPECT_EQ(too_deep.error().message(), expected + " recurses without end");
  // The refusal leaves the stack as it was and, as the next check shows, doesn't wipe the slot
  // that the earlier call filled.
  EXPECT_EQ(tracer.stack.size(), 256u);
  EXPECT_EQ(slot.kind, layout::Layout::Kind::Named);
}

TEST(SaveCodecLayout, DescribingFlag) {
  EXPECT_FALSE(layout::describing());
  EXPECT_TRUE(layout::describe<Flag>());
  EXPECT_FALSE(layout::describing());
  {
    // The failing describe inside this scope must not clear the flag while the outer guard still
    // lives. It drops only when the guard is destroyed at the closing brace.
    auto outer = layout::Describing::enter();
    EXPECT_FALSE(layout::describe<Failing>());
    EXPECT_TRUE(layout::describing());
  }
  EXPECT_FALSE(layout::describing());
}

TEST(SaveCodecLayout, TracerMerges) {
  using layout::Layout;
  // A default Layout stands for a type not known yet. Merging a known type into it reports
  // Changed, and merging it into something known adds nothing.
  Layout unknown;
  Layout seq = Layout::seq(Layout{});
  EXPECT_EQ(seq.merge(Layout::seq(Layout::primitive("u8"))), layout::Merge::Changed);
  EXPECT_EQ(seq.merge(Layout::seq(Layout::primitive("u8"))), layout::Merge::Unchanged);
  // The element is u8 by now, so u16 contradicts it.
  EXPECT_EQ(seq.merge(Layout::seq(Layout::primitive("u16"))), layout::Merge::Conflict);
  EXPECT_EQ(seq.merge(unknown), layout::Merge::Unchanged);
  // Tuples of different length conflict even when none of their elements is known.
  EXPECT_EQ(Layout::tuple({unknown}).merge(Layout::tuple({unknown, unknown})), layout::Merge::Conflict);
  layout::Tracer tracer;
  ASSERT_TRUE(tracer.record("e", "E", layout::Container::enumeration({"A", "B"}, 0, layout::Shape::unit())));
  tracer.changed = false;
  // The second variant is new information for the same enum, so changed is set again. With a shape
  // recorded for both A and B the container is no longer incomplete.
  ASSERT_TRUE(tracer.record("e", "E", layout::Container::enumeration({"A", "B"}, 1, layout::Shape::unit())));
  EXPECT_TRUE(tracer.changed);
  EXPECT_FALSE(tracer.nodes.at("e").container.incomplete());
  // A node's variant names and its kind are fixed by the first record: another name at index 1, or
  // a struct in place of the enum, is refused.
  EXPECT_FALSE(tracer.record("e", "E", layout::Container::enumeration({"A", "C"}, 1, layout::Shape::unit())));
  EXPECT_FALSE(tracer.record("e", "E", layout::Container::structure(layout::Shape::unit())));
  // The names come out sorted and without repeats.
  EXPECT_EQ(layout::names({"B", "A", "B"}), "A, B");
}

}  // namespace
