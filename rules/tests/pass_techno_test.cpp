/*
 * Runs the techno pass over small INI texts and checks the type records it fills, the order in
 * which it constructs referenced types and what it hands to its neighbour readers. A Fixture holds
 * the processor, art file, sound registry and a FakeReaders host. A test registers types with
 * add(), calls run() and then looks at type(), names() or the recorded calls. The registry
 * outlives a run, so a second run on one fixture acts as a later rules layer over the first. Tests
 * that create an OnyxWay set the mode before the run; the others run without Onyx.
 */
#include "rules/native_processing/pass_techno.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "log_capture.h"
#include "rules/native_processing/pass_techno/name_lists.h"

namespace {

namespace pt = rules::native_processing::pass_techno;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::pass_processor::TechnoKey;
using rules::native_processing::pass_processor::TypeKey;
using rules::native_processing::processed_type::NativeTypeConstructionKind;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::onyx_switch::OnyxWay;
using rules::prerequisite::Prerequisite;
using rules::prerequisite::PrerequisiteGroup;
using F = RulesTypeFamily;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Neighbour readers that read nothing; the few the tests look at record
// what they were given, or do the one thing a test needs of them.
class FakeReaders final : public pt::TechnoReaderHost {
 public:
  // Only the two hooks onyx_techno_rules and parachute_anim write here, so the contents tell which
  // of the two ways a run took.
  std::vector<std::string> calls;
  // Requests are kept in call order, which lets a test match entry 0 to the first type whose voxel
  // was loaded.
  std::vector<rules::voxel_model_plan::GenericVoxelRequest> voxel_requests;
  std::vector<pt::SurvivorList> survivors;
  std::vector<pt::OperatorSetting> operators;
  // What prism_forwarding answers, whatever the section says; a test sets it to make the pass
  // treat the building as a prism tower.
  bool prism_tower = false;
  // Normal slot first, elite second; -1 means that no support slot has been assigned. The values
  // stay from one run to the next until a test resets them.
  std::array<std::int32_t, 2> prism_support{-1, -1};

  void gattling_stages(rules::gattling_type::GattlingStages&, const IniSection&, bool) override {}
  // Resolves "AirstrikeTeamType" through the pass's team resolver.
  void airstrike(rules::airstrike::AirstrikeSettings& settings, const IniSection& section,
                 const pt::TeamResolver& team) override {
    // The resolver runs only when the key is present, so a layer without it keeps the earlier
    // team. Going through the pass's resolver is also what constructs the team type, which the
    // allocation order test relies on.
    if (auto name = section.read_name("AirstrikeTeamType", 128)) settings.normal_type = team(*name);
  }
  void threat_coefficients(rules::threat_coefficients::ThreatCoefficients&, const IniSection&,
                           const rules::threat_coefficients::ThreatCoefficients&) override {}
  void recoil(rules::recoil::RecoilConfig&, const IniSection&) override {}
  void gunner_turrets(rules::gunner_turrets::GunnerTurrets&, std::string_view, const IniSection&,
                      rules::object_type::ObjectCategory, std::int32_t) override {}
  void prepare_numbered_read(rules::gunner_turrets::GunnerTurrets&, std::int32_t) override {}
  void onyx_insignia(rules::insignia_type::OnyxInsignia&, const IniSection&) override {}
  void infantry_infiltration(rules::object_type::InfantryInfiltration&, const IniSection&) override {}
  void building_light(rules::building_light::BuildingLightRules&, const IniSection&) override {}
  void building_upgrade(rules::building_upgrade::BuildingUpgradeRules&, const IniSection&, const IniSection&) override {
  }
  void custom_foundation(rules::foundation::Foundation&, const IniSection&) override {}
  // Gives the position in the known list, so "2x2" is 3, while "3x3" is 6. An unknown name gives
  // 0, the same as "1x1", so a test needs a name with a non-zero answer to prove that it was read.
  std::uint8_t foundation_def(std::string_view name) override {
    static constexpr std::array<std::string_view, 4> kKnown = {"1x1", "2x1", "1x2", "2x2"};
    for (std::size_t i = 0; i < kKnown.size(); ++i) {
      if (name == kKnown[i]) return static_cast<std::uint8_t>(i);
    }
    return name == "3x3" ? 6 : 0;
  }
  // "Image" from the rules section, "Voxel" from the image's art section.
  void read_image(rules::object_image::ObjectImageState& image, const IniSection& section, const IniFile& art,
                  rules::object_image::ImageTheater) override {
    // The image name has to be updated before the voxel flag is read, because it picks the art
    // section. A missing key leaves either value as it was, so both carry over between layers.
    if (auto name = section.read_name("Image", 128)) image.image = std::string(*name);
    image.voxel = art.section_or_empty(image.image).read_bool("Voxel", image.voxel);
  }
  void helios_art_image_swap(rules::object_image::ObjectImageState&, const IniFile&) override {}
  void load_plain_shp(rules::object_image::ObjectImageState&) override {}
  void weapon_offsets(rules::weapon_offsets::WeaponOffsets&, const IniSection&, std::int32_t, std::int32_t) override {}
  void unit_multi_turret_offsets(rules::weapon_offsets::WeaponOffsets&, const IniSection&) override {}
  // Coordinates by (elite, slot); alternates by entry.
  std::map<std::pair<bool, std::size_t>, pt::FireCoordinate> fire;
  // Indexed without a bounds check, so the entry must be below 5. Entries a test leaves alone hold
  // a default coordinate.
  std::array<pt::FireCoordinate, 5> alternates{};
  pt::FireCoordinate fire_coordinate(const rules::weapon_offsets::WeaponOffsets&, bool elite,
                                     std::size_t slot) override {
    // Indexing the map inserts a default coordinate for a pair that was never set, so asking for
    // an unknown slot is harmless but does grow the map.
    return fire[{elite, slot}];
  }
  void set_fire_coordinate(rules::weapon_offsets::WeaponOffsets&, bool elite, std::size_t slot,
                           const pt::FireCoordinate& coordinate) override {
    fire[{elite, slot}] = coordinate;
  }
  pt::FireCoordinate alternate_coordinate(const rules::weapon_offsets::WeaponOffsets&, std::size_t entry) override {
    return alternates[entry];
  }
  void load_generic(rules::voxel_model_plan::VoxelModelPlan&, rules::object_image::ModelSlots&,
                    const rules::voxel_model_plan::GenericVoxelRequest& request) override {
    voxel_requests.push_back(request);
  }
  std::optional<pt::BuildingVoxelNames> building_voxel_read_names(const IniSection&) override { return std::nullopt; }
  void load_building(rules::voxel_model_plan::VoxelModelPlan&, rules::object_image::ModelSlots&,
                     const pt::BuildingVoxelNames&) override {}
  void unit_shp(rules::shp_vehicle_sequence::UnitShpReadState&, const IniSection&, bool) override {}
  void infantry_sequences(rules::infantry_sequence::InfantrySequenceBank&, const IniFile&, std::string_view,
                          const rules::sound_ini::SoundRegistry&) override {}
  const IniSection* sim_art_section(const IniFile& art, std::string_view image) override { return art.section(image); }

  void crew(rules::onyx_crew::CrewTypeRules&, const IniSection&, const pt::SurvivorList& list) override {
    // One entry per call, so the list size also shows how many types reached the crew reader.
    survivors.push_back(list);
  }
  void onyx_prerequisites(rules::onyx_techno_type::OnyxPrerequisiteRules&, const IniSection&,
                          std::vector<Prerequisite>&, const pt::PrerequisiteTokenParser&) override {}
  void onyx_techno_rules(rules::onyx_techno_type::OnyxTechnoTypeRules&, const IniSection&, std::string_view, bool,
                         const pt::ExistingResolvers&) override {
    calls.push_back("onyx_techno_rules");
  }
  void parachute_anim(rules::onyx_techno_type::OnyxTechnoTypeRules&, const pt::ExistingResolvers&) override {
    calls.push_back("parachute_anim");
  }
  void techno_cursors(rules::onyx_mouse_cursor::TechnoCursors&, const IniSection&,
                      const rules::onyx_mouse_cursor::MouseCursors&) override {}
  void building_cursors(rules::onyx_mouse_cursor::TechnoCursors&, const IniSection&,
                        const rules::onyx_mouse_cursor::MouseCursors&) override {}
  void driver(rules::onyx_driver::DriverTypeRules&, const IniSection&, const pt::OperatorSetting& setting) override {
    // Recorded even when the section has no Operator key; the setting's kind then says Unset.
    operators.push_back(setting);
  }
  void bounty(rules::onyx_bounty::BountyTypeRules&, const IniSection&) override {}
  void promotion_abilities(rules::onyx_abilities::PromotionAbilities&, const IniSection&) override {}
  void emp(rules::onyx_emp::EmpTypeRules&, const IniSection&, const TypeKey&) override {}
  void attach_effect(rules::onyx_warhead::AttachEffectRules&, const IniSection&, const TypeKey&) override {}
  void cloak_power(rules::onyx_cloak_power::CloakPowerTypeRules&, const IniSection&,
                   const std::optional<std::vector<std::string>>&) override {}
  void spotlight(rules::onyx_spotlight::SpotlightTypeRules&, const IniSection&) override {}
  void veterancy(rules::onyx_veterancy::VeterancyTypeRules&, const IniSection&, const TechnoKey&,
                 const TechnoKey&) override {}
  void production(rules::onyx_production::ProductionTypeRules&, const IniSection&,
                  const std::optional<std::vector<std::string>>&, const TechnoKey&) override {}
  void building_production(rules::onyx_production::ProductionTypeRules&, const IniSection&) override {}
  void infiltration(rules::onyx_infiltration::InfiltrationTypeRules&, const IniSection&, const TypeKey&) override {}
  std::vector<pt::BuildingExtInputs> building_inputs;
  void building_ext(rules::onyx_building_type::BuildingTypeExtRules&, const IniSection&, const IniSection&,
                    const pt::BuildingExtInputs& inputs) override {
    // Entries follow the order in which the pass reads the buildings, not the order of the keys.
    building_inputs.push_back(inputs);
  }
  void academy(rules::onyx_veterancy::AcademyTypeRules&, const IniSection&,
               const std::optional<std::vector<pt::TechnoReference>>&,
               const std::optional<std::vector<pt::TechnoReference>>&) override {}
  std::optional<std::int32_t> tunnel_index(RulesPassProcessor&, std::string_view name) override {
    // The name's length stands in for a tunnel index: "ABCD" gives 4. That shows the name reached
    // the reader without any tunnel table being set up.
    return static_cast<std::int32_t>(name.size());
  }
  bool prism_forwarding(rules::onyx_building_type::BuildingTypeExtRules&, const IniSection&, std::string_view,
                        const std::optional<std::string>&, const std::optional<std::vector<std::string>>&) override {
    return prism_tower;
  }
  std::int32_t prism_support_index(const rules::onyx_building_type::BuildingTypeExtRules&, bool elite) override {
    return prism_support[elite ? 1 : 0];
  }
  void set_prism_support_index(rules::onyx_building_type::BuildingTypeExtRules&, bool elite,
                               std::int32_t slot) override {
    // Stores the slot the pass picked, where both prism_support_index and the test can see it.
    prism_support[elite ? 1 : 0] = slot;
  }
};

// Everything one run needs. A test makes its own Fixture, so indices start from an empty registry
// and nothing is shared between tests through it.
struct Fixture {
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
  IniFile art;
  rules::sound_ini::SoundRegistry sounds;
  FakeReaders readers;

  // The order of the names decides their index within the family: after adding POWER and GATE,
  // GATE is building 1. Adding goes through the processor's own construction call, so a test that
  // counts construction events takes its starting count afterwards.
  void add(F family, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) p.find_or_construct_within_bound(family, name);
  }
  // One call reads one rules layer for one family. The art file must be assigned beforehand if the
  // test depends on it.
  void run(F family, const IniFile& pass) { pt::process_techno_family_with(p, family, pass, art, sounds, readers); }
  // Returns the registry's live record, not a copy, so a reference taken before a run shows what
  // that run stored. The lookup result is dereferenced unchecked: the name must already exist in
  // that family.
  ProcessedType& type(F family, std::string_view name) {
    return rules::native_processing::processed_type::read_member(p.registry.families, family,
                                                                 *p.find_existing(family, name));
  }
  // Stored ids in registry order. A family without a list gives an empty vector, so callers need
  // no null check.
  std::vector<std::string> names(F family) const {
    std::vector<std::string> out;
    if (const auto* list = rules::native_processing::processed_type::family_list(p.registry.families, family)) {
      for (const auto& t : *list) out.push_back(t.native_stored_id);
    }
    return out;
  }
  // Names of the types constructed from event number first onwards. Take the count just before the
  // run under test, or the fixture's own additions show up in the result.
  std::vector<std::string> constructed_since(std::size_t first) const {
    std::vector<std::string> out;
    for (std::size_t i = first; i < p.construction_events.size(); ++i) out.push_back(p.construction_events[i].name);
    return out;
  }
};

// --- Type loop and allocation order -----------------------------------------

TEST(TechnoPass, KeysConstructTheirTypesInTheRetailOrder) {
  Fixture f;
  f.add(F::Vehicle, {"V"});
  // Taken after V is added, so that V itself is not among the names compared below.
  const std::size_t before = f.p.construction_events.size();
  // The keys stand in exactly the reverse of the expected construction order. A pass that simply
  // followed the file would therefore fail on the first name.
  f.run(F::Vehicle, ini("[V]\nSpawns=SP\nEnslaves=EN\nDeployingAnim=DA2\nUnloadingClass=UC\n"
                        "AirstrikeTeamType=AT\nDestroyParticleSystems=DQ\nDamageParticleSystems=DP\n"
                        "RefinerySmokeParticleSystem=RS\nNaturalParticleSystem=NP\nDestroyAnim=DS\n"
                        "Explosion=EX,ex,none\nPowersUnit=PU\nUndeploysInto=UV\nDeploysInto=DB\nDock=DK\n"
                        "Primary=PW\nDebrisAnims=DA\nDebrisTypes=VX\nDeathWeapon=DW\n"
                        "[UV]\nTechLevel=4\n[DB]\nTechLevel=5\n"));
  // EX appears once although the list names it twice: "ex" finds the same type regardless of case,
  // and "none" constructs nothing.
  EXPECT_EQ(f.constructed_since(before),
            (std::vector<std::string>{"DW", "VX", "DA", "PW", "DK", "DB", "UV", "PU", "EX", "DS", "NP", "RS", "DP",
                                      "DQ", "AT", "UC", "DA2", "EN", "SP"}));
  const ProcessedType& v = f.type(F::Vehicle, "V");
  EXPECT_EQ(v.techno_references.dock, std::vector<std::string>{"DK"});
  EXPECT_EQ(v.techno_references.explosion.size(), 2u);  // one type, named twice
  EXPECT_EQ(v.techno_references.undeploys_into, "UV");
  EXPECT_EQ(v.airstrike.normal_type, "AT");
  EXPECT_EQ(v.weapon_slots.base[0], "PW");
  // A vehicle constructed by the loop's own family is read in the same call;
  // a building waits for the next building pass.
  EXPECT_EQ(f.type(F::Vehicle, "UV").tech_level, 4);
  // 255 is the level DB has before its section is read. [DB] does say 5, but DB was constructed
  // during a vehicle run, which does not read building sections.
  EXPECT_EQ(f.type(F::Building, "DB").tech_level, 255);
}

TEST(TechnoPass, TypesWithoutASectionAreSkippedAndLaterLayersKeepValues) {
  Fixture f;
  f.add(F::Building, {"A", "B"});
  // B has no section in this layer and must come through it untouched; its level arrives with the
  // next one.
  f.run(F::Building, ini("[A]\nTechLevel=2\nDeathWeapon=W\n"));
  f.run(F::Building, ini("[A]\nDeathWeapon=none\n[B]\nTechLevel=7\n"));
  EXPECT_EQ(f.type(F::Building, "A").tech_level, 2);
  // An explicit "none" clears the reference, whereas the TechLevel key missing from the same layer
  // keeps its 2.
  EXPECT_FALSE(f.type(F::Building, "A").techno_references.death_weapon);
  EXPECT_EQ(f.type(F::Building, "B").tech_level, 7);
  // The stored section body is merged across layers as well: the second [A] has no TechLevel, yet
  // the body still answers with the first one's text.
  EXPECT_EQ(f.type(F::Building, "A").body.get("TechLevel"), "2");
}

TEST(TechnoPass, PaletteIsStoredLowerCased) {
  Fixture f;
  f.art = ini("[ART]\nPalette=MyPAL\n");
  f.add(F::Vehicle, {"V"});
  // The palette comes from the art section that Image names, so V, which has no art section of its
  // own, picks it up from [ART].
  f.run(F::Vehicle, ini("[V]\nImage=ART\n"));
  EXPECT_EQ(f.type(F::Vehicle, "V").techno_references.palette_binding, "mypal");
}

TEST(TechnoPass, DockNamesConstructOnlyWithoutOnyx) {
  for (bool onyx : {false, true}) {
    // The mode has to be set before the fixture runs, and the object is kept in a local so that it
    // covers the whole iteration.
    const OnyxWay way(OnyxWay::mode_of(onyx));
    Fixture f;
    f.add(F::Vehicle, {"V"});
    f.run(F::Vehicle, ini("[V]\nDock=PAD1,PAD2\n"));
    // PAD1 and PAD2 do not exist beforehand. Without Onyx the key constructs both and stores two
    // names; with Onyx unknown names are dropped and the dock list stays empty.
    EXPECT_EQ(f.names(F::Building).size(), onyx ? 0u : 2u) << onyx;
    EXPECT_EQ(f.type(F::Vehicle, "V").techno_references.dock.size(), onyx ? 0u : 2u) << onyx;
  }
}

TEST(TechnoPass, CyborgSparksResetWithoutOnyxWhenALaterLayerLacksTheSection) {
  for (bool onyx : {false, true}) {
    const OnyxWay way(OnyxWay::mode_of(onyx));
    Fixture f;
    f.add(F::Infantry, {"I"});
    f.run(F::Infantry, ini("[I]\nCyborg=yes\n"));
    EXPECT_TRUE(f.type(F::Infantry, "I").infantry_damage_sparks);
    // This layer has no [I] at all. Without Onyx the flag still falls back to false, so the reset
    // reaches types whose section is missing; with Onyx the earlier yes survives. The expected
    // value is therefore the mode itself.
    f.run(F::Infantry, ini("[Other]\nx=1\n"));
    EXPECT_EQ(f.type(F::Infantry, "I").infantry_damage_sparks, onyx) << onyx;
  }
}

TEST(TechnoPass, VoxelRequestMarksOnlyTheExactApcName) {
  Fixture f;
  f.art = ini("[APC]\nVoxel=yes\n[apc]\nVoxel=yes\n");
  f.add(F::Vehicle, {"APC", "apc2"});
  // The request carries the image name, not the type's: apc2 asks for "apc". The apc mark compares
  // case exactly, so "apc" does not get it, while the turret and gattling flags come from the
  // rules section.
  f.run(F::Vehicle, ini("[APC]\nTurret=yes\n[apc2]\nImage=apc\nIsGattling=yes\n"));
  ASSERT_EQ(f.readers.voxel_requests.size(), 2u);
  EXPECT_EQ(f.readers.voxel_requests[0].name, "APC");
  EXPECT_TRUE(f.readers.voxel_requests[0].apc);
  EXPECT_TRUE(f.readers.voxel_requests[0].turret);
  EXPECT_TRUE(f.readers.voxel_requests[0].vehicle);
  EXPECT_EQ(f.readers.voxel_requests[1].name, "apc");
  EXPECT_FALSE(f.readers.voxel_requests[1].apc);
  EXPECT_TRUE(f.readers.voxel_requests[1].gattling);
}

// --- Prerequisites and name lists -------------------------------------------

TEST(TechnoPass, PrerequisiteTokens) {
  Fixture f;
  f.add(F::Building, {"POWER", "GATE"});
  f.add(F::Vehicle, {"V"});
  const auto& v = f.type(F::Vehicle, "V");
  f.run(F::Vehicle, ini("[V]\nPrerequisite=power,GATE,NOTHING\n"));
  // Without the generic catalog the group word wins, so "power" becomes the Power group although a
  // building POWER exists. GATE is building 1, and NOTHING is dropped without spoiling the other
  // two.
  EXPECT_EQ(v.prerequisite, (std::vector<Prerequisite>{PrerequisiteGroup::Power, std::int32_t{1}}));
  // Empty and absent keep the list; a value naming nothing empties it.
  f.run(F::Vehicle, ini("[V]\nPrerequisite=\n"));
  EXPECT_EQ(f.type(F::Vehicle, "V").prerequisite.size(), 2u);
  // The override fills a list of its own; the two entries read earlier stay in the plain list.
  f.run(F::Vehicle, ini("[V]\nPrerequisiteOverride=GATE\n"));
  EXPECT_EQ(f.type(F::Vehicle, "V").prerequisite.size(), 2u);
  EXPECT_EQ(f.type(F::Vehicle, "V").prerequisite_override, std::vector<Prerequisite>{std::int32_t{1}});
  // The second token is " GATE" with its leading space, which matches no building. With NOTHING
  // unknown too, the key is present but yields no entry, and that empties the list.
  f.run(F::Vehicle, ini("[V]\nPrerequisite=NOTHING, GATE\n"));  // tokens are not trimmed
  EXPECT_TRUE(f.type(F::Vehicle, "V").prerequisite.empty());
  // With generic prerequisites a building of the group's name wins.
  f.p.registry.onyx_prerequisites = rules::onyx_prerequisites::builtin_generic_prerequisites();
  // POWER was added first and so has index 0. The same word gave the Power group before the
  // catalog was set.
  EXPECT_EQ(pt::parse_prerequisite_token(f.p, "Power"), Prerequisite(std::int32_t{0}));
  // Then a group of the catalog; a word no group has gives nothing.
  EXPECT_EQ(pt::parse_prerequisite_token(f.p, "tech"), Prerequisite(PrerequisiteGroup::Tech));
  // The added group is expected at index 6, behind the six built-in ones. The variant alternative
  // is chosen by index so that the number counts as a catalog group and not as a building.
  f.p.registry.onyx_prerequisites->groups.push_back({"Extra", {}, {}});
  EXPECT_EQ(pt::parse_prerequisite_token(f.p, "EXTRA"),
            Prerequisite(std::in_place_index<rules::prerequisite::kGenericPrerequisite>, 6u));
  EXPECT_FALSE(pt::parse_prerequisite_token(f.p, "NOTHING"));
}

TEST(TechnoPass, NameListRules) {
  Fixture f;
  f.add(F::Country, {"Alpha", "Beta"});
  f.add(F::Infantry, {"I"});
  f.add(F::Aircraft, {"P"});
  EXPECT_EQ(pt::country_index(f.p, "beta")->value, 1);
  for (std::string_view none : {"none", "<None>", "Gamma"}) EXPECT_FALSE(pt::country_index(f.p, none)) << none;
  // The indices pass through unchecked: this fixture has no buildings at all, yet 7 is kept.
  EXPECT_EQ(pt::built_at_indices({0, 7}), (std::vector<std::int32_t>{0, 7}));
  // The references carry the stored spelling, so "p" comes back as "P". Unknown names are dropped
  // and the order of the rest is kept.
  const auto references = pt::existing_techno_list(f.p, {"p", "nothing", "I"});
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(references[0].key, "P");
  EXPECT_EQ(references[0].category, rules::object_type::ObjectCategory::Aircraft);
  using rules::object_type::ObjectCategory;
  using Ref = rules::superweapon_type::TechnoTypeReference;
  // Aircraft and building entries are filtered out; vehicles and infantry stay in their given
  // order.
  EXPECT_EQ(pt::paradrop_plane_references({{ObjectCategory::Aircraft, "P"},
                                           {ObjectCategory::Vehicle, "V"},
                                           {ObjectCategory::Building, "B"},
                                           {ObjectCategory::Infantry, "I"}}),
            (std::vector<Ref>{{ObjectCategory::Vehicle, "V"}, {ObjectCategory::Infantry, "I"}}));
  // No registry is consulted here, so even an unregistered name becomes a reference, with Infantry
  // as its category.
  EXPECT_EQ(pt::name_references({"X"}), (std::vector<Ref>{{ObjectCategory::Infantry, "X"}}));
}

// --- Weapon slots -------------------------------------------------------------

TEST(TechnoPass, WeaponSlotReads) {
  Fixture f;
  f.add(F::Vehicle, {"V"});
  // Looks the vehicle up again on each use, so the checks after a run do not depend on a reference
  // taken before it.
  auto slots = [&]() -> auto& { return f.type(F::Vehicle, "V").weapon_slots; };

  // No turrets: the numbered keys are not read.
  f.run(F::Vehicle, ini("[V]\nWeapon1=N1\nPrimary=P\nEliteSecondary=ES\n"));
  EXPECT_EQ(slots().base[0], "P");
  EXPECT_EQ(slots().elite[1], "ES");
  EXPECT_FALSE(f.p.find_existing(F::Weapon, "N1"));

  // Cleared: the retail keys are skipped and the first two slots emptied.
  f.run(F::Vehicle, ini("[V]\nClearAllWeapons=yes\nSecondary=S\n"));
  EXPECT_FALSE(slots().base[0]);
  EXPECT_FALSE(slots().elite[1]);
  EXPECT_FALSE(f.p.find_existing(F::Weapon, "S"));

  // Turreted: numbered keys, normal before elite, the twentieth dropped
  // without Onyx but still constructed.
  const std::size_t before = f.p.construction_events.size();
  // Numbered keys count from 1 and slots from 0: Weapon3 goes to slot 2. EliteWeapon3 stands first
  // in the text, so finding N3 before E3 shows that the pass sets the order. Weapon20 would be
  // slot 19, past the 18 fixed slots.
  f.run(F::Vehicle, ini("[V]\nClearAllWeapons=no\nTurretCount=1\nWeaponCount=20\nEliteWeapon3=E3\nWeapon3=N3\n"
                        "Weapon20=N20\nWeapon1=none\n"));
  EXPECT_EQ(f.constructed_since(before), (std::vector<std::string>{"N3", "E3", "N20"}));
  EXPECT_EQ(slots().base[2], "N3");
  EXPECT_EQ(slots().elite[2], "E3");
  EXPECT_TRUE(slots().extra_base.empty());

  // The count is capped at 1024, and that many keys are read.
  f.run(F::Vehicle, ini("[V]\nWeaponCount=5000\nWeapon1024=LAST\nWeapon1025=PAST\n"));
  EXPECT_EQ(slots().weapon_count, 1024);
  EXPECT_TRUE(f.p.find_existing(F::Weapon, "LAST"));
  EXPECT_FALSE(f.p.find_existing(F::Weapon, "PAST"));
}

TEST(TechnoPass, OnyxExtraWeaponSlotsFollowTheCount) {
  const OnyxWay way(OnyxWay::mode_of(true));
  Fixture f;
  f.add(F::Vehicle, {"V"});
  // The first 18 slots are the fixed ones, so a count of 25 leaves 25 - 18 = 7 extra. Weapon19 is
  // extra slot 0 and EliteWeapon25 is extra slot 6.
  f.run(F::Vehicle, ini("[V]\nTurretCount=2\nWeaponCount=25\nWeapon19=A\nEliteWeapon25=B\n"));
  auto& slots = f.type(F::Vehicle, "V").weapon_slots;
  ASSERT_EQ(slots.extra_base.size(), 7u);
  EXPECT_EQ(slots.extra_base[0], "A");
  EXPECT_EQ(slots.extra_elite[6], "B");
  // Lowering the count to 19 shrinks both extra lists to one entry. A stays in it although this
  // layer does not name Weapon19.
  f.run(F::Vehicle, ini("[V]\nWeaponCount=19\n"));
  auto& lowered = f.type(F::Vehicle, "V").weapon_slots;
  ASSERT_EQ(lowered.extra_base.size(), 1u);
  EXPECT_EQ(lowered.extra_base[0], "A");
  EXPECT_EQ(lowered.extra_elite.size(), 1u);
}

TEST(TechnoPass, PrismSupportWeaponsTakeFreeSlots) {
  const OnyxWay way(OnyxWay::mode_of(true));
  Fixture f;
  f.add(F::Building, {"TOWER"});
  f.add(F::Warhead, {"C4"});
  f.add(F::Weapon, {"BEAM"});
  // The support weapon is given the warhead this reference names. C4 is the only warhead
  // registered, hence the index 0 checked below.
  f.p.registry.rules_type_references.pointers["C4Warhead"] = "C4";
  f.readers.prism_tower = true;
  f.readers.fire[{false, 0}] = {1, 2, 3};
  f.readers.fire[{true, 0}] = {4, 5, 6};
  // This is the alternate that ends up at elite slot 2. The other entries keep the default
  // coordinate, which the pass treats as none given.
  f.readers.alternates[1] = {7, 8, 9};
  f.run(F::Building, ini("[TOWER]\nPrimary=MAIN\nPrismForwarding.SupportWeapon=BEAM\n"
                         "PrismForwarding.EliteSupportWeapon=EBEAM\n"));
  const ProcessedType& tower = f.type(F::Building, "TOWER");
  // MAIN holds slot 0 and slot 1 is empty, yet both weapons land in slot 2: the search for a free
  // slot leaves the primary and secondary places alone.
  EXPECT_EQ(f.readers.prism_support, (std::array<std::int32_t, 2>{2, 2}));
  EXPECT_EQ(tower.weapon_slots.base[2], "BEAM");
  EXPECT_EQ(tower.weapon_slots.elite[2], "EBEAM");
  // The normal slot has no alternate coordinate and takes slot 0's.
  EXPECT_EQ(f.readers.fire[std::pair(false, std::size_t{2})], (pt::FireCoordinate{1, 2, 3}));
  EXPECT_EQ(f.readers.fire[std::pair(true, std::size_t{2})], (pt::FireCoordinate{7, 8, 9}));
  const ProcessedType& beam = f.type(F::Weapon, "BEAM");
  EXPECT_EQ(beam.weapon.warhead, 0u);
  // The pass writes this key into the weapon's own body; neither the rules text nor the setup
  // contains it.
  EXPECT_EQ(beam.body.get("NeverUse"), "yes");

  // With every slot taken the key is logged and skipped.
  f.readers.prism_support = {-1, -1};
  // Fills normal slots 2 to 17, the whole range searched. Slot 1 remains empty, and the message is
  // still expected.
  for (std::size_t i = 2; i < 18; ++i) f.type(F::Building, "TOWER").weapon_slots.base[i] = "X";
  // Drops whatever was logged so far, so that the comparison sees the second run's messages alone.
  // The elite key is "none" there, which leaves a single message.
  rules_test::capture_logs().take();
  f.run(F::Building, ini("[TOWER]\nPrismForwarding.SupportWeapon=BEAM\nPrismForwarding.EliteSupportWeapon=none\n"));
  EXPECT_EQ(rules_test::capture_logs().take_messages(),
            std::vector<std::string>{"BuildingType [TOWER] is a Prism Tower however there are no free weapon slots "
                                     "to assign the support weapon to"});
  EXPECT_EQ(f.readers.prism_support[0], -1);
}

// --- Onyx block ---------------------------------------------------------------

TEST(TechnoPass, OnyxBlockReadsAgainstExistingTypes) {
  const OnyxWay way(OnyxWay::mode_of(true));
  Fixture f;
  f.add(F::Side, {"S0", "S1"});
  f.add(F::Country, {"C0"});
  f.add(F::Infantry, {"PILOT"});
  f.add(F::Vehicle, {"V", "BOAT"});
  // There are two sides, so only Survivor.Side0 and Side1 are read and the Side2 key is ignored.
  // "none" still takes its place in the list, which keeps entries lined up with side numbers.
  f.run(F::Vehicle, ini("[V]\nSurvivor.Side0=PILOT\nSurvivor.Side1=none\nSurvivor.Side2=PILOT\n"
                        "Operator=_any_\nGroupAs=Team\nConvert.Water=BOAT\nFactoryOwners=C0,none,Nowhere\n"
                        "Chronoshift.Allow=no\nDesignatorRange=5\n"));
  ProcessedType& v = f.type(F::Vehicle, "V");
  ASSERT_EQ(f.readers.survivors.size(), 1u);
  EXPECT_EQ(f.readers.survivors[0], (pt::SurvivorList{TypeKey::of("PILOT"), TypeKey::none()}));
  EXPECT_EQ(f.readers.operators[0].kind, pt::OperatorSetting::Kind::Any);
  EXPECT_EQ(v.selection_group, "Team");
  EXPECT_EQ(v.techno_references.convert_water->id, "BOAT");
  // C0 is country 0; "none" and the unknown Nowhere add nothing to the list.
  EXPECT_EQ(v.factory_owners->allowed, std::vector<rules::ruleset::CountryIdx>{{0}});
  EXPECT_FALSE(v.super_weapon_techno.chronoshift.allow);
  EXPECT_EQ(v.super_weapon_techno.designator_range, 5);
  EXPECT_EQ(f.readers.calls, std::vector<std::string>{"onyx_techno_rules"});

  // Unknown names keep what is there; none and empty as the keys say.
  f.run(F::Vehicle, ini("[V]\nOperator=NOBODY\nGroupAs=\nConvert.Water=NOTHING\n"));
  EXPECT_EQ(f.readers.operators[1].kind, pt::OperatorSetting::Kind::NoOperator);
  EXPECT_EQ(f.type(F::Vehicle, "V").selection_group, "Team");
  EXPECT_EQ(f.type(F::Vehicle, "V").techno_references.convert_water->id, "BOAT");
  // With a mixed operator list the known name is kept and x is dropped. For GroupAs and
  // Convert.Water "none" clears the value, unlike the empty or unknown values of the layer before.
  f.run(F::Vehicle, ini("[V]\nOperator=PILOT,x\nGroupAs=none\nConvert.Water=none\n"));
  EXPECT_EQ(f.readers.operators[2].list, (std::vector<pt::TechnoReference>{{"PILOT", {}}}));
  EXPECT_EQ(f.type(F::Vehicle, "V").selection_group, "");
  EXPECT_FALSE(f.type(F::Vehicle, "V").techno_references.convert_water);
  // The group name is cut to 31 characters, so 40 letters come back as 31. Leaving Operator out
  // gives Unset, which is distinct from the NoOperator of a name that matched nothing.
  f.run(F::Vehicle, ini("[V]\nGroupAs=" + std::string(40, 'g') + "\nTechLevel=1\n"));
  EXPECT_EQ(f.type(F::Vehicle, "V").selection_group, std::string(31, 'g'));
  EXPECT_EQ(f.readers.operators[3].kind, pt::OperatorSetting::Kind::Unset);
  // No new types: nothing here constructs.
  EXPECT_EQ(f.names(F::Vehicle), (std::vector<std::string>{"V", "BOAT"}));
}

TEST(TechnoPass, OnyxBlockReadsCountAsOnyxReadsButRetailKeysDoNot) {
  const OnyxWay way(OnyxWay::mode_of(true));
  Fixture f;
  f.add(F::Vehicle, {"V"});
  // record() collects the keys read while the lambda runs, and onyx_only() narrows them to those
  // counted as Onyx reads. The run has to happen inside the lambda to be seen.
  const auto reads = rules::onyx_switch::record(
      [&] { f.run(F::Vehicle, ini("[V]\nDock=PAD\nGroupAs=G\nHasSpotlight=yes\nClonedAt=PAD\nTechLevel=2\n")); });
  const rules::onyx_switch::KeyPairs onyx = reads.onyx_only();
  EXPECT_TRUE(onyx.contains({"V", "GroupAs"}));
  EXPECT_TRUE(onyx.contains({"V", "ClonedAt"}));
  for (std::string_view key : {"Dock", "HasSpotlight", "TechLevel"}) {
    EXPECT_FALSE(onyx.contains({"V", std::string(key)})) << key;
  }
  // The spotlight flag is read for a vehicle too, in spite of its field name, and as a retail key.
  EXPECT_TRUE(f.type(F::Vehicle, "V").building_has_spotlight);
}

TEST(TechnoPass, WithoutOnyxOnlyTheParachuteAnimIsRead) {
  Fixture f;
  f.add(F::Vehicle, {"V"});
  f.run(F::Vehicle, ini("[V]\nGroupAs=Team\nOperator=_ANY_\nChronoshift.Allow=no\n"));
  EXPECT_EQ(f.readers.calls, std::vector<std::string>{"parachute_anim"});
  // The driver reader is not called at all, so there is not even an Unset entry for the Operator
  // key.
  EXPECT_TRUE(f.readers.operators.empty());
  EXPECT_EQ(f.type(F::Vehicle, "V").selection_group, "");
  EXPECT_TRUE(f.type(F::Vehicle, "V").super_weapon_techno.chronoshift.allow);
}

// --- Category reads -------------------------------------------------------------

TEST(TechnoPass, VehicleSpeedTypeDefaultsByCrusher) {
  using rules::locomotor_type::SpeedType;
  Fixture f;
  f.add(F::Vehicle, {"CRUSH", "ROLL", "HOVER"});
  f.run(F::Vehicle, ini("[CRUSH]\nCrusher=yes\n[ROLL]\nx=1\n[HOVER]\nCrusher=yes\nSpeedType=Hover\n"));
  // Neither section repeats its keys. CRUSH must still get Track from the Crusher value it kept,
  // and HOVER must keep its explicit type instead of falling back to the Crusher default.
  f.run(F::Vehicle, ini("[HOVER]\nx=2\n[CRUSH]\nx=2\n"));
  EXPECT_EQ(f.type(F::Vehicle, "CRUSH").unit_speed_type, SpeedType::Track);
  EXPECT_EQ(f.type(F::Vehicle, "ROLL").unit_speed_type, SpeedType::Wheel);
  EXPECT_EQ(f.type(F::Vehicle, "HOVER").unit_speed_type, SpeedType::Hover);
}

TEST(TechnoPass, BuildingReads) {
  Fixture f;
  // [B] is there as a decoy: the foundation must come from the image's section, BIG. The fake maps
  // its 3x3 to 6, while 1x1 would give 0.
  f.art = ini("[BIG]\nFoundation=3x3\n[B]\nFoundation=1x1\n");
  f.add(F::Building, {"B"});
  f.run(F::Building, ini("[B]\nImage=BIG\nExtraPower=-50\nTargetCoordOffset=1,2,3\nSecretUnit=LABCAR\n"
                         "InvisibleInGame=yes\nSecretLab=yes\n"));
  // ExtraPower is split by sign: -50 set the drain to 50, and 20 now sets the output without
  // touching it. An offset with two numbers instead of three is ignored, so 1,2,3 stays.
  f.run(F::Building, ini("[B]\nExtraPower=20\nTargetCoordOffset=4,5\nSecretUnit=none\nSecretInfantry=LABMAN\n"));
  const ProcessedType& b = f.type(F::Building, "B");
  EXPECT_EQ(b.building_extra_power.output, 20);
  EXPECT_EQ(b.building_extra_power.drain, 50);
  EXPECT_EQ(b.building_target_coord_offset, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(b.building_foundation, rules::foundation::Foundation(std::uint8_t{6}));
  // LABCAR stays registered although "none" cleared the override that constructed it. Override 0
  // is the infantry one and override 1 the unit.
  EXPECT_EQ(f.names(F::Vehicle), std::vector<std::string>{"LABCAR"});
  EXPECT_FALSE(b.secret_lab.overrides[1]);
  EXPECT_EQ(b.secret_lab.overrides[0], "LABMAN");
  EXPECT_TRUE(b.secret_lab.enabled);
  // InvisibleInGame=yes from the first layer is written into the body as these two keys, which
  // appear nowhere in the rules text.
  EXPECT_EQ(b.body.get("Invisible"), "yes");
  EXPECT_EQ(b.body.get("RadarVisible"), "no");
}

TEST(TechnoPass, OnyxBuildingReads) {
  const OnyxWay way(OnyxWay::mode_of(true));
  Fixture f;
  f.add(F::SuperWeapon, {"STORM"});
  f.add(F::Infantry, {"GI"});
  f.add(F::Building, {"B", "HANGAR"});
  // Each list mixes a known name with NOPE, to show that unknown names are left out and, as the
  // last check confirms for super weapons, not constructed.
  f.run(F::Building, ini("[B]\nSuperWeapons=STORM,NOPE\nCanBeOccupiedBy=GI,NOPE\nTunnel=ABCD\n"
                         "SecretLab.PossibleBoons=<Default>\nRubble.Destroyed=HANGAR\nFactory.ExplicitOnly=yes\n"
                         "[HANGAR]\nUnitRepair=yes\nFactory=AircraftType\nFactory.ExplicitOnly=yes\n"
                         "SecretLab.PossibleBoons=GI,NOPE\n"));
  const ProcessedType& b = f.type(F::Building, "B");
  EXPECT_EQ(b.additional_super_weapons, std::vector<std::string>{"STORM"});
  ASSERT_EQ(f.readers.building_inputs.size(), 2u);
  const pt::BuildingExtInputs& first = f.readers.building_inputs[0];
  EXPECT_EQ(first.occupants, std::vector<std::string>{"GI"});
  EXPECT_EQ(first.tunnel, 4u);
  EXPECT_EQ(first.rubble_destroyed, TypeKey::of("HANGAR"));
  // The outer optional says whether the key was given, the inner one whether it held a list.
  // "<Default>" sets the outer and leaves the inner empty, while "GI,NOPE" fills both.
  ASSERT_TRUE(first.boons);
  EXPECT_FALSE(*first.boons);  // the default list
  const pt::BuildingExtInputs& second = f.readers.building_inputs[1];
  EXPECT_FALSE(second.tunnel);
  ASSERT_TRUE(second.boons && *second.boons);
  EXPECT_EQ(**second.boons, (std::vector<pt::TechnoReference>{{"GI", {}}}));
  // An aircraft repair pad does not read its explicit-factory flag.
  EXPECT_TRUE(b.explicit_factory->explicit_only);
  EXPECT_FALSE(f.type(F::Building, "HANGAR").explicit_factory->explicit_only);
  EXPECT_EQ(f.names(F::SuperWeapon), std::vector<std::string>{"STORM"});
}

TEST(TechnoPass, AircraftAndInfantryReads) {
  Fixture f;
  // JET and MAN name no Image in their rules, so their art is found under their own names.
  f.art = ini("[JET]\nTrailer=SMOKE\nSpawnDelay=9\n[MAN]\nCrawls=yes\nFireProne=4\nSecondaryProne=6\n");
  f.add(F::Aircraft, {"JET"});
  f.add(F::Infantry, {"MAN"});
  f.run(F::Aircraft, ini("[JET]\nx=1\n"));
  f.run(F::Infantry, ini("[MAN]\nDeathAnims=FALL\nDeadBodies=CORPSE\nOccupyWeapon=GUN\n"));
  const ProcessedType& jet = f.type(F::Aircraft, "JET");
  EXPECT_TRUE(jet.aircraft_trailer.animation);
  EXPECT_EQ(jet.aircraft_trailer.spawn_delay, 9);
  const ProcessedType& man = f.type(F::Infantry, "MAN");
  EXPECT_TRUE(man.infantry_art.crawls);
  // FireProne lands in entry 1 and SecondaryProne in entry 3; the two frames that were not given
  // stay 0.
  EXPECT_EQ(man.infantry_art.discharge_frames, (std::array<std::int32_t, 4>{0, 4, 0, 6}));
  EXPECT_EQ(man.techno_references.occupy_weapon, "GUN");
  EXPECT_EQ(man.techno_references.dead_bodies.size(), 1u);
  // The dropped DeathAnims list still allocated its animation.
  EXPECT_EQ(f.names(F::Animation), (std::vector<std::string>{"SMOKE", "CORPSE", "FALL"}));
}

}  // namespace
