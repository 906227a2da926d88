// The record codec on the armour records and the extension enums: their
// bytes, the texts of crafted inputs, writing an older layout and reading
// one back (lacking, default-byte, removed-field and added-variant tables).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/missile_spawn.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/onyx_armor.h"
#include "rules/onyx_building_globals.h"
#include "rules/onyx_building_type.h"
#include "rules/onyx_cloak_power.h"
#include "rules/onyx_country_paradrop.h"
#include "rules/onyx_driver.h"
#include "rules/onyx_firestorm.h"
#include "rules/onyx_infiltration.h"
#include "rules/onyx_ion_cannon.h"
#include "rules/onyx_prerequisites.h"
#include "rules/onyx_prism_forwarding.h"
#include "rules/onyx_production.h"
#include "rules/onyx_side_extension.h"
#include "rules/onyx_techno_combat.h"
#include "rules/onyx_techno_type.h"
#include "rules/onyx_tiberium.h"
#include "rules/onyx_veterancy.h"
#include "rules/onyx_warhead.h"
#include "rules/onyx_warhead_combat.h"
#include "rules/secret_lab.h"
#include "rules/superweapon_techno_reference.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::onyx_armor::ArmorCatalog;
using rules::onyx_armor::ArmorDefinition;
using rules::onyx_armor::OnyxWarheadVerses;
using rules::onyx_armor::Versus;
using rules::onyx_driver::OperatorRequirement;
using rules::onyx_prism_forwarding::PrismForwardingMode;
using Bytes = std::vector<std::uint8_t>;

// 1.0 with the three flags set: the default Verses.
const Bytes kDefaultVersus = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1, 1, 1};

// The left operand is taken by value, so a chain such as count(2) + text("Alpha") + Bytes{0} grows
// its own copy and leaves constants like kDefaultVersus unchanged. A bare brace list can't be an
// operand, which is why the expected layouts spell out Bytes{...}.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  // Returning the by-value parameter moves the buffer out, so each step of a chain copies only the
  // right operand.
  return a;
}

// Builds the length prefix as eight bytes, lowest first, whatever the host's byte order: count(2)
// is 2 followed by seven zeros. The largest shift is 56, which stays inside the 64-bit value.
Bytes count(std::uint64_t n) {
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return out;
}

// A string is its byte length as a count, then the raw bytes with no terminator, so "Alpha" takes
// 8 + 5 = 13 bytes and "Beta" 12. The position sums in the tests below rest on these two sizes.
Bytes text(std::string_view s) { return count(s.size()) + Bytes(s.begin(), s.end()); }

// Two armours: "Alpha" with no base, "Beta" based on armour 0.
ArmorCatalog two_armours() {
  // The order of the two pushes matters: Beta's index 0 refers to the position Alpha gets by going
  // first.
  ArmorCatalog catalog;
  catalog.armors.push_back(ArmorDefinition{.name = "Alpha", .default_index = std::nullopt, .default_verses = {}});
  // Index 0 is a present value, not an absent one. It is written as tag 1 and four zero bytes,
  // where Alpha's missing base is the single byte 0, so the pair covers both forms of the option.
  catalog.armors.push_back(
      ArmorDefinition{.name = "Beta", .default_index = rules::armor::ArmorId{0}, .default_verses = {}});
  return catalog;
}

// Gives the codec's error text, or the word "read" when decoding succeeds, so that an input
// wrongly accepted shows up as a plain text mismatch. Bytes left over after a successful read are
// not reported here.
template <class T>
std::string failure(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string("read") : read.error().message();
}

// Receives what deserialize_previous_with_removals records about one read: the bytes it supplied
// for fields the saved layout lacks, and the ranges it marked as removed. Each read gets a fresh
// object, so the entries and counts checked belong to that read alone.
struct OlderRead {
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
};

// Pins the current byte layout by comparing against bytes built by hand, then reads the same bytes
// back. A round trip alone would not notice a change made to the writer and the reader together.
TEST(OnyxRecordCodec, BytesOfTheArmourRecords) {
  EXPECT_EQ(saved_test::bytes_of(Versus{}), kDefaultVersus);
  EXPECT_EQ(saved_test::bytes_of(ArmorCatalog{}), count(0));
  // A present but empty catalogue is tag 1 plus a zero count, nine bytes, while an absent one is
  // the tag 0 alone. The two must stay distinguishable.
  EXPECT_EQ(saved_test::bytes_of(std::optional<ArmorCatalog>(ArmorCatalog{})), Bytes{1} + count(0));
  EXPECT_EQ(saved_test::bytes_of(std::optional<ArmorCatalog>()), Bytes{0});
  const Bytes catalog =
      count(2) + text("Alpha") + Bytes{0} + kDefaultVersus + text("Beta") + Bytes{1, 0, 0, 0, 0} + kDefaultVersus;
  // The whole catalogue takes 61 bytes: 8 for the count, 13 + 1 + 11 for Alpha and 12 + 5 + 11 for
  // Beta.
  EXPECT_EQ(saved_test::bytes_of(two_armours()), catalog);
  auto back = sc::deserialize<ArmorCatalog>(catalog);
  ASSERT_TRUE(back) << back.error().message();
  // The reader hands back what it did not consume, so an empty rest shows that the value accounts
  // for every byte.
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(back->value.armors, two_armours().armors);
  // An older target layout without the base index leaves out its tag too.
  static constexpr std::string_view kIndex[] = {"default_index"};
  // A table entry pairs a record's name with the names of its fields that the older layout lacks.
  // It applies wherever that record occurs, here to both armours in the list.
  static constexpr sc::FieldList kNoIndex[] = {{"ArmorDefinition", kIndex}};
  auto older = sc::serialize_older(two_armours(), kNoIndex);
  ASSERT_TRUE(older);
  // Six bytes go compared with the current layout, Alpha's lone tag and Beta's tag with its four
  // index bytes: 61 - 6 = 55.
  EXPECT_EQ(*older, count(2) + text("Alpha") + kDefaultVersus + text("Beta") + kDefaultVersus);
}

// What a record decodes from the 256 zero bytes that stand in for a lacking
// field without default bytes: the bytes it takes, and whether the value
// writes back as those zero bytes.
struct ZeroForm {
  // These defaults are what a failed decode reports. No record in the table takes 0 bytes, so a
  // record that cannot be read from zeros fails both checks instead of passing by accident.
  std::size_t taken = 0;
  bool writes_zeros = false;
};

// Decodes T from the front of a zero buffer, measures how much it used by what is left, and writes
// the value back to see whether zeros come out again.
template <class T>
ZeroForm zero_form() {
  // The buffer must be longer than any record decoded from it, or the read would run out of input;
  // the largest in the table takes 207 bytes. The parentheses matter, since braces would list two
  // elements instead of giving a size and a fill value.
  const Bytes zeros(256, 0);
  auto read = sc::deserialize<T>(zeros);
  if (!read) return {};
  const std::size_t taken = zeros.size() - read->rest.size();
  // The comparison covers length as well as content, so a value that writes back more or fewer
  // bytes than it took also gives false.
  return {taken, saved_test::bytes_of(read->value) == Bytes(taken, 0)};
}

// Records the exact size of each record's all-zero form. Adding, removing or retyping a field of a
// record, or of one nested in it, normally changes the number here.
TEST(OnyxRecordCodec, AllZeroFormsOfTheExtensionRecords) {
  namespace r = rules;
  // Every zero_form instantiation has the same signature, so a plain function pointer lets one
  // table and one loop cover unrelated record types. The name serves only to label a failure.
  struct Case {
    std::string_view record;
    ZeroForm (*form)();
    std::size_t taken;
  };
  // The sizes add up from the parts: a bool or an absent option takes 1 byte, an i32 or an enum
  // index 4, a NativeF64Bits or an empty list or string 8. ArmorDefinition is 8 for the empty
  // name, 1 for the absent index and 11 for Versus, 20 in all; KillDriverRules is 1 + 8 + 8 + 4 +
  // 1 = 22.
  const Case cases[] = {
      {"Versus", &zero_form<Versus>, 11},
      {"ArmorDefinition", &zero_form<ArmorDefinition>, 20},
      {"ArmorCatalog", &zero_form<ArmorCatalog>, 8},
      {"OnyxWarheadVerses", &zero_form<OnyxWarheadVerses>, 8},
      {"TechnoTypeReference", &zero_form<r::superweapon_type::TechnoTypeReference>, 12},
      {"MissileSpawnParams", &zero_form<r::missile_spawn::MissileSpawnParams>, 69},
      {"OnyxTechnoTypeRules", &zero_form<r::onyx_techno_type::OnyxTechnoTypeRules>, 205},
      {"ResidualTypeRules", &zero_form<r::onyx_techno_type::ResidualTypeRules>, 39},
      {"AmmoTypeRules", &zero_form<r::onyx_techno_type::AmmoTypeRules>, 14},
      {"TypeRoleRules", &zero_form<r::onyx_techno_type::TypeRoleRules>, 9},
      {"CombatTypeRules", &zero_form<r::onyx_techno_type::CombatTypeRules>, 19},
      {"DamagePresentationRules", &zero_form<r::onyx_techno_type::DamagePresentationRules>, 4},
      {"MovementTypeRules", &zero_form<r::onyx_techno_type::MovementTypeRules>, 25},
      {"SelfHealingTypeRules", &zero_form<r::onyx_techno_type::SelfHealingTypeRules>, 41},
      {"FallRateTypeRules", &zero_form<r::onyx_techno_type::FallRateTypeRules>, 10},
      {"PresentationTypeRules", &zero_form<r::onyx_techno_type::PresentationTypeRules>, 5},
      {"SecretLabHouseRules", &zero_form<r::secret_lab::SecretLabHouseRules>, 2},
      {"OnyxPrerequisiteRules", &zero_form<r::onyx_techno_type::OnyxPrerequisiteRules>, 24},
      {"TechnoCombatGlobalRules", &zero_form<r::onyx_techno_combat::TechnoCombatGlobalRules>, 10},
      {"WarheadCombatRules", &zero_form<r::onyx_warhead_combat::WarheadCombatRules>, 120},
      {"OnyxWarheadRules", &zero_form<r::onyx_warhead::OnyxWarheadRules>, 207},
      {"WarheadGlobalRules", &zero_form<r::native_processing::onyx_rules_ext::WarheadGlobalRules>, 2},
      {"AttachEffectRules", &zero_form<r::onyx_warhead::AttachEffectRules>, 52},
      {"IonCannonRules", &zero_form<r::onyx_warhead::IonCannonRules>, 7},
      {"KillDriverRules", &zero_form<r::onyx_warhead::KillDriverRules>, 22},
      {"DriverTypeRules", &zero_form<r::onyx_driver::DriverTypeRules>, 15},
      {"OnyxSideExtension", &zero_form<r::onyx_side_extension::OnyxSideExtension>, 43},
      {"OnyxCountryParadrop", &zero_form<r::onyx_country_paradrop::OnyxCountryParadrop>, 18},
      {"BuildingTypeExtRules", &zero_form<r::onyx_building_type::BuildingTypeExtRules>, 180},
      {"BuildingGlobalRules", &zero_form<r::onyx_building_globals::BuildingGlobalRules>, 38},
      {"RubbleSwitch", &zero_form<r::onyx_building_type::RubbleSwitch>, 11},
      {"TiberiumExtRules", &zero_form<r::onyx_tiberium::TiberiumExtRules>, 12},
      {"TiberiumGlobalRules", &zero_form<r::onyx_tiberium::TiberiumGlobalRules>, 8},
      {"TiberiumTechnoRules", &zero_form<r::onyx_tiberium::TiberiumTechnoRules>, 10},
      {"AcademyTypeRules", &zero_form<r::onyx_veterancy::AcademyTypeRules>, 49},
      {"VeterancyTypeRules", &zero_form<r::onyx_veterancy::VeterancyTypeRules>, 72},
      {"FirestormGlobalRules", &zero_form<r::onyx_firestorm::FirestormGlobalRules>, 13},
      {"CloakPowerGlobalRules", &zero_form<r::native_processing::onyx_rules_ext::CloakPowerGlobalRules>, 41},
      {"CloakPowerTypeRules", &zero_form<r::onyx_cloak_power::CloakPowerTypeRules>, 16},
      {"InfiltrationTypeRules", &zero_form<r::onyx_infiltration::InfiltrationTypeRules>, 36},
      {"ProductionTypeRules", &zero_form<r::onyx_production::ProductionTypeRules>, 25},
      {"GenericPrerequisite", &zero_form<r::onyx_prerequisites::GenericPrerequisite>, 24},
  };
  for (const Case& c : cases) {
    // The checks below are non-fatal, so one run lists every record whose size or zero form has
    // changed.
    const ZeroForm form = c.form();
    EXPECT_EQ(form.taken, c.taken) << c.record;
    EXPECT_TRUE(form.writes_zeros) << c.record;
  }
}

// Each input is valid up to one chosen defect, so the message can come only from that defect. The
// texts are compared whole, which makes their wording part of what this test fixes.
TEST(OnyxRecordCodec, CraftedBytesFailWithTheCodecsTexts) {
  Bytes bad_flag = kDefaultVersus;
  // Bytes 0 to 7 hold the multiplier and 8 to 10 the flags, so index 9 is the retaliate flag. A
  // bool may be only 0 or 1; other values are refused, not read as true.
  bad_flag[9] = 2;
  // Ten of the eleven bytes remain: the multiplier and two flags decode, and the input ends where
  // passive_acquire should start.
  const Bytes cut_versus(kDefaultVersus.begin(), kDefaultVersus.end() - 1);
  EXPECT_EQ(failure<Versus>(bad_flag), "invalid bool byte 2");
  EXPECT_EQ(failure<Versus>(cut_versus), "unexpected end of input");
  // The name takes nine bytes, so the 5 lands where default_index has its tag, which may be only 0
  // or 1.
  EXPECT_EQ(failure<ArmorDefinition>(text("A") + Bytes{5}), "invalid Option tag 5");
  // Tag 1 promises a four-byte index, but only two bytes follow.
  EXPECT_EQ(failure<ArmorDefinition>(text("A") + Bytes{1, 0, 0}), "unexpected end of input");
  // 0xC3 opens a two-byte UTF-8 sequence that the one-byte string never completes. The rest of the
  // record is well formed, so only the text check can fail, and its index counts from the start of
  // the string.
  EXPECT_EQ(failure<ArmorDefinition>(text("\xC3") + Bytes{0} + kDefaultVersus),
            "invalid UTF-8 string: incomplete utf-8 byte sequence from index 0");
  // A count far past the input is refused without reserving for it.
  EXPECT_EQ(failure<OnyxWarheadVerses>(count(std::uint64_t{1} << 60) + kDefaultVersus), "unexpected end of input");
  // The variants are None, Any and Types at indices 0 to 2, so 3 is the first index out of range.
  // Adding a variant changes the bound in this text.
  EXPECT_EQ(failure<OperatorRequirement>({3, 0, 0, 0}),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(failure<PrismForwardingMode>({4, 0, 0, 0}),
            "invalid value: integer `4`, expected variant index 0 <= i < 4");
  // Index 3 would be valid here, but the tag needs four bytes and has three, so the input runs out
  // before any range check.
  EXPECT_EQ(failure<PrismForwardingMode>({3, 0, 0}), "unexpected end of input");
}

// Reads a catalogue whose Versus records were saved without their last flag, under three ways of
// supplying the missing byte. The surrounding records are in the current layout, so the table has
// to work on a record nested two levels down.
TEST(OnyxRecordCodec, OlderVersusLayoutsInsideACurrentCatalog) {
  static constexpr std::string_view kPassive[] = {"passive_acquire"};
  static constexpr sc::FieldList kLacking[] = {{"Versus", kPassive}};
  // passive_acquire is the last field, so dropping the final byte gives exactly the older form,
  // ten bytes instead of eleven.
  const Bytes short_versus(kDefaultVersus.begin(), kDefaultVersus.end() - 1);
  // The saved form has 59 bytes: 8 for the count, 13 + 1 + 10 for Alpha and 12 + 5 + 10 for Beta.
  const Bytes saved =
      count(2) + text("Alpha") + Bytes{0} + short_versus + text("Beta") + Bytes{1, 0, 0, 0, 0} + short_versus;
  struct Case {
    const char* name;
    // Replacement bytes keyed by record and field; an empty list leaves the codec to its zero
    // bytes.
    std::vector<sc::AbsentBytes> defaults;
    std::optional<bool> passive;  // none: the read fails
    // The bytes expected to be recorded for one armour; the same ones are expected for both.
    Bytes inserted;
  };
  static constexpr std::uint8_t kOff[] = {0};
  // The first two cases end in the same value by different routes, a fallback to zeros and an
  // explicit entry. In the third an entry exists but holds no bytes, and it is not replaced by
  // zeros: the bool finds nothing to read and the whole read fails.
  const Case cases[] = {
      // No default bytes: zero bytes, not the record's own default (set).
      {"zero bytes", {}, false, {0}},
      {"given bytes", {{"Versus", "passive_acquire", kOff}}, false, {0}},
      {"empty bytes", {{"Versus", "passive_acquire", {}}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    OlderRead r;
    auto read = sc::deserialize_previous_with_removals<ArmorCatalog>(
        saved, {.lacking_fields = kLacking, .absent_bytes = c.defaults}, r.insertions, r.removals);
    // A failed read has no value and no insertions to check, so this branch checks the text and
    // goes on to the next case.
    if (!c.passive) {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error().message(), "unexpected end of input") << c.name;
      continue;
    }
    ASSERT_TRUE(read) << c.name << ": " << read.error().message();
    EXPECT_TRUE(read->rest.empty()) << c.name;
    ASSERT_EQ(read->value.armors.size(), 2u) << c.name;
    // The size checks are fatal because the lines after them index both vectors at 0 and 1.
    ASSERT_EQ(r.insertions.size(), 2u) << c.name;
    for (std::size_t i = 0; i < 2; ++i) {
      // A new Versus has this flag set, so false shows that the value came from the supplied byte
      // and not from the record's own default.
      EXPECT_EQ(read->value.armors[i].default_verses.passive_acquire, *c.passive) << c.name;
      EXPECT_EQ(Bytes(r.insertions[i].bytes.begin(), r.insertions[i].bytes.end()), c.inserted) << c.name;
    }
    // The insertions sit right after each armour's retaliate flag.
    EXPECT_EQ(r.insertions[0].position, 8 + 13 + 1 + 10u) << c.name;
    // Positions count bytes of the saved input, not of the completed one. Beta's flag belongs at
    // 59, the end of the input; the byte added for Alpha would make it 60 and is left out.
    EXPECT_EQ(r.insertions[1].position, 8 + 13 + 1 + 10 + 12 + 5 + 10u) << c.name;
  }
}

// Covers a table that does not fit the current types, and one that marks a field's saved bytes as
// removed.
TEST(OnyxRecordCodec, OlderCatalogTables) {
  const Bytes saved = saved_test::bytes_of(two_armours());
  static constexpr std::string_view kColour[] = {"colour"};
  static constexpr std::string_view kVerses[] = {"default_verses"};
  // ArmorCatalog has no field of this name. The read is refused instead of ignoring the entry, so
  // a misspelt or outdated table cannot pass unnoticed.
  static constexpr sc::FieldList kLacksColour[] = {{"ArmorCatalog", kColour}};
  static constexpr sc::FieldList kRemovesVerses[] = {{"ArmorDefinition", kVerses}};
  OlderRead missing;
  auto refused = sc::deserialize_previous_with_removals<ArmorCatalog>(saved, {.lacking_fields = kLacksColour},
                                                                      missing.insertions, missing.removals);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "missing ArmorCatalog.colour in reader");
  OlderRead removed;
  auto read = sc::deserialize_previous_with_removals<ArmorCatalog>(saved, {.removed_fields = kRemovesVerses},
                                                                   removed.insertions, removed.removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.armors, two_armours().armors);
  // Each entry is an offset in the saved bytes and a length. Alpha's verses start at 8 + 13 + 1 =
  // 22; Beta's at 22 + 11 + 12 + 5 = 50, which still counts the first removed range. Both are 11
  // bytes, the size of a Versus.
  EXPECT_EQ(removed.removals, (std::vector<sc::Removal>{{8 + 13 + 1, 11}, {8 + 13 + 1 + 11 + 12 + 5, 11}}));
  // Nothing was declared lacking, so the reader had no bytes to supply.
  EXPECT_TRUE(removed.insertions.empty());
}

// Reads `value` written in an older layout that lacks the listed fields;
// putting the recorded insertions back into the older bytes gives the
// current bytes of what was read.
template <class T>
std::optional<T> migrated(const T& value, std::span<const sc::FieldList> lacking) {
  auto older = sc::serialize_older(value, lacking);
  // The fatal ASSERT macros work only in functions returning void, so this helper records the
  // failure and returns nullopt. Callers must check the result before using it.
  EXPECT_TRUE(older);
  if (!older) return std::nullopt;
  OlderRead r;
  auto read = sc::deserialize_previous_with_removals<T>(*older, {.lacking_fields = lacking}, r.insertions, r.removals);
  // The message is evaluated only when the check fails, so error() is not called on a successful
  // read.
  EXPECT_TRUE(read) << read.error().message();
  if (!read) return std::nullopt;
  EXPECT_TRUE(read->rest.empty());
  Bytes rewritten = *older;
  // Positions refer to the older bytes, so the insertions go in from last to first: an insertion
  // moves only what lies behind it, and the earlier positions stay right. With one-byte insertions
  // at 32 and 59, starting at 32 would push the second place to 60. Two insertions at the same
  // position also end up in their recorded order this way.
  for (auto it = r.insertions.rbegin(); it != r.insertions.rend(); ++it) {
    rewritten.insert(rewritten.begin() + static_cast<std::ptrdiff_t>(it->position), it->bytes.begin(), it->bytes.end());
  }
  // This ties the record of insertions to the value: if a position or a byte were wrong, the
  // rebuilt bytes would differ from what the current writer gives for the value read.
  EXPECT_EQ(rewritten, saved_test::bytes_of(read->value));
  // The value is moved into the returned optional; without the move the whole record would be
  // copied.
  return std::move(read->value);
}

// Writes records in an older layout, reads them back through migrated, and checks that the listed
// fields turn to zero while their neighbours keep what was saved.
TEST(OnyxRecordCodec, LackingRecordsAndFieldsReadZeroBytes) {
  using rules::onyx_building_type::BuildingTypeExtRules;
  using rules::onyx_prism_forwarding::PrismForwardingRules;
  // The values set here differ from zero, and the delay of 7 and the weapon index of 4 also differ
  // from the record's defaults. A later 0 therefore cannot be the saved value or the default.
  PrismForwardingRules prism;
  prism.mode = PrismForwardingMode::Forward;
  prism.charge_delay = 7;
  prism.intensity = 3;
  prism.set_support_weapon_index(false, 4);
  BuildingTypeExtRules building;
  building.prism_forwarding = prism;

  // A whole record the saved layout lacks decodes from zero bytes, not from
  // its defaults (a charge delay of 1, no support weapon).
  static constexpr std::string_view kPrism[] = {"prism_forwarding"};
  static constexpr sc::FieldList kNoPrism[] = {{"BuildingTypeExtRules", kPrism}};
  const auto without = migrated(building, kNoPrism);
  ASSERT_TRUE(without);
  // Three outcomes are told apart here: 7 would mean the saved value survived, 1 the record's
  // default, and 0 the zero bytes.
  EXPECT_EQ(without->prism_forwarding.charge_delay, 0);
  EXPECT_EQ(without->prism_forwarding.support_weapon_index(false), 0);
  EXPECT_EQ(without->prism_forwarding.intensity, 0);
  // solid_height is declared right after prism_forwarding. It comes out right only if the zero
  // bytes stood in for the record without using up any saved ones.
  EXPECT_EQ(without->solid_height, building.solid_height);

  // Single fields, inside a record read in the current layout.
  static constexpr std::string_view kDelay[] = {"charge_delay", "support_weapon_index"};
  // The two fields are not neighbours: to_allies and break_support lie between them, so the reader
  // has to switch to supplied bytes and back twice inside one record.
  static constexpr sc::FieldList kNoDelay[] = {{"PrismForwardingRules", kDelay}};
  const auto fields = migrated(building, kNoDelay);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->prism_forwarding.charge_delay, 0);
  EXPECT_EQ(fields->prism_forwarding.support_weapon_index(false), 0);
  // intensity is declared just before charge_delay, so it shows that the saved bytes up to the
  // first gap were read in place.
  EXPECT_EQ(fields->prism_forwarding.intensity, 3);
  EXPECT_EQ(fields->prism_forwarding.mode, PrismForwardingMode::Forward);

  static constexpr std::string_view kMultiplier[] = {"multiplier"};
  static constexpr sc::FieldList kNoMultiplier[] = {{"Versus", kMultiplier}};
  Versus half;
  // These bits are 0.5, which differs from both the default 1.0 and the zero expected after the
  // read.
  half.multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull);
  // With the multiplier left out each entry is saved as its three flags only, so two entries make
  // 8 + 3 + 3 = 14 bytes.
  const auto verses = migrated(OnyxWarheadVerses{.entries = {half, half}}, kNoMultiplier);
  ASSERT_TRUE(verses);
  // The loop below would pass over an empty list without checking anything, so the size is settled
  // first.
  ASSERT_EQ(verses->entries.size(), 2u);
  for (const Versus& v : verses->entries) {
    // Comparing bits is stricter than comparing numbers, since a negative zero equals 0.0 but has
    // its sign bit set.
    EXPECT_EQ(v.multiplier.bits(), 0u);
    EXPECT_EQ(v.passive_acquire, half.passive_acquire);
  }
}

// Covers tables naming variants the saved layout did not have yet. A tag from such a layout is
// accepted only if it meant the same variant then as now.
TEST(OnyxRecordCodec, AddedVariantsOfTheExtensionEnums) {
  // The last parameter is passed only for its type, because a lambda called this way cannot be
  // given T directly. The explicit return type is needed since the branches return both
  // std::string and string literals.
  auto read = [](const Bytes& bytes, std::span<const sc::AbsentVariant> added, auto type) -> std::string {
    using T = decltype(type);
    OlderRead r;
    auto value = sc::deserialize_previous_with_removals<T>(bytes, {.absent_variants = added}, r.insertions, r.removals);
    if (!value) return value.error().message();
    // Unlike failure above, this tells a complete read from one that leaves bytes over.
    return value->rest.empty() ? "read" : "rest left";
  };
  static constexpr sc::AbsentVariant kTypes[] = {{"OperatorRequirement", "Types"}};
  // Any is not the last variant: Types follows it. With it in the table even tag 0, which lies
  // before it, is refused.
  static constexpr sc::AbsentVariant kAny[] = {{"OperatorRequirement", "Any"}};
  static constexpr sc::AbsentVariant kAttack[] = {{"PrismForwardingMode", "Attack"}};
  static constexpr sc::AbsentVariant kForward[] = {{"PrismForwardingMode", "Forward"}};
  // Together these are the last two variants, so tags 0 and 1 keep their meaning. They are listed
  // in the reverse of their declared order, and the read is still expected to work.
  static constexpr sc::AbsentVariant kForwardAttack[] = {{"PrismForwardingMode", "Attack"},
                                                         {"PrismForwardingMode", "Forward"}};
  // prism selects the enum to decode, as the two types need different instantiations of the
  // lambda.
  struct Case {
    Bytes bytes;
    std::span<const sc::AbsentVariant> added;
    bool prism;
    std::string outcome;
  };
  // Types comes with an empty list after its tag, so the input is complete in the current layout
  // and only the saved-layout check can refuse it. Forward alone, with Attack behind it, is
  // refused even for tag 0, while Attack alone still lets tag 2 through. The last input stops
  // inside the tag and fails before the tag is judged.
  const Case cases[] = {
      {{0, 0, 0, 0}, kTypes, false, "read"},
      {{1, 0, 0, 0}, kTypes, false, "read"},
      {Bytes{2, 0, 0, 0} + count(0), kTypes, false, "invalid OperatorRequirement tag 2 for the saved layout"},
      {{0, 0, 0, 0}, kAny, false, "invalid OperatorRequirement tag 0 for the saved layout"},
      {{2, 0, 0, 0}, kAttack, true, "read"},
      {{3, 0, 0, 0}, kAttack, true, "invalid PrismForwardingMode tag 3 for the saved layout"},
      {{0, 0, 0, 0}, kForward, true, "invalid PrismForwardingMode tag 0 for the saved layout"},
      // An enum that gained its last two variants reads the two before them.
      {{1, 0, 0, 0}, kForwardAttack, true, "read"},
      {{2, 0, 0, 0}, kForwardAttack, true, "invalid PrismForwardingMode tag 2 for the saved layout"},
      {{1, 0}, kAttack, true, "unexpected end of input"},
  };
  for (const Case& c : cases) {
    // Both calls return std::string, so the choice of type can be made at run time in one
    // expression. The enum values passed are never read.
    const std::string outcome =
        c.prism ? read(c.bytes, c.added, PrismForwardingMode{}) : read(c.bytes, c.added, OperatorRequirement{});
    EXPECT_EQ(outcome, c.outcome) << c.outcome;
  }
}

}  // namespace
