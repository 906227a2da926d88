// The shield keys of warheads, the shield globals, pip triplets and house
// relation masks.

#include "rules/helios_shields.h"

#include <gtest/gtest.h>

#include "layered_section.h"
#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::helios_shields;
using rules::ini_parser::IniFile;
using rules::saved_real::Real64;
using util::native_x87::NativeF64Bits;

namespace sc = util::save_codec;

// Converts by bit pattern, so expected reals reach the comparison with no rounding or change of
// representation.
NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Every text becomes a separate pass over the same catalog, in the order given. Types listed by an
// early text are therefore still there when a later one is applied, which the tests of overriding
// and duplicate names depend on.
ShieldTypeCatalog built(std::initializer_list<std::string_view> passes) {
  ShieldTypeCatalog catalog;
  for (std::string_view text : passes) catalog.apply_pass(IniFile::load_plain(text));
  return catalog;
}

// Keeps catalog order and repeated names, so a test can see both where a type was added and
// whether it was added twice.
std::vector<std::string> names(const ShieldTypeCatalog& catalog) {
  std::vector<std::string> out;
  for (const auto& type : catalog.types) out.push_back(type.name);
  return out;
}

// The type "S" after the given sections' keys, one file per text.
ShieldType read_type(std::initializer_list<std::string_view> bodies) {
  // The first pass does nothing but list S, so its keys come from the bodies alone. A body must be
  // bare key lines, since the [S] header is put in front of it here, and its keys arrive because a
  // listed type is read even from a file without the list.
  ShieldTypeCatalog catalog = built({"[ShieldTypes]\n0=S\n"});
  for (std::string_view body : bodies) catalog.apply_pass(IniFile::load_plain("[S]\n" + std::string(body)));
  return catalog.types.at(0);
}

TEST(HeliosShields, AffectedHouseWords) {
  struct Case {
    std::string_view text;
    std::optional<std::uint8_t> bits;
  };
  // The words combine as bits: owner is 1 and allies 2, so "owner,allies" gives 3, and " Self ,
  // ENEMY" gives 1 + 4 = 5 once blanks and case are ignored. One unknown or empty piece fails the
  // whole text, even a trailing comma after a good word.
  for (const Case& c : {Case{"owner,allies", 3}, Case{" Self , ENEMY", 5}, Case{"team", 3}, Case{"others", 6},
                        Case{"neutral,all", 15}, Case{"none", 0}, Case{"owner,,allies", std::nullopt},
                        Case{"owner,", std::nullopt}, Case{"friends", std::nullopt}, Case{"", std::nullopt}}) {
    const auto parsed = AffectedHouse::parse(c.text);
    // Comparing optionals keeps "none", a valid mask of 0, apart from a text that failed to parse.
    EXPECT_EQ(parsed ? std::optional<std::uint8_t>(parsed->bits) : std::nullopt, c.bits) << c.text;
  }
  // A failed parse keeps the previous mask.
  const IniFile file = IniFile::load_plain("[S]\nA=owner,allies\nB=owner,\nC=\n");
  const auto& s = file.section_or_empty("S");
  // The previous mask 8 shares no bit with 3, so this also shows that a good parse replaces the
  // mask; merging them would give 11.
  EXPECT_EQ(read_affected_house(s, "A", AffectedHouse{8}).bits, 3);
  EXPECT_EQ(read_affected_house(s, "B", AffectedHouse{8}).bits, 8);
  EXPECT_EQ(read_affected_house(s, "C", AffectedHouse{8}).bits, 8);
  EXPECT_EQ(read_affected_house(s, "D", AffectedHouse{8}).bits, 8);
  // 6 is 2 + 4, so it holds the enemy bit but not the owner bit 1.
  EXPECT_TRUE(AffectedHouse{6}.contains(AffectedHouse::kEnemies));
  EXPECT_FALSE(AffectedHouse{6}.contains(AffectedHouse::kOwner));
}

TEST(HeliosShields, PipTriplets) {
  const IniFile file = IniFile::load_plain("[S]\nOne=7\nTwo=3,4\nEmpty=\nMany=1,,2,3,4\nWords=x,-2\n");
  const auto& s = file.section_or_empty("S");
  const PipTriplet start{10, 11, 12};
  // Values fill the triplet from the left and the places not reached keep what they had, so 7 over
  // 10,11,12 gives 7,11,12.
  EXPECT_EQ(read_pip_triplet(s, "One", start), (PipTriplet{7, 11, 12}));
  EXPECT_EQ(read_pip_triplet(s, "Two", start), (PipTriplet{3, 4, 12}));
  EXPECT_EQ(read_pip_triplet(s, "Empty", start), start);
  EXPECT_EQ(read_pip_triplet(s, "Absent", start), start);
  // Empty pieces are skipped and take up no place, so 1,,2,3,4 fills 1,2,3 and the surplus 4 is
  // dropped. This differs from the house words, where an empty piece rejects the whole text.
  EXPECT_EQ(read_pip_triplet(s, "Many", start), (PipTriplet{1, 2, 3}));
  // A piece that is no number still takes its place, as 0, and negative numbers are kept as they
  // are.
  EXPECT_EQ(read_pip_triplet(s, "Words", start), (PipTriplet{0, -2, 12}));
}

TEST(HeliosShields, WarheadRules) {
  const ShieldWarheadRules defaults =
      ShieldWarheadRules::from_section(IniFile::load_plain("[W]\n").section_or_empty("W"));
  // Reading a section without shield keys must leave exactly the default-constructed rules.
  EXPECT_EQ(defaults, ShieldWarheadRules{});
  // An empty affect list means no restriction, so an arbitrary type name passes both checks.
  EXPECT_TRUE(defaults.affects("Any"));
  EXPECT_TRUE(defaults.penetration_allowed("Any"));

  const IniFile file = IniFile::load_plain(
      "[W]\nShield.Penetrate=yes\nShield.AffectTypes=Alpha, Beta\nShield.AbsorbPercent=50%\n"
      "Shield.PassPercent=none\nShield.ReceivedDamage.Minimum=$20\nShield.ReceivedDamage.MaxMultiplier=2\n");
  const ShieldWarheadRules w = ShieldWarheadRules::from_section(file.section_or_empty("W"));
  EXPECT_TRUE(w.penetrate);
  EXPECT_EQ(w.affect_types, (std::vector<std::string>{"Alpha", " Beta"}));
  // 50% lands on exactly 0.5, so it can be compared with the plain literal.
  EXPECT_EQ(w.absorb_percent, Real64(f64(0.5)));
  // With no earlier value to keep, "none" leaves the percentage unset, which is not the same as
  // zero.
  EXPECT_FALSE(w.pass_percent);
  EXPECT_EQ(w.received_damage_minimum, 20);
  EXPECT_EQ(w.received_damage_max_multiplier, Real64(f64(2.0)));
  // The minimum multiplier is not in the text, so it must still be one although its maximum
  // counterpart was set.
  EXPECT_EQ(w.received_damage_min_multiplier, Real64(ShieldWarheadRules::kOne));
  // Without a penetration list the affect list decides both.
  EXPECT_TRUE(w.affects("ALPHA"));
  EXPECT_FALSE(w.affects("Beta"));  // the piece keeps its blank
  EXPECT_TRUE(w.penetration_allowed("alpha"));
  EXPECT_FALSE(w.penetration_allowed("Gamma"));
}

TEST(HeliosShields, MergedRulesResetOnlyWithDefault) {
  struct Case {
    std::vector<std::string> values;
    std::optional<std::int32_t> expected;
  };
  for (const Case& c : {Case{{"5", "none"}, 5}, Case{{"5", "<none>"}, 5}, Case{{"5", "<default>"}, std::nullopt},
                        Case{{"5", "bad"}, 5}, Case{{"5", "9"}, 9}}) {
    const auto section = ini_test::layered("Shield.ReceivedDamage.Minimum", c.values);
    EXPECT_EQ(ShieldWarheadRules::from_section(section).received_damage_minimum, c.expected) << c.values.back();
  }
}

TEST(HeliosShields, Globals) {
  const ShieldGlobals none = ShieldGlobals::from_ini(IniFile::load_plain("[General]\n"));
  // A file with neither of the sections used below must give the built-in globals.
  EXPECT_EQ(none, ShieldGlobals{});
  EXPECT_EQ(none.condition_yellow, f64(0.5));

  const ShieldGlobals retail = ShieldGlobals::from_ini(IniFile::load_plain("[AudioVisual]\nConditionYellow=0.75\n"));
  // Without a shield key of its own, the yellow threshold follows the general ConditionYellow,
  // while red keeps its default of 0.25.
  EXPECT_EQ(retail.condition_yellow, f64(0.75));
  EXPECT_EQ(retail.condition_red, f64(0.25));

  const ShieldGlobals own = ShieldGlobals::from_ini(IniFile::load_plain(
      "[CombatDamage]\nShieldApplyArmorMult=yes\n[AudioVisual]\nConditionYellow=0.75\nShield.ConditionYellow=0.625\n"
      "Pips.Shield=1,2,3\nPips.Shield.Building=4\nPips.Shield.Background=none\nPips.Shield.Building.Empty=6\n"));
  EXPECT_TRUE(own.apply_armor_mult);
  // The shield's own key wins over the general one in the same section: 0.625, not 0.75.
  EXPECT_EQ(own.condition_yellow, f64(0.625));
  EXPECT_EQ(own.pips_for(false), (PipTriplet{1, 2, 3}));
  // The building triplet starts from -1,-1,-1 and takes nothing from Pips.Shield, so a single 4
  // gives 4,-1,-1 and not 4,2,3.
  EXPECT_EQ(own.pips_for(true), (PipTriplet{4, -1, -1}));
  // For the background "none" is stored as ordinary text and does not clear the field, unlike
  // "<None>" for a weapon.
  EXPECT_EQ(own.pips_background, "none");
  EXPECT_EQ(own.pips_building_empty, 6);
}

TEST(HeliosShields, CatalogListsNamesOnce) {
  // The numbers before the names are not identities: 0=Beta in the second file adds a type and
  // does not replace Alpha. Names are compared without regard to case, the first spelling stays,
  // and an empty value adds nothing.
  EXPECT_EQ(names(built({"[ShieldTypes]\n0=Alpha\n1=alpha\n2=\n", "[ShieldTypes]\n0=Beta\n1=ALPHA\n"})),
            (std::vector<std::string>{"Alpha", "Beta"}));
  // A long name is cut and never matches the type it made.
  const std::string long_name(40, 'L');
  // Names are cut to 31 characters. The same 40-letter name in two files therefore yields two
  // types with equal names, so names in a catalog need not be unique.
  EXPECT_EQ(names(built({"[ShieldTypes]\n0=" + long_name + "\n", "[ShieldTypes]\n0=" + long_name + "\n"})),
            (std::vector<std::string>{std::string(31, 'L'), std::string(31, 'L')}));
  // A later file without the list still gives the listed types their keys.
  const ShieldTypeCatalog later = built({"[ShieldTypes]\n0=Alpha\n", "[Alpha]\nStrength=300\n"});
  EXPECT_EQ(later.types.at(0).strength, 300);
}

TEST(HeliosShields, TypeDefaults) {
  const ShieldType type = ShieldType::named("Alpha");
  // An [S] section with no keys must change nothing from the named default.
  EXPECT_EQ(read_type({""}), ShieldType::named("S"));
  EXPECT_EQ(type.armor, "none");
  EXPECT_TRUE(type.respawn_restart_in_combat && type.self_healing_restart_in_combat);
  EXPECT_TRUE(type.hit_flash_red && type.hit_flash_green && type.hit_flash_blue && !type.hit_flash_black);
  EXPECT_EQ(type.absorb_percent, Real64(f64(1.0)));
  // The smallest 32-bit integer is written as a subtraction because 2147483648 alone does not fit
  // an int literal.
  EXPECT_EQ(type.received_damage_minimum, -2147483647 - 1);
  EXPECT_EQ(type.pips, (PipTriplet{-1, -1, -1}));
  EXPECT_EQ(type.tint_visible_to_houses.bits, AffectedHouse::kAll);
  // With no initial strength set, the full strength stands in, and that is 0 here.
  EXPECT_EQ(type.initial_strength_or_strength(), 0);
  // An unset threshold or armour switch returns the caller's value, which lets the globals act as
  // the fallback.
  EXPECT_EQ(type.condition_yellow_or(f64(0.5)), f64(0.5));
  EXPECT_TRUE(type.apply_armor_mult_or(true));
}

TEST(HeliosShields, TypeKeys) {
  const ShieldType t =
      read_type({"Strength=200\nInitialStrength=50\nConditionYellow=60%\nArmor=Heavy\n"
                 "InheritArmor.Allowed=A, B\nApplyArmorMult=no\nRespawn=0.5\nRespawn.Rate=0.1\n"
                 "Respawn.Weapon=Zap\nSelfHealing.Rate=0.5\nBreakWeapon=Boom\nAbsorbPercent=50%\n"
                 "Pips=7\nPips.Building=3,4\nPips.Background=none\nTint.Color=bad\n"
                 "Tint.VisibleToHouses=owner,allies\nHitFlash.FixedSize=$20\n"});
  EXPECT_EQ(t.strength, 200);
  EXPECT_EQ(t.initial_strength_or_strength(), 50);
  // "%" multiplies in single precision.
  EXPECT_EQ(t.condition_yellow_or(f64(0.5)), f64(static_cast<double>(60.0f * 0.01f)));
  EXPECT_EQ(t.armor, "Heavy");
  EXPECT_EQ(t.inherit_armor_allowed, (std::vector<std::string>{"A", " B"}));
  EXPECT_FALSE(t.apply_armor_mult_or(true));
  EXPECT_EQ(t.respawn, Real64(f64(0.5)));
  // Rates are scaled by 900 when read: 0.1 becomes 90, and 0.5 on the next line becomes 450.
  EXPECT_EQ(t.respawn_rate, 90);
  EXPECT_EQ(t.self_healing_rate, 450);
  EXPECT_EQ(t.respawn_weapon, "Zap");
  EXPECT_EQ(t.absorb_percent, Real64(f64(0.5)));
  EXPECT_EQ(t.pips_for(false), (PipTriplet{7, -1, -1}));
  // Pips.Building is filled from its own defaults, not from Pips=7, so its third place stays -1.
  EXPECT_EQ(t.pips_for(true), (PipTriplet{3, 4, -1}));
  EXPECT_EQ(t.pips_background, "none");
  // Unreadable colour text still sets the colour, to black. A missing key leaves it unset, as the
  // Strength=1 case further down shows.
  EXPECT_EQ(t.tint_color, (Color{0, 0, 0}));
  EXPECT_EQ(t.tint_visible_to_houses.bits, 3);
  EXPECT_EQ(t.hit_flash_fixed_size, 20);

  // A later file changes only what it names.
  const ShieldType later =
      read_type({"InitialStrength=5\nRespawn.Rate=0.1\nRespawn.Weapon=Zap\nPips=1,2,3\nTint.Color=1,2,3\n"
                 "Tint.VisibleToHouses=enemies\n",
                 "InitialStrength=none\nRespawn.Rate=none\nRespawn.Weapon=<None>\nPips=\n"
                 "Tint.VisibleToHouses=owner,\nRespawn.Rate=bad\n"});
  // For this optional, "none" in a later file removes the earlier 5.
  EXPECT_FALSE(later.initial_strength);
  // The second text gives Respawn.Rate twice, as "none" and as "bad", and the earlier 90 still
  // stands.
  EXPECT_EQ(later.respawn_rate, 90);
  EXPECT_FALSE(later.respawn_weapon);
  EXPECT_EQ(later.pips, (PipTriplet{1, 2, 3}));
  EXPECT_EQ(later.tint_color, (Color{1, 2, 3}));
  // "owner," fails to parse because of its empty last piece, so the enemies mask from the first
  // text remains.
  EXPECT_EQ(later.tint_visible_to_houses.bits, AffectedHouse::kEnemies);
  EXPECT_FALSE(read_type({"Strength=1\n"}).tint_color);
  // A present key with an empty value: the empty armour, no weapon.
  rules::ini_parser::IniSection empty("S");
  // Setting the keys directly makes sure they are present with empty values, whatever the INI
  // reader does with such lines.
  empty.set("Armor", "");
  empty.set("BreakWeapon", "");
  ShieldType cleared = ShieldType::named("S");
  // A weapon is set beforehand so that its removal can be seen; the default has none to lose.
  cleared.break_weapon = "Boom";
  cleared.read_section(empty);
  EXPECT_EQ(cleared.armor, "");
  EXPECT_FALSE(cleared.break_weapon);
  // Rates saturate at the 32-bit limits.
  EXPECT_EQ(read_type({"Respawn.Rate=1e30\n"}).respawn_rate, 2147483647);
  EXPECT_EQ(read_type({"SelfHealing.Rate=-1e30\n"}).self_healing_rate, -2147483647 - 1);
}

TEST(HeliosShields, TypeHashFoldsEveryField) {
  // A new hasher for each call keeps one type's fields out of the next result.
  const auto hash = [](const ShieldType& type) {
    util::state_hasher::StateHasher h;
    type.hash_state(h);
    return h.finish();
  };
  const ShieldType base = ShieldType::named("S");
  ShieldType tinted = base;
  tinted.tint_visible_to_houses = AffectedHouse{1};
  ShieldType colored = base;
  // Black and no colour must hash differently, so the presence of an optional has to enter the
  // hash as well as its value. The empty weapon name below makes the same point for text.
  colored.tint_color = Color{0, 0, 0};
  ShieldType weapon = base;
  weapon.break_weapon = "";
  EXPECT_EQ(hash(base), hash(ShieldType::named("S")));
  for (const ShieldType* changed : {&tinted, &colored, &weapon}) EXPECT_NE(hash(*changed), hash(base));
}

TEST(HeliosShields, CatalogSavedFormRoundTripsEveryByte) {
  // Alpha has many fields set while Beta stays at its defaults, so both present and absent
  // optionals pass through the saved form.
  ShieldTypeCatalog catalog =
      built({"[ShieldTypes]\n0=Alpha\n1=Beta\n[Alpha]\nStrength=9\nInitialStrength=3\nRespawn.Anim=A,B\n"
             "Tint.Color=1,2,3\nTint.VisibleToHouses=others\nPips=1,2\nApplyArmorMult=yes\nBreakWeapon=W\n"});
  auto read = sc::deserialize<ShieldTypeCatalog>(saved_test::bytes_of(catalog));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, catalog);
  auto from_json = sc::from_json_text<ShieldTypeCatalog>(*sc::to_json_text(catalog));
  ASSERT_TRUE(from_json);
  EXPECT_EQ(*from_json, catalog);

  const std::vector<std::uint8_t> bytes = saved_test::bytes_of(catalog);
  // Losing just the last byte must fail the read, not produce a partly filled catalog.
  EXPECT_FALSE(sc::deserialize<ShieldTypeCatalog>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
  // The house set is the last byte of the last type: bits no INI token sets
  // read back unchanged.
  for (const std::uint8_t set : {std::uint8_t{16}, std::uint8_t{255}}) {
    // 16 lies outside the mask 15 that "all" gives, and 255 sets every bit. Reading must neither
    // reject nor trim such masks.
    std::vector<std::uint8_t> houses = bytes;
    houses.back() = set;
    const auto kept = sc::deserialize<ShieldTypeCatalog>(houses);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(kept->value.types.at(1).tint_visible_to_houses.bits, set);
    EXPECT_EQ(saved_test::bytes_of(kept->value), houses);
  }

  // Reals keep their bits, a NaN payload and negative zero included.
  catalog.types.at(1).respawn = Real64::from_bits(0x7FF8000000000123ull);
  catalog.types.at(0).respawn = Real64::from_bits(0x8000000000000000ull);
  const auto reals = sc::deserialize<ShieldTypeCatalog>(saved_test::bytes_of(catalog));
  ASSERT_TRUE(reals) << reals.error().message();
  // Bits are compared because under floating-point rules a NaN equals nothing, not even itself,
  // and negative zero equals zero.
  EXPECT_EQ(reals->value.types.at(1).respawn.bits(), 0x7FF8000000000123ull);
  EXPECT_EQ(reals->value.types.at(0).respawn.bits(), 0x8000000000000000ull);
}

}  // namespace
