// The armour catalog, the Versus value syntax and a warhead's Verses per
// armour.

#include "rules/onyx_armor.h"

#include <gtest/gtest.h>

#include "log_capture.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

using namespace rules::onyx_armor;
using rules::armor::ArmorId;
using rules::ini_parser::IniFile;

// The bit pattern of the double 1.0. Multipliers are compared as bits throughout, so a result that
// is off by one in the last place fails.
constexpr std::uint64_t kOne = 0x3FF0000000000000ull;

// Keeps catalog order, so comparing the names also checks which index each armour has.
std::vector<std::string> names_of(const ArmorCatalog& catalog) {
  std::vector<std::string> out;
  for (const ArmorDefinition& armor : catalog.armors) out.push_back(armor.name);
  return out;
}

TEST(Versus, ValueSyntax) {
  struct Case {
    std::string_view text;
    std::uint64_t multiplier;
    bool force_fire, retaliate, passive_acquire;
  };
  // For percentages the text decides the flags, not the value: "0%" and "00%" both multiply by 0,
  // yet the first allows nothing and the second everything. Plain numbers go by size: 0.001 allows
  // nothing, 0.0011 allows force fire, 0.015 adds retaliation and 0.5 adds passive acquiring. Text
  // that holds no number acts like 0.
  const Case cases[] = {
      {"100%", kOne, true, true, true},
      {"0%", 0, false, false, false},
      {"1%", 0x3F847AE147AE147Bull, true, false, false},
      {"2%", 0x3F947AE147AE147Bull, true, true, false},
      {"9%", 0x3FB70A3D70A3D70Aull, true, true, true},
      {"00%", 0, true, true, true},
      {" 0%", 0, true, true, true},                     // three characters: everything allowed
      {"5%", 0x3FA9999999999999ull, true, true, true},  // 5 x 0.01, chopped
      {"0.015", 0x3F8EB851EB851EB8ull, true, true, false},
      {"0.001", 0x3F50624DD2F1A9FCull, false, false, false},
      {"0.0011", 0x3F5205BC01A36E2Full, true, false, false},
      {"0", 0, false, false, false},
      {"0.5", 0x3FE0000000000000ull, true, true, true},
      {"heavy", 0, false, false, false},
      {"", 0, false, false, false},
  };
  for (const Case& c : cases) {
    const Versus v = Versus::parse(c.text);
    EXPECT_EQ(v.multiplier.bits(), c.multiplier) << c.text;
    // The extra parentheses are needed: without them the preprocessor would split the braced list
    // at its commas into several macro arguments.
    EXPECT_EQ((std::array{v.force_fire, v.retaliate, v.passive_acquire}),
              (std::array{c.force_fire, c.retaliate, c.passive_acquire}))
        << c.text;
  }
}

TEST(ArmorCatalog, DeclaresArmoursAndTheirDefaults) {
  ArmorCatalog catalog = stock_armor_catalog();
  EXPECT_EQ(names_of(catalog), (std::vector<std::string>{"none", "flak", "plate", "light", "medium", "heavy", "wood",
                                                         "steel", "concrete", "special_1", "special_2"}));
  const std::string long_name(40, 'x');
  // Six keys add four entries. heavy, like FLAK, is already in the stock list, so 11 entries
  // become 15: bunker at 11, shield at 12, the cut name at 13 and ghost at 14.
  catalog.read_pass(IniFile::load_plain("[ArmorTypes]\nFLAK=25%\nbunker=heavy\nshield=40%\n" + long_name +
                                        "=5%\nghost=nothing\nheavy=2%\n"));
  // FLAK names the stock "flak"; the long key is cut to 31 characters.
  ASSERT_EQ(catalog.armors.size(), 15u);
  EXPECT_EQ(catalog.armors[11].name, "bunker");
  EXPECT_EQ(catalog.armors[13].name, std::string(31, 'x'));
  EXPECT_EQ(catalog.find("FLAK"), ArmorId{1});
  EXPECT_EQ(catalog.find("Bunker"), ArmorId{11});
  // A lookup does not cut its argument the way the read cuts a key, so the 40-character name
  // misses while its first 31 characters are found, in either letter case. Trailing spaces are not
  // trimmed either.
  EXPECT_EQ(catalog.find(long_name), std::nullopt);
  EXPECT_EQ(catalog.find(std::string(31, 'X')), ArmorId{13});
  EXPECT_EQ(catalog.find("flak "), std::nullopt);
  // Values: a base armour parses as 0 with everything off; a value of its
  // own as itself; a value naming nothing and holding no number the same.
  EXPECT_EQ(catalog.armors[11].default_index, ArmorId{5});
  EXPECT_FALSE(catalog.armors[11].default_verses.force_fire);
  EXPECT_EQ(catalog.armors[12].default_index, std::nullopt);
  // 40 x 0.01 chopped: the last hex digit is 9, where the double nearest to 0.4 ends in A.
  EXPECT_EQ(catalog.armors[12].default_verses.multiplier.bits(), 0x3FD9999999999999ull);
  EXPECT_TRUE(catalog.armors[12].default_verses.passive_acquire);
  EXPECT_EQ(catalog.armors[13].default_verses, Versus{});  // the cut name is not the key
  EXPECT_EQ(catalog.armors[14].default_index, std::nullopt);
  EXPECT_EQ(catalog.armors[14].default_verses.multiplier.bits(), 0u);
  EXPECT_FALSE(catalog.armors[14].default_verses.force_fire);
  // Index 5 is heavy. Its "2%" turns passive acquiring off, so a key that names a stock armour
  // adds no entry but does change that armour's default.
  EXPECT_FALSE(catalog.armors[5].default_verses.passive_acquire);
  EXPECT_TRUE(catalog.valid_saved_state());
  // A later pass appends nothing for known names and keeps the indices.
  catalog.read_pass(IniFile::load_plain("[ArmorTypes]\nshield=50%\nlast=1\n"));
  EXPECT_EQ(catalog.find("last"), ArmorId{15});
  EXPECT_EQ(catalog.armors[12].default_verses.multiplier.bits(), 0x3FE0000000000000ull);
  // A file without [ArmorTypes] leaves the catalog as it was: the 15 entries plus "last".
  catalog.read_pass(IniFile::load_plain("[Other]\nx=1\n"));
  EXPECT_EQ(catalog.armors.size(), 16u);
}

TEST(ArmorCatalog, ReadsAreOnyxReadsButArmorIsNot) {
  const ArmorCatalog catalog = stock_armor_catalog();
  const IniFile file = IniFile::load_plain("[ArmorTypes]\nheavy=50%\n[Tank]\nArmor=Heavy\n");
  auto reads = rules::onyx_switch::record([&] {
    // read_pass changes the catalog it is called on, so the recorded pass works on a copy.
    ArmorCatalog copy = catalog;
    copy.read_pass(file);
    // The current armour passed in is 3, so getting 5 proves that "Heavy" was looked up,
    // regardless of case, and not just kept.
    EXPECT_EQ(copy.read_binding(*file.section("Tank"), ArmorId{3}), ArmorId{5});
  });
  // The comparison is with the whole list of pairs, so an Armor read recorded as an Onyx read
  // would fail here.
  EXPECT_EQ(reads.onyx_only(), (rules::onyx_switch::KeyPairs{{"ArmorTypes", "heavy"}}));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Plain, "Tank", "Armor"));
}

TEST(ArmorCatalog, BindingKeepsWarnsOrFinds) {
  const ArmorCatalog catalog = stock_armor_catalog();
  const IniFile file = IniFile::load_plain("[A]\nArmor=Concrete\n[B]\nArmor=paper\n[C]\nName=x\n[D]\nArmor=\n");
  // Empties the log capture first, so the lines taken below come from these four bindings.
  rules_test::capture_logs().take();
  EXPECT_EQ(catalog.read_binding(file.section_or_empty("A"), ArmorId{2}), ArmorId{8});
  // An unknown name falls back to armour 0, "none", not to the current armour 2. A missing key and
  // a blank value both keep the 2 and log nothing.
  EXPECT_EQ(catalog.read_binding(file.section_or_empty("B"), ArmorId{2}), ArmorId{0});
  EXPECT_EQ(catalog.read_binding(file.section_or_empty("C"), ArmorId{2}), ArmorId{2});
  EXPECT_EQ(catalog.read_binding(file.section_or_empty("D"), ArmorId{2}), ArmorId{2});
  std::vector<std::string> warnings;
  for (auto& line : rules_test::capture_logs().take()) {
    if (line.target == kLogTarget) warnings.push_back(line.message);
  }
  EXPECT_EQ(warnings, std::vector<std::string>{"Unknown Onyx armor \"paper\" in [B]"});
}

TEST(ArmorCatalog, SavedStateChecks) {
  const ArmorCatalog stock = stock_armor_catalog();
  EXPECT_TRUE(stock.valid_saved_state());
  struct Case {
    const char* what;
    void (*change)(ArmorCatalog&);
  };
  // Each change breaks one rule of a saved catalog: a first name that differs just in case, fewer
  // than the 11 stock armours, a name one character over the limit of 31, a default_index of 11
  // when the last valid index is 10, and a NaN multiplier. The lambdas capture nothing, which is
  // what lets them convert to the plain function pointer in Case.
  const Case refused[] = {
      {"capital None", [](ArmorCatalog& c) { c.armors[0].name = "None"; }},
      {"ten armours", [](ArmorCatalog& c) { c.armors.pop_back(); }},
      {"a 32-character name",
       [](ArmorCatalog& c) {
         c.armors.push_back({std::string(32, 'a'), {}, {}});
       }},
      {"a base past the end", [](ArmorCatalog& c) { c.armors[3].default_index = ArmorId{11}; }},
      {"a multiplier that is not a number",
       [](ArmorCatalog& c) {
         c.armors[2].default_verses.multiplier = util::native_x87::NativeF64Bits::from_bits(0x7FF8000000000000ull);
       }},
  };
  for (const Case& c : refused) {
    // A fresh copy for each case, so a refusal can come from that one change alone.
    ArmorCatalog catalog = stock;
    c.change(catalog);
    EXPECT_FALSE(catalog.valid_saved_state()) << c.what;
  }
  ArmorCatalog custom = stock;
  // The new entry sits at index 11 and names itself as its base. That passes, because with 12
  // entries 11 is in range, and 31 characters is the longest name allowed.
  custom.armors.push_back({std::string(31, 'a'), ArmorId{11}, {}});
  EXPECT_TRUE(custom.valid_saved_state());

  // The saved form round-trips and a restored catalog finds its names.
  ArmorCatalog declared = stock;
  declared.read_pass(IniFile::load_plain("[ArmorTypes]\nbunker=heavy\n"));
  auto read = util::save_codec::deserialize<ArmorCatalog>(saved_test::bytes_of(declared));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, declared);
  EXPECT_EQ(read->value.find("BUNKER"), ArmorId{11});
}

TEST(ArmorCatalog, HashFoldsEveryField) {
  const auto hash = [](const ArmorCatalog& catalog) {
    // A new hasher per call, so two results differ just when the folded catalogs do.
    util::state_hasher::StateHasher hasher;
    catalog.fold(hasher);
    return hasher.finish();
  };
  const ArmorCatalog stock = stock_armor_catalog();
  // Each copy differs from the stock in a single field, so an equal hash would mean that this
  // field is not folded in.
  ArmorCatalog based = stock;
  based.armors[6].default_index = ArmorId{0};
  ArmorCatalog flagged = stock;
  flagged.armors[6].default_verses.passive_acquire = false;
  ArmorCatalog renamed = stock;
  renamed.armors[10].name = "special_3";
  EXPECT_NE(hash(stock), hash(based));
  EXPECT_NE(hash(stock), hash(flagged));
  EXPECT_NE(hash(stock), hash(renamed));
  EXPECT_NE(hash(based), hash(flagged));
}

TEST(WarheadVerses, ListPiecesAndPerArmourKeys) {
  // The catalog has to be complete before the warhead is read, since the pass fills one entry per
  // armour: the 11 stock ones, then bunker 11, shield 12, late 13 and wall 14.
  ArmorCatalog catalog = stock_armor_catalog();
  catalog.read_pass(IniFile::load_plain("[ArmorTypes]\nbunker=heavy\nshield=40%\nlate=wall\nwall=10%\n"));
  const IniFile rules = IniFile::load_plain(
      "[AP]\nVerses=100%,0%,1%,2%,50%,30%\nVersus.heavy=25%\nVersus.heavy.PassiveAcquire=no\n"
      "Versus.light.Retaliate=yes\nVersus.light.ForceFire=garbage\n");
  OnyxWarheadVerses verses;
  verses.read_pass(rules.section("AP"), catalog);
  ASSERT_EQ(verses.entries.size(), 15u);
  // Both helpers look at verses by reference, so after the second pass below they report the new
  // state.
  const auto bits = [&](std::size_t i) { return verses.entries[i].multiplier.bits(); };
  const auto flags = [&](std::size_t i) {
    const Versus& v = verses.entries[i];
    return std::array{v.force_fire, v.retaliate, v.passive_acquire};
  };
  EXPECT_EQ(bits(0), kOne);
  EXPECT_EQ(flags(1), (std::array{false, false, false}));
  EXPECT_EQ(flags(2), (std::array{true, false, false}));
  // Index 3 is light, at "2%" from the list. The value "garbage" leaves its force fire on instead
  // of clearing it.
  EXPECT_EQ(flags(3), (std::array{true, true, false}));
  // Versus.heavy is applied after the list, so 25% replaces the 30% of the sixth piece. It brings
  // its own flags, all on, and then the PassiveAcquire key turns the last one off.
  EXPECT_EQ(bits(5), 0x3FD0000000000000ull);
  EXPECT_EQ(flags(5), (std::array{true, true, false}));
  EXPECT_EQ(bits(6), kOne);  // no piece: the entry stays
  // bunker copies this warhead's heavy after its keys; shield its default;
  // late's base comes after it, so its own default (a base name: 0, off).
  EXPECT_EQ(verses.entries[11], verses.entries[5]);
  EXPECT_EQ(bits(12), 0x3FD9999999999999ull);
  EXPECT_EQ(bits(13), 0u);
  EXPECT_EQ(flags(13), (std::array{false, false, false}));
  EXPECT_EQ(bits(14), 0x3FB9999999999999ull);

  // A pass without a section only appends; appended entries stay.
  catalog.read_pass(IniFile::load_plain("[ArmorTypes]\nnew=bunker\n"));
  // The new armour at 15 copies this warhead's bunker entry, which had itself copied heavy, so it
  // ends up with 25% without the warhead's section being read again.
  verses.read_pass(nullptr, catalog);
  ASSERT_EQ(verses.entries.size(), 16u);
  EXPECT_EQ(verses.entries[15], verses.entries[11]);
  EXPECT_EQ(bits(5), 0x3FD0000000000000ull);
}

TEST(WarheadVerses, AShortListStillAnswers) {
  ArmorCatalog catalog = stock_armor_catalog();
  catalog.read_pass(IniFile::load_plain("[ArmorTypes]\nbunker=heavy\nshield=40%\n"));
  OnyxWarheadVerses verses;
  // Changes heavy on this warhead to 0.5, a value the catalog does not hold, so the answer for
  // bunker shows whether it came from the warhead's own entry.
  verses.entries[5].multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull);
  // The warhead never saw the custom armours: they answer as a pass would
  // have filled them; an armour past the catalog answers the default.
  EXPECT_EQ(verses.versus(ArmorId{11}, catalog), verses.entries[5]);
  EXPECT_EQ(verses.versus(ArmorId{12}, catalog).multiplier.bits(), 0x3FD9999999999999ull);
  EXPECT_EQ(verses.versus(ArmorId{99}, catalog), Versus{});
  EXPECT_EQ(verses.versus(ArmorId{5}, catalog), verses.entries[5]);
  OnyxWarheadVerses empty;
  // With no entries at all, even a stock armour answers the default Versus, so versus has to check
  // the list's length before it indexes.
  empty.entries.clear();
  EXPECT_EQ(empty.versus(ArmorId{0}, catalog), Versus{});
}

TEST(WarheadVerses, RestoredMultipliersAreNumbers) {
  OnyxWarheadVerses verses;
  // An infinity is a number; a read can give one.
  verses.entries[3].multiplier = util::native_x87::NativeF64Bits::from_bits(0x7FF0000000000000ull);
  EXPECT_TRUE(verses.valid_saved_state());
  // All exponent bits set with a non-zero fraction is NaN, here with the sign bit on. The infinity
  // above differs from it by its zero fraction.
  verses.entries[4].multiplier = util::native_x87::NativeF64Bits::from_bits(0xFFF0000000000001ull);
  EXPECT_FALSE(verses.valid_saved_state());
}

}  // namespace
