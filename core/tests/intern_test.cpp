/*
 * Exercises the string interner: names get ids counted up from 0, lookups ignore ASCII case, and
 * the first spelling stays as the stored text. The early tests feed a few names to one interner
 * and compare ids, names and key forms. Later ones carry an interner through the save codec, a
 * sync into a second copy and a clone, using serials and part versions to tell what was carried
 * over. fold() turns an interner into one digest, so that two can be compared by what hashing sees
 * of their names.
 */
#include "sim/intern/intern.h"

#include <gtest/gtest.h>

#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

using sim::intern::InternedId;
using sim::intern::InternKey;
using sim::intern::StringInterner;

// Starts from a fresh hasher, so the value depends on the names and their order alone; spellings
// that differ only in ASCII case give the same digest.
std::uint64_t fold(const StringInterner& interner) {
  util::state_hasher::StateHasher hasher;
  interner.fold_names(hasher);
  return hasher.finish();
}

TEST(StringInterner, FoldsAsciiCaseOnlyAndKeepsTheFirstSpelling) {
  StringInterner interner;
  EXPECT_EQ(interner.get("Gi"), std::nullopt);
  EXPECT_EQ(interner.intern("Gi"), InternedId{0});
  EXPECT_EQ(interner.intern("GI"), InternedId{0});
  EXPECT_EQ(interner.names(), std::vector<std::string>{"Gi"});
  // The empty string is a name like any other and takes the next id. Absence is told by nullopt,
  // not by an empty text.
  EXPECT_EQ(interner.intern(""), InternedId{1});
  EXPECT_EQ(interner.get(""), InternedId{1});

  // Letters outside ASCII are not folded.
  const InternedId small_e = interner.intern("\xC3\xA9");    // é
  const InternedId capital_e = interner.intern("\xC3\x89");  // É
  EXPECT_NE(small_e, capital_e);

  // Past the 64-byte stack copy as well.
  const std::string long_lower(65, 'q');
  // With 65 bytes the name is one over that limit. Case folding must work there too, and the
  // stored text must keep its full length.
  const InternedId long_id = interner.intern(long_lower);
  EXPECT_EQ(interner.get(std::string(65, 'Q')), long_id);
  EXPECT_EQ(interner.name(long_id), long_lower);
}

TEST(StringInterner, PushOfAnIndexedNameGrowsTheListButKeepsTheEarlierId) {
  StringInterner interner;
  interner.intern("tank");
  // push appends without looking for an equal name. The list becomes tank, TANK, and id 1 has a
  // text of its own, but a lookup by any spelling still leads to id 0.
  EXPECT_EQ(interner.push("TANK"), InternedId{1});
  EXPECT_EQ(interner.size(), 2u);
  EXPECT_EQ(interner.get("Tank"), InternedId{0});
  EXPECT_EQ(interner.name(InternedId{1}), "TANK");
}

TEST(StringInterner, KeysAndTextForms) {
  StringInterner interner;
  const InternedId id = interner.intern("Alpha");
  EXPECT_EQ(interner.intern_key(InternKey("ALPHA")), id);
  EXPECT_EQ(interner.intern_key(InternKey(InternedId{99})), InternedId{99});  // passed through unchecked
  EXPECT_EQ(interner.key_name(InternKey(id)), "Alpha");
  // A text key answers with its own text, although this name was never interned.
  EXPECT_EQ(interner.key_name(InternKey("anything")), "anything");
  EXPECT_EQ(InternedId{7}.display(), "#7");
  EXPECT_EQ(InternedId{7}.debug(), "InternedId(7)");
}

TEST(StringInternerDeathTest, UnissuedIdStops) {
  StringInterner interner;
  interner.intern("one");
  // Only id 0 was issued, so id 1 is one past the end. The death test runs the call in a child
  // process, which lets the other tests go on after the stop.
  EXPECT_DEATH((void)interner.key_name(InternKey(InternedId{1})), "index out of range");
}

TEST(StringInterner, FoldHashesUpperCasedNamesWithASeparator) {
  StringInterner lower;
  lower.intern("abc");
  StringInterner upper;
  upper.intern("ABC");
  EXPECT_EQ(fold(lower), fold(upper));

  util::state_hasher::StateHasher by_hand;
  const std::uint8_t bytes[] = {'A', 'B', 'C'};
  by_hand.write(bytes);
  by_hand.write_u8(0xFF);
  EXPECT_EQ(fold(lower), by_hand.finish());

  // Without the separator, AB and C would feed the same bytes as ABC. With it the streams are 41
  // 42 FF 43 FF and 41 42 43 FF.
  StringInterner split;
  split.intern("AB");
  split.intern("C");
  EXPECT_NE(fold(split), fold(upper));
}

TEST(StringInterner, SavedFormKeepsIdsTextsAndDigest) {
  StringInterner interner;
  for (const char* name : {"E1", "harv", "Nuke", "e1x"}) interner.intern(name);
  const auto bytes = util::save_codec::serialize(interner);
  ASSERT_TRUE(bytes);
  // A sequence of texts: the count, then each length and its bytes.
  EXPECT_EQ(bytes->size(), 8u + 4 * 8 + 2 + 4 + 4 + 3);
  const auto back = util::save_codec::deserialize<StringInterner>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value.names(), interner.names());
  // The saved bytes hold only the texts, so this lookup works only if loading has rebuilt the
  // case-insensitive index.
  EXPECT_EQ(back->value.get("HARV"), InternedId{1});
  EXPECT_EQ(fold(back->value), fold(interner));
  // The serial belongs to the instance, not to its content: equal names do not give an equal
  // serial.
  EXPECT_NE(back->value.serial(), interner.serial());
  EXPECT_EQ(*util::save_codec::to_json_text(interner), R"(["E1","harv","Nuke","e1x"])");
  EXPECT_EQ(*util::save_codec::layout::describe<StringInterner>(), "seq<str>\n");

  // A cut save is the codec's error.
  const std::vector<std::uint8_t> cut(bytes->begin(), bytes->end() - 1);
  EXPECT_FALSE(util::save_codec::deserialize<StringInterner>(cut));
}

// A saved record with one single id and one list of ids. The names given here and in fields() come
// back in the text of the load error.
struct Holder {
  InternedId owner;
  std::vector<InternedId> types;
  static constexpr std::string_view kSavedName = "Holder";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("types", types);
  }
};

TEST(StringInterner, UnissuedIdsInALoadedRecordAreALoadError) {
  StringInterner interner;
  interner.intern("a");
  interner.intern("b");
  const Holder good{InternedId{1}, {InternedId{0}}};
  EXPECT_TRUE(interner.check_saved_ids(good));

  // Read back from bytes that name id 2 with only two names saved.
  const Holder bad{InternedId{0}, {InternedId{1}, InternedId{2}}};
  const auto bytes = util::save_codec::serialize(bad);
  const auto loaded = util::save_codec::deserialize<Holder>(*bytes);
  // Decoding succeeds although id 2 has no name, because the record's bytes carry no name table.
  // The range check is a separate step against the interner.
  ASSERT_TRUE(loaded);
  const auto checked = interner.check_saved_ids(loaded->value);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().field(), "types");
  EXPECT_EQ(checked.error().id(), 2u);
  EXPECT_EQ(checked.error().message(),
            "this save is damaged and cannot be loaded: its saved Holder field types names interned id 2, which the "
            "save's own name table does not hold");
}

TEST(StringInterner, SyncCopiesOnlyChangedPartsIntoTheSameCopy) {
  StringInterner world;
  world.intern("a");
  StringInterner copy;
  world.sync_into(copy);
  EXPECT_EQ(copy.names(), world.names());
  EXPECT_EQ(copy.get("A"), InternedId{0});
  // A synced copy takes over the source's serial, unlike a clone or a loaded interner.
  EXPECT_EQ(copy.serial(), world.serial());
  // Versions are read from the copy, so an unchanged number shows that the sync left that part
  // alone.
  const std::uint64_t names_version = copy.names_part().version();
  const std::uint64_t index_version = copy.index_part().version();
  const std::uint64_t types_version = copy.types_part().version();

  world.sync_into(copy);  // nothing changed
  EXPECT_EQ(copy.names_part().version(), names_version);
  EXPECT_EQ(copy.index_part().version(), index_version);
  EXPECT_EQ(copy.types_part().version(), types_version);

  world.intern("b");
  world.sync_into(copy);
  EXPECT_NE(copy.names_part().version(), names_version);
  EXPECT_NE(copy.index_part().version(), index_version);
  // Interning a name touches the names and the index but not the types, so that part must not be
  // copied again.
  EXPECT_EQ(copy.types_part().version(), types_version);
  EXPECT_EQ(copy.get("B"), InternedId{1});

  // Another copy receives every part.
  StringInterner other;
  // The world's types have not changed since the first sync, yet a copy that never received them
  // must still get them.
  const std::uint64_t other_types = other.types_part().version();
  world.sync_into(other);
  EXPECT_NE(other.types_part().version(), other_types);
  EXPECT_EQ(other.names(), world.names());
}

TEST(StringInterner, CloneIsIndependentWithEveryPartChanged) {
  StringInterner world;
  world.intern("x");
  StringInterner copy = world.clone();
  EXPECT_NE(copy.serial(), world.serial());
  EXPECT_TRUE(copy.names_part().changed());
  EXPECT_TRUE(copy.index_part().changed());
  EXPECT_TRUE(copy.types_part().changed());
  copy.intern("y");
  EXPECT_EQ(world.get("y"), std::nullopt);
  EXPECT_EQ(copy.get("X"), InternedId{0});
}

TEST(SearchSortedIds, AnswersPositionOrInsertionPoint) {
  // The ids must be in ascending order. A miss answers where the id would go to keep that order: 6
  // belongs before 9, at position 2, and 10 at position 3, which equals the size.
  const std::vector<InternedId> ids{{2}, {5}, {9}};
  struct Case {
    std::uint32_t wanted;
    bool found;
    std::size_t position;
  };
  for (const Case& c : {Case{5, true, 1}, Case{6, false, 2}, Case{1, false, 0}, Case{10, false, 3}}) {
    const auto search = sim::intern::search_sorted_ids(ids, InternedId{c.wanted});
    EXPECT_EQ(search.found, c.found) << c.wanted;
    EXPECT_EQ(search.position, c.position) << c.wanted;
  }
}

}  // namespace
