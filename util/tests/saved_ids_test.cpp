// The saved-id walk over small records of its own: every interned id is
// checked against the name count, wherever it is nested; nothing else is.

#include "sim/snapshot/saved_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "save_codec_test_support.h"
#include "util/native_x87.h"

namespace {

namespace saved_ids = sim::snapshot::saved_ids;
using codec_test::InternedId;
using util::save_codec::VariantInfo;
using util::save_codec::VariantKind;

// A newtype whose form carries the name OtherId rather than InternedId. valid_world gives it the
// value 999 and still passes a walk over three names, so a wrapped 32-bit integer is not taken for
// an id by its shape.
struct Other {
  std::uint32_t value = 0;
};

// The order of the calls in fields decides which error surfaces first, because the walk stops at
// the first bad id. The frame and entity numbers are plain integers and hold no ids, so they may
// exceed the name count.
struct HouseState {
  InternedId owner;
  std::uint32_t frame = 0;
  std::optional<InternedId> ally;
  std::uint64_t entity = 0;
  static constexpr std::string_view kSavedName = "HouseState";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("frame", frame);
    v.field("ally", ally);
    v.field("entity", entity);
  }
};

struct Houses {
  std::map<InternedId, HouseState> states;
  std::vector<InternedId> order;
  static constexpr std::string_view kSavedName = "Houses";
  template <class V>
  void fields(V& v) {
    v.field("states", states);
    v.field("order", order);
  }
};

// Has no kSavedName of its own. A bad id in it is reported under the name of the enclosing
// variant, so palette 5 gives owner "AnimRemap" and field "palette".
struct Remap {
  InternedId house;
  InternedId palette;
  template <class V>
  void fields(V& v) {
    v.field("house", house);
    v.field("palette", palette);
  }
};

// The alternative that cannot be saved: it holds no id, and the walk fails on meeting it whatever
// the name count is.
struct Movie {};

// House(InternedId), Scheme { house, palette }, ColorScheme, TriggerMovie.
using AnimRemap = std::variant<InternedId, Remap, std::monostate, Movie>;

struct Anim {
  std::optional<AnimRemap> remap;
  std::array<util::native_x87::NativeF32Bits, 4> floats{};
  Other other;
  std::set<std::pair<InternedId, std::uint64_t>> pairs;
  // The ids here are the mapped values, while in HouseState's map they are the keys; the two
  // together make the walk look at both sides of a map entry.
  std::map<std::uint32_t, InternedId> by_index;
  static constexpr std::string_view kSavedName = "Anim";
  template <class V>
  void fields(V& v) {
    v.field("remap", remap);
    v.field("floats", floats);
    v.field("other", other);
    v.field("pairs", pairs);
    v.field("by_index", by_index);
  }
};

struct World {
  Houses houses;
  std::vector<Anim> anims;
  std::uint32_t tail = 0;
  static constexpr std::string_view kSavedName = "World";
  template <class V>
  void fields(V& v) {
    v.field("houses", houses);
    v.field("anims", anims);
    v.field("tail", tail);
  }
};

// Flattens the result to one string, "ok" or the error's debug text, so that a table of cases can
// compare success and failure alike.
std::string walk_error(const auto& root, std::size_t names) {
  auto r = saved_ids::walk(root, names);
  return r ? std::string("ok") : r.error().debug();
}

}  // namespace

template <>
struct util::save_codec::NewtypeForm<Other> {
  static constexpr std::string_view kName = "OtherId";
  using Inner = std::uint32_t;
  static Inner get(const Other& v) { return v.value; }
  static void set(Other& v, Inner inner) { v.value = inner; }
};

template <>
struct util::save_codec::VariantForm<AnimRemap> {
  static constexpr std::string_view kName = "AnimRemap";
  // Entries pair by position with the alternatives of AnimRemap: index 1 is Remap and index 3 is
  // Movie. Reordering one list without the other would attach the wrong name and kind to a value.
  static constexpr std::array<VariantInfo, 4> kVariants = {{
      {"House", VariantKind::Newtype},
      {"ExtraBuildingScheme", VariantKind::Struct},
      {"ColorScheme", VariantKind::Unit},
      {"TriggerMovie", VariantKind::Unwritable},
  }};
};

namespace {

// Uses the ids 0, 1 and 2 and no others, so three names are just enough. The cases below spoil one
// copy of this world each and rely on the rest of it being valid.
World valid_world() {
  World world;
  // The frame and entity take their largest values, so a walk that mistook either for an id would
  // fail at any small name count.
  world.houses.states[InternedId{1}] = HouseState{InternedId{2}, 0xFFFFFFFF, std::nullopt, ~0ull};
  world.houses.order = {InternedId{1}, InternedId{2}};
  Anim anim;
  anim.remap = AnimRemap{Remap{InternedId{0}, InternedId{2}}};
  anim.floats.fill(util::native_x87::NativeF32Bits::from_bits(0xFFFFFFFF));
  anim.other = Other{999};
  anim.pairs = {{InternedId{1}, 77}};
  // The key is an ordinary integer far above the name count; the mapped value 2 is the id that
  // gets checked.
  anim.by_index = {{4000000000u, InternedId{2}}};
  // The second Anim is left empty, which gives the cases below a later element to spoil after the
  // first has passed.
  world.anims = {anim, Anim{}};
  world.tail = 123456;
  return world;
}

TEST(SavedIds, ValidIdsAreBelowTheNameCount) {
  const World world = valid_world();
  EXPECT_EQ(walk_error(world, 3), "ok");
  // With two names, ids 0 and 1 pass. The map key 1 is accepted, then its state's owner 2 is the
  // first id met that is not below 2, ahead of the 2 in order.
  EXPECT_EQ(walk_error(world, 2), "Unknown { owner: \"HouseState\", field: \"owner\", id: 2 }");
  // A state without ids passes even an empty name table.
  EXPECT_EQ(walk_error(World{}, 0), "ok");
  // Id 0 is not special: with zero names 0 is not below 0, so it is refused too.
  World one;
  one.houses.order = {InternedId{0}};
  EXPECT_EQ(walk_error(one, 0), "Unknown { owner: \"Houses\", field: \"order\", id: 0 }");
}

TEST(SavedIds, ErrorsNameTheInnermostHolder) {
  // The spoilers capture nothing, so each lambda converts to this plain function pointer.
  struct Case {
    void (*spoil)(World&);
    std::string expected;
  };
  const Case cases[] = {
      {[](World& w) { w.houses.states[InternedId{9}] = {}; },
       "Unknown { owner: \"Houses\", field: \"states\", id: 9 }"},
      {[](World& w) { w.houses.states.begin()->second.ally = InternedId{8}; },
       "Unknown { owner: \"HouseState\", field: \"ally\", id: 8 }"},
      {[](World& w) { w.houses.order.push_back(InternedId{7}); },
       "Unknown { owner: \"Houses\", field: \"order\", id: 7 }"},
      {[](World& w) { w.anims[0].remap = AnimRemap{InternedId{6}}; },
       "Unknown { owner: \"Anim\", field: \"remap\", id: 6 }"},
      {[](World& w) {
         // House 1 is below 3 and passes, so the error has to come from the palette.
         w.anims[0].remap = AnimRemap{Remap{InternedId{1}, InternedId{5}}};
       },
       "Unknown { owner: \"AnimRemap\", field: \"palette\", id: 5 }"},
      {[](World& w) {
         w.anims[1].pairs = {{InternedId{4}, 0}};
       },
       "Unknown { owner: \"Anim\", field: \"pairs\", id: 4 }"},
      {[](World& w) {
         w.anims[1].by_index = {{1, InternedId{3}}};
       },
       "Unknown { owner: \"Anim\", field: \"by_index\", id: 3 }"},
      // Two bad keys of one ordered map: the smaller is met first.
      {[](World& w) {
         w.houses.states[InternedId{12}] = {};
         w.houses.states[InternedId{11}] = {};
       },
       "Unknown { owner: \"Houses\", field: \"states\", id: 11 }"},
      {[](World& w) { w.anims[0].remap = AnimRemap{Movie{}}; },
       "Unwritable(\"the enum variant AnimRemap::TriggerMovie cannot be serialized\")"},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, since a spoiled world carried over would fail on an earlier
    // case's id.
    World world = valid_world();
    c.spoil(world);
    EXPECT_EQ(walk_error(world, 3), c.expected);
  }
  // The unit alternative carries nothing to check, so unlike Movie it passes.
  World colour = valid_world();
  colour.anims[0].remap = AnimRemap{std::monostate{}};
  EXPECT_EQ(walk_error(colour, 3), "ok");
}

TEST(SavedIds, ErrorTexts) {
  World world = valid_world();
  world.houses.states[InternedId{9}] = {};
  auto r = saved_ids::walk(world, 3);
  // Stops the test here on an unexpected success, because the lines below read the error.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "this save is damaged and cannot be loaded: its saved Houses field states names interned id 9, which the "
            "save's own name table does not hold");
  EXPECT_EQ(r.error().owner(), "Houses");
  EXPECT_EQ(r.error().id(), 9u);
  // An unwritable value gets its own opening words in the message, since no id is at fault and the
  // name table is not to blame.
  EXPECT_EQ(saved_ids::SavedIdError::unwritable("the enum variant FrameContinuation::TriggerMovie cannot be serialized")
                .message(),
            "saved state cannot be read back for its interned ids: the enum variant FrameContinuation::TriggerMovie "
            "cannot be serialized");
}

TEST(SavedIds, NamesComeBackAfterEachRecord) {
  // Drives the walk object directly, because the owner and field it tracks while descending can be
  // read only from it. Both must be empty again after the outermost record.
  saved_ids::Walk walk(3);
  const World world = valid_world();
  ASSERT_TRUE(walk.value(world));
  EXPECT_EQ(walk.owner(), "");
  EXPECT_EQ(walk.field(), "");
}

}  // namespace
