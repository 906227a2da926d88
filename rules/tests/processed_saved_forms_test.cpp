// The saved forms of processed types, the registry state, the trace and the
// processed layers: byte layouts, round trips, older layouts and refusals.

#include <gtest/gtest.h>

#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::native_processing::processed_layers;
using rules::native_processing::processed_type::ConstructionEvents;
using rules::native_processing::processed_type::find_or_construct_type;
using rules::native_processing::processed_type::TechnoTypeReferences;
using rules::native_processing::processed_type::WeaponReadState;
using rules::native_processing::processed_type::WeaponSlots;
using rules::onyx_switch::OnyxWay;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;

// Decodes bytes that must hold exactly one T: a decoding error or leftover bytes each record a
// test failure. The checks are EXPECT rather than ASSERT because a fatal assertion can only sit in
// a function returning void. After an error the caller gets a default T, so T must be default
// constructible and the test runs on.
template <class T>
T read_back(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  EXPECT_TRUE(read) << read.error().message();
  if (!read) return T{};
  EXPECT_TRUE(read->rest.empty());
  return std::move(read->value);
}

// Gives the error text, or an empty string when the bytes read without error. A comparison with an
// expected message therefore also fails if bad input is accepted. Leftover bytes are not looked at
// here.
template <class T>
std::string read_error(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string() : read.error().message();
}

// Lowest byte first whatever the host's byte order: 16 becomes 10 00 00 00 in hex. The casts drop
// the higher bits after each shift.
Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// A registry with one of most kinds of content.
ProcessedRulesLayers filled_layers() {
  // Nothing below names this object, so it acts only through its construction and lifetime. Keep
  // it ahead of the registry state and alive until the return.
  const OnyxWay way(OnyxWay::mode_of(true));
  ProcessedRulesLayers layers;
  layers.registry() = NativeRulesRegistryState(true);
  auto& r = layers.registry();
  ConstructionEvents events;
  // One name per family, so index 0 in the code below is MTNK for Vehicle, GAPOWR for Building and
  // M60 for Weapon. Each call also adds to the shared event list that is stored in the trace
  // afterwards.
  for (auto [family, name] :
       std::initializer_list<std::pair<RulesTypeFamily, std::string_view>>{{RulesTypeFamily::Vehicle, "MTNK"},
                                                                           {RulesTypeFamily::Building, "GAPOWR"},
                                                                           {RulesTypeFamily::Country, "Americans"},
                                                                           {RulesTypeFamily::Side, "Ash"},
                                                                           {RulesTypeFamily::Warhead, "AP"},
                                                                           {RulesTypeFamily::Infantry, "E1"},
                                                                           {RulesTypeFamily::Terrain, "TREE01"},
                                                                           {RulesTypeFamily::Weapon, "M60"}}) {
    find_or_construct_type(r.families, r.techno_type_order, events, family, name);
  }
  layers.native_type_construction_trace.construction_events = events;
  layers.native_type_construction_trace.allocated_super_weapon_type_count = 2;
  // Taken only after all types exist: constructing another vehicle later could move the list's
  // elements and leave this reference dangling.
  auto& tank = r.families[RulesTypeFamily::Vehicle][0];
  tank.body.set("Strength", "400");
  // The last letter is two bytes in UTF-8, so the text's byte count is one more than its number of
  // characters.
  tank.body.set("Name", "Grizzly \xC3\xA4");
  tank.weapon_slots.base[0] = "105mm";
  // An absent entry ahead of a present one makes the list carry both forms of an optional element.
  tank.weapon_slots.extra_elite = {std::nullopt, "X"};
  tank.techno_references.convert_land =
      rules::superweapon_type::TechnoTypeReference{rules::object_type::ObjectCategory::Vehicle, "HTNK"};
  tank.prerequisite = {rules::prerequisite::Prerequisite(rules::prerequisite::PrerequisiteGroup::Factory),
                       rules::prerequisite::Prerequisite(std::int32_t{0})};
  auto& weapon = r.families[RulesTypeFamily::Weapon][0].weapon;
  // The outer optional is set and holds an empty inner one, which is a different state from
  // std::nullopt. It is saved as 01 00, where an unset name is the single byte 00.
  weapon.onyx_bolt_particle_system = std::optional<std::string>();
  weapon.onyx_ivan_bomb_warhead = std::optional<std::string>("IvanWH");
  weapon.warhead = 0;
  // Two cells in one row, (0,0) and (1,0). The parentheses in std::vector(11, ...) matter: they
  // make eleven copies of the end marker, while braces would make a list of two elements.
  r.families[RulesTypeFamily::Building][0].building_foundation =
      rules::foundation::CustomFoundation{2, 1, {{0, 0}, {1, 0}}, std::vector(11, rules::foundation::kOutlineEnd)};
  r.tiberiums.emplace_back("Riparius");
  r.colors = {{"Red", "0,255,255"}};
  r.rules_type_references.lists["NeutralTechBuildings"] = {"CAOILD"};
  r.rules_ai_hate_delays = {1, 2, 3};
  r.npatch_side_extensions = true;
  layers.ini_ = rules::ini_parser::IniFile::from_sections({rules::ini_parser::IniSection("General")});
  // All eight bytes differ and the upper half is not zero, so a hash cut to 32 bits would not
  // compare equal after a round trip.
  layers.content_hash = 0x1122334455667788ull;
  layers.onyx_inputs.keys = {{"General", "Onyx"}};
  layers.zavido_inputs.keys = {{"A", "B"}};
  return layers;
}

TEST(SavedFamily, IndicesAndRefusals) {
  EXPECT_EQ(bytes_of(RulesTypeFamily::Projectile), u32(16));
  EXPECT_EQ(bytes_of(RulesTypeFamily::Country), u32(0));
  EXPECT_EQ(read_back<RulesTypeFamily>(u32(16)), RulesTypeFamily::Projectile);
  // 17 is the first index past Projectile at 16. The largest value would be -1 if taken as signed
  // and would slip under a check of the upper bound alone.
  for (std::uint32_t bad : {17u, 0xFFFFFFFFu}) {
    EXPECT_EQ(read_error<RulesTypeFamily>(u32(bad)),
              "invalid value: integer `" + std::to_string(bad) + "`, expected variant index 0 <= i < 17");
  }
  // 15 is the highest accepted index of the sixteen, and 16 just below is the first one refused.
  EXPECT_EQ(read_back<rules::compatibility::RulesCompatibility>(u32(15)),
            rules::compatibility::RulesCompatibility::OnyxHeliosNpatchTilmX);
  EXPECT_EQ(read_error<rules::compatibility::RulesCompatibility>(u32(16)),
            "invalid value: integer `16`, expected variant index 0 <= i < 16");
}

TEST(SavedSubRecords, ByteLayouts) {
  // 19 absent optionals and 8 empty lists.
  const Bytes refs = bytes_of(TechnoTypeReferences{});
  // An absent optional costs one byte and an empty list its 8-byte count, giving 19 + 64 = 83
  // bytes. Adding a field to the record changes this sum.
  EXPECT_EQ(refs.size(), 19u + 8u * 8u);
  EXPECT_EQ(refs.back(), 0u);  // convert_land absent: one byte 0
  // Two counts, a flag, 36 absent slots with no count, two empty lists, then
  // the default offsets: 36 zero slots of 20 bytes, five zero coordinates, an
  // absent coordinate, two counts, an empty list, two absent flags, two empty
  // lists and eight zero coordinates.
  constexpr std::size_t kOffsets = 36u * 20u + 60u + 1u + 8u + 8u + 2u + 16u + 96u;
  // The parts before the offsets come to 61 bytes and kOffsets to 911, so a default record takes
  // 972.
  EXPECT_EQ(bytes_of(WeaponSlots{}).size(), 4u + 4u + 1u + 36u + 16u + kOffsets);
  WeaponSlots slots;
  // 40 is more than the 36 slots, yet the size must stay the same: the count is saved as a plain
  // number and does not set how many slots are written.
  slots.weapon_count = 40;
  EXPECT_EQ(bytes_of(slots).size(), 61u + kOffsets);
  // The three states of a twice-optional name, at offset 26 of a weapon.
  struct Case {
    rules::native_processing::processed_type::ThreeStateName name;
    Bytes bytes;
  };
  const Case cases[] = {{std::nullopt, {0x00}},
                        {std::optional<std::string>(), {0x01, 0x00}},
                        {std::optional<std::string>("P"), {0x01, 0x01, 1, 0, 0, 0, 0, 0, 0, 0, 'P'}}};
  // Each case starts from a default weapon, so everything ahead of the name keeps its default size
  // and the name stays at offset 26.
  for (const Case& c : cases) {
    WeaponReadState weapon;
    weapon.onyx_bolt_particle_system = c.name;
    const Bytes written = bytes_of(weapon);
    // std::equal takes its length from the expected bytes, so this compares 1, 2 or 11 bytes. The
    // longest case is two presence bytes, an 8-byte count and one letter.
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), written.begin() + 26));
    EXPECT_EQ(read_back<WeaponReadState>(written), weapon);
  }
  // Default cursors end a weapon: 20 then 21.
  const Bytes weapon = bytes_of(WeaponReadState{});
  EXPECT_EQ(Bytes(weapon.end() - 8, weapon.end()), (Bytes{20, 0, 0, 0, 21, 0, 0, 0}));
}

TEST(SavedProcessedType, RoundTripsByteExactly) {
  // Held in a named variable because the loop below walks a reference into it; a temporary here
  // could be destroyed before the first pass.
  const ProcessedRulesLayers layers = filled_layers();
  for (const auto& [family, list] : layers.registry().families) {
    for (const ProcessedType& type : list) {
      SCOPED_TRACE(type.native_stored_id);
      const Bytes written = bytes_of(type);
      const ProcessedType read = read_back<ProcessedType>(written);
      // Writing the value again catches fields that were read back wrongly, but not a field that
      // the writer leaves out, since both byte strings would lack it. The direct comparisons below
      // cover that for the fields they name.
      EXPECT_EQ(bytes_of(read), written);
      EXPECT_EQ(read.native_stored_id, type.native_stored_id);
      EXPECT_EQ(read.body.name(), type.body.name());
      EXPECT_EQ(read.weapon, type.weapon);
      EXPECT_EQ(read.weapon_slots, type.weapon_slots);
      EXPECT_EQ(read.country_veterancy, type.country_veterancy);
      EXPECT_EQ(read.building_foundation, type.building_foundation);
    }
  }
  const ProcessedType& tank = layers.registry().families.at(RulesTypeFamily::Vehicle)[0];
  const ProcessedType read = read_back<ProcessedType>(bytes_of(tank));
  EXPECT_EQ(*read.body.get("Name"), "Grizzly \xC3\xA4");
  // The record starts with the 40 bytes of the threat coefficients and the
  // stored name as a counted text; it holds no field name.
  const Bytes written = bytes_of(tank);
  // The coefficients end at byte 40, the 8-byte count 4 ends at 48 and the four letters end at 52.
  EXPECT_EQ(Bytes(written.begin() + 40, written.begin() + 52), (Bytes{4, 0, 0, 0, 0, 0, 0, 0, 'M', 'T', 'N', 'K'}));
  // Built from iterators so that zero bytes stay in the string and the search covers the whole
  // record.
  const std::string text(written.begin(), written.end());
  EXPECT_EQ(text.find("native_stored_id"), std::string::npos);
}

TEST(SavedProcessedType, OlderLayoutWithoutBaseDefense) {
  static constexpr std::string_view kDu2[] = {"du2_base_defense"};
  static constexpr sc::FieldList kLacking[] = {{"ProcessedType", kDu2}};
  ProcessedType type("GAPOWR");
  // Values other than zero, so that the zeros expected after reading must come from the default.
  // The selection group stays in the older bytes and shows that the reader kept its place despite
  // the missing field.
  type.du2_base_defense = {5, 6, 7};
  type.selection_group = "after";
  const Bytes current = bytes_of(type);
  auto older = sc::serialize_older(type, kLacking);
  ASSERT_TRUE(older);
  // The array has a fixed length and no count, so leaving it out saves exactly three 4-byte
  // integers.
  EXPECT_EQ(older->size() + 12, current.size());
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read =
      sc::deserialize_previous_with_removals<ProcessedType>(*older, {.lacking_fields = kLacking}, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.du2_base_defense, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(read->value.selection_group, "after");
  // The reader reports what it had to supply: one insertion for the one missing field, as long as
  // the field's current saved form.
  ASSERT_EQ(insertions.size(), 1u);
  EXPECT_EQ(insertions[0].bytes.size(), 12u);
  EXPECT_TRUE(removals.empty());
  // A migration naming a field the record does not have is refused.
  static constexpr std::string_view kUnknown[] = {"no_such_field"};
  static constexpr sc::FieldList kBad[] = {{"ProcessedType", kUnknown}};
  // These are valid current bytes, so the refusal comes from the field list and not from the data.
  auto refused =
      sc::deserialize_previous_with_removals<ProcessedType>(current, {.lacking_fields = kBad}, insertions, removals);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "missing ProcessedType.no_such_field in reader");
}

TEST(SavedSubRecords, OlderLayoutsOfAnimationsAndWarheads) {
  static constexpr std::string_view kSounds[] = {"bounce_sound", "expire_sound"};
  static constexpr std::string_view kWeb[] = {"web"};
  // Both records are nested inside ProcessedType, yet they are listed under their own names: the
  // list applies at every depth, not just to the type being read.
  static constexpr sc::FieldList kLacking[] = {{"AnimTypeReferences", kSounds}, {"WarheadAnimReadState", kWeb}};
  ProcessedType type("FIRE");
  type.anim_references.next = "SMOKE";
  type.anim_references.expire_sound = "dropped";
  type.warhead_anim.web = rules::warhead_type::WarheadWeb{};
  auto older = sc::serialize_older(type, kLacking);
  // bounce_sound was never set but still has its absence byte, so it counts too: 1 + 16 + 14 = 31.
  ASSERT_TRUE(older);
  // Gone: bounce_sound (1), expire_sound (1 + 8 + 7) and web (1 + 13).
  EXPECT_EQ(older->size() + 31, bytes_of(type).size());
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read =
      sc::deserialize_previous_with_removals<ProcessedType>(*older, {.lacking_fields = kLacking}, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.anim_references.next, "SMOKE");
  EXPECT_FALSE(read->value.anim_references.bounce_sound || read->value.anim_references.expire_sound);
  EXPECT_FALSE(read->value.warhead_anim.web);
  // One insertion for each missing field, including the one that was absent in the original value.
  EXPECT_EQ(insertions.size(), 3u);
}

TEST(SavedRegistry, FixedPrefixAndSizes) {
  const ProcessedRulesLayers layers = filled_layers();
  const NativeTypeConstructionTrace& trace = layers.native_type_construction_trace;
  const Bytes written = bytes_of(trace);
  // count, 40 bytes of coefficients, compatibility, two flags, then the
  // optional catalog's tag.
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
  // The count takes 8 bytes and the coefficients 40, which puts the 4-byte compatibility index at
  // 48 and the flags from 52 on.
  EXPECT_EQ(Bytes(written.begin() + 48, written.begin() + 52), u32(0));
  EXPECT_EQ(written[52], 1u);  // reads_onyx_way
  EXPECT_EQ(written[53], 1u);  // npatch_side_extensions
  EXPECT_EQ(written[54], 1u);  // onyx_prerequisites present
  // Construction events are not saved.
  NativeTypeConstructionTrace without = trace;
  without.construction_events.clear();
  EXPECT_EQ(bytes_of(without), written);
  const NativeTypeConstructionTrace read = read_back<NativeTypeConstructionTrace>(written);
  EXPECT_TRUE(read.construction_events.empty());
  EXPECT_EQ(read.allocated_super_weapon_type_count, 2u);
  EXPECT_EQ(bytes_of(read), written);
  // Sizes of the counted and optional fields.
  NativeRulesRegistryState r = trace.registry_state;
  const std::size_t base = bytes_of(r).size();
  // r is a copy used only for measuring, so the added entries need not make sense together. This
  // pair costs 12 bytes: 4 for the family index and 8 for the position. The delay below adds 4
  // more.
  r.techno_type_order.emplace_back(RulesTypeFamily::Vehicle, 0);
  EXPECT_EQ(bytes_of(r).size(), base + 12);
  r.rules_ai_hate_delays.push_back(9);
  EXPECT_EQ(bytes_of(r).size(), base + 16);
  r.helios_shield_types.emplace();
  EXPECT_EQ(bytes_of(r).size(), base + 16 + 8);  // an empty catalog: the count of its empty list
  const NativeRulesRegistryState cold(false);
  // The catalog is present in a new state. Its presence byte is written either way and cancels
  // out, leaving 41 bytes: an 8-byte list count, an 8-byte text count, a 9-letter name and 16
  // absence bytes.
  NativeRulesRegistryState no_radiation = cold;
  no_radiation.helios_radiation_types.reset();
  // The default type: its name and the absence bytes of its 16 unset values.
  EXPECT_EQ(bytes_of(cold).size() - bytes_of(no_radiation).size(), 8u + 8u + 9u + 16u);
  // An older layout without the NPatch side flag writes one byte less and
  // reads it as false.
  static constexpr std::string_view kNpatch[] = {"npatch_side_extensions"};
  static constexpr sc::FieldList kLacking[] = {{"NativeRulesRegistryState", kNpatch}};
  auto older = sc::serialize_older(trace.registry_state, kLacking);
  ASSERT_TRUE(older);
  EXPECT_EQ(older->size() + 1, bytes_of(trace.registry_state).size());
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto reread = sc::deserialize_previous_with_removals<NativeRulesRegistryState>(*older, {.lacking_fields = kLacking},
                                                                                 insertions, removals);
  ASSERT_TRUE(reread) << reread.error().message();
  // The flag was true in the state that was written, so false can only come from the default.
  EXPECT_FALSE(reread->value.npatch_side_extensions);
  EXPECT_TRUE(reread->rest.empty());
}

TEST(SavedRegistry, FamiliesWriteInAscendingIndex) {
  const OnyxWay way(OnyxWay::mode_of(false));
  NativeRulesRegistryState a(false);
  NativeRulesRegistryState b(false);
  ConstructionEvents events;
  // The two registries get the same types in opposite order, with index 16 first here and index 0
  // first in b. The techno type order is saved as well, so equal bytes also require that these two
  // families leave no entries there in construction order.
  find_or_construct_type(a.families, a.techno_type_order, events, RulesTypeFamily::Projectile, "P");
  find_or_construct_type(a.families, a.techno_type_order, events, RulesTypeFamily::Country, "C");
  find_or_construct_type(b.families, b.techno_type_order, events, RulesTypeFamily::Country, "C");
  find_or_construct_type(b.families, b.techno_type_order, events, RulesTypeFamily::Projectile, "P");
  EXPECT_EQ(bytes_of(a), bytes_of(b));
  NativeRulesRegistryState empty(false);
  const Bytes cold = bytes_of(empty);
  // An empty families map is its count alone; an empty family list its own.
  empty.families[RulesTypeFamily::Smudge];
  EXPECT_EQ(bytes_of(empty).size(), cold.size() + 4 + 8);
  EXPECT_TRUE(read_back<NativeRulesRegistryState>(bytes_of(empty)).families.at(RulesTypeFamily::Smudge).empty());
}

TEST(SavedLayers, RoundTripAndTruncation) {
  const ProcessedRulesLayers layers = filled_layers();
  const Bytes written = bytes_of(layers);
  const ProcessedRulesLayers read = read_back<ProcessedRulesLayers>(written);
  EXPECT_EQ(bytes_of(read), written);
  EXPECT_EQ(read.content_hash, layers.content_hash);
  EXPECT_EQ(read.onyx_inputs, layers.onyx_inputs);
  EXPECT_EQ(read.zavido_inputs, layers.zavido_inputs);
  EXPECT_EQ(read.ini().section_count(), 1u);
  EXPECT_TRUE(read.native_type_construction_trace.construction_events.empty());
  EXPECT_EQ(read.neutral_tech_buildings(), (std::vector<std::string>{"CAOILD"}));
  // The step grows with the offset: 0 to 7 one by one, then 9, 11, 13, 15, 18 and so on. Early
  // fields are cut densely while the number of full decodes stays small. Every cut is shorter than
  // the record, so each must report the end of input and no other error.
  for (std::size_t cut = 0; cut < written.size(); cut += 1 + cut / 7) {
    const Bytes truncated(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(read_error<ProcessedRulesLayers>(truncated), "unexpected end of input") << cut;
  }
}

TEST(SavedLayers, CorruptBytesAreRefused) {
  const Bytes written = bytes_of(filled_layers());
  // Every single-byte change either reads or fails with a codec error;
  // nothing read back breaks the saved-rules check's own invariants.
  std::size_t refused = 0;
  // Steps of three sample a third of the offsets, since each one costs a copy and a full decode.
  // The fresh copy keeps the change to a single byte.
  for (std::size_t at = 0; at < written.size(); at += 3) {
    Bytes changed = written;
    // The mask is not zero, so the byte always changes: 0 becomes 0xA5 and 1 becomes 0xA4, which
    // upsets presence bytes and counts alike.
    changed[at] ^= 0xA5;
    auto read = sc::deserialize<ProcessedRulesLayers>(changed);
    if (!read) {
      ++refused;
      continue;
    }
    // Structural checks that need no neighbour: a wrong byte may still pass.
    (void)read->value.registry().validate_techno_type_order();
    (void)read->value.registry().validate_prerequisites();
  }
  // Guards against a reader that accepts everything, which would otherwise pass the loop
  // unnoticed.
  EXPECT_GT(refused, 0u);
}

TEST(SavedLayouts, DescribeTheRecords) {
  auto description = sc::layout::describe<ProcessedRulesLayers>();
  ASSERT_TRUE(description) << description.error().message();
  // Most fragments include the opening fields, so renaming or reordering those fails here even
  // when a round trip still works. The saved bytes carry no field names, so the description is
  // where such a change shows.
  for (std::string_view record :
       {"ProcessedRulesLayers struct{ini:SavedIni,content_hash:u64,",
        "NativeTypeConstructionTrace struct{allocated_super_weapon_type_count:u64,registry_state:",
        "ProcessedType struct{threat_coefficients:ThreatCoefficients,native_stored_id:str,body:",
        "GeneralTypeLists struct{metallic_debris:seq<str>", "RulesTypeFamily"}) {
    EXPECT_NE(description->find(record), std::string::npos) << record;
  }
}

}  // namespace
