/*
 * Runs process_super_weapon_family on short INI texts and checks the registry records and the
 * values handed to the reader interface. Pass holds one processor and allocates the ids a text
 * lists before it starts the super weapon pass, so a second run on the same Pass behaves as a
 * later layer over kept state. FakeReaders records the references the pass has already resolved,
 * while OwnedReaders forwards to the real readers for the final layered test. Each test creates
 * its OnyxWay before its Pass, because the chosen way decides which keys are read and whether the
 * targeting reader is called.
 */
#include "rules/native_processing/pass_families/super_weapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/onyx_switch.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::native_processing::pass_families::OnyxSuperWeaponReaders;
using rules::native_processing::pass_families::process_super_weapon_family;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::object_type::ObjectCategory;
using rules::onyx_switch::OnyxWay;
using namespace rules::superweapon_type;

using Kind = std::optional<std::string>;
using Names = std::vector<std::string>;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Records what the pass hands each reader; targeting marks its state.
class FakeReaders final : public OnyxSuperWeaponReaders {
 public:
  std::vector<Kind> targeting_kinds;
  // One log shared by several readers, so a test can check their order as well as their presence.
  // Targeting, presentation, paradrop and launch reads do not appear here; they are kept in
  // vectors of their own.
  std::vector<std::string> calls;
  std::vector<ResolvedReference> animations;
  std::vector<std::int32_t> colors;
  // Holds one entry for each read_launch call in call order, and runs on the same Pass keep
  // appending. An index therefore counts calls and is not the position of a super weapon in its
  // list.
  std::vector<OnyxSuperWeaponLaunchReads> launches;
  std::vector<std::int32_t> house_indices;
  std::vector<std::int32_t> american_counts;
  std::vector<TechnoTypeReference> american_infantry;
  std::vector<std::pair<std::string, std::int32_t>> countries;

  // The result tells the pass whether this is the first read of a type, which decides if the kind
  // defaults are applied. The flag sits in the record's own state inside the registry, so it
  // outlasts a run: the first call returns true, and a call for the same record in a later layer
  // returns false.
  bool read_targeting(rules::superweapon_targeting::OnyxSuperWeaponTargetingState& state, const IniSection&,
                      const Kind& kind) override {
    targeting_kinds.push_back(kind);
    const bool first = !state.initialized;
    state.initialized = true;
    return first;
  }
  void initialize_eva(OnyxSuperWeaponPresentation&, const Kind&, const rules::sound_ini::EvaRegistry&) override {
    calls.push_back("initialize eva");
  }
  void initialize_messages(OnyxSuperWeaponPresentation&, const Kind&) override {
    calls.push_back("initialize messages");
  }
  void read_eva(OnyxSuperWeaponPresentation&, const IniSection&, const rules::sound_ini::EvaRegistry&) override {
    calls.push_back("eva");
  }
  void initialize_cursors(rules::onyx_mouse_cursor::SuperWeaponCursors&, const Kind&) override {
    calls.push_back("initialize cursors");
  }
  void read_cursors(rules::onyx_mouse_cursor::SuperWeaponCursors&, const IniSection&,
                    const rules::onyx_mouse_cursor::MouseCursors&) override {
    calls.push_back("cursors");
  }
  void read_presentation(OnyxSuperWeaponPresentation&, const IniSection&, const ResolvedReference& animation,
                         std::int32_t color) override {
    animations.push_back(animation);
    colors.push_back(color);
  }
  void read_allowance(OnyxSuperWeaponAvailability&, const IniSection&) override { calls.push_back("allowance"); }
  // Calls the country lookup supplied by the pass, so that the lookup itself is under test. The
  // whole value is passed as a single name without splitting at commas, so a text for this fake
  // should state one country. Without the key no index is recorded.
  void read_houses(OnyxSuperWeaponAvailability&, const IniSection& section,
                   const std::function<std::int32_t(std::string_view)>& country) override {
    calls.push_back("houses");
    if (auto name = section.get("SW.RequiredHouses")) house_indices.push_back(country(*name));
  }
  void read_shots(OnyxSuperWeaponAvailability&, const IniSection&) override { calls.push_back("shots"); }
  // An empty table is enough here: the fake's tests check that the launch reads carry a table, not
  // what is in it.
  OnyxParaDropTable paradrop_table(const OnyxSuperWeaponLaunch&) override { return {}; }
  // Stands for the lists a record already holds. The first slot is the one the pass falls back on
  // for clouds, so a text without Lightning.Clouds must give back "Kept"; the other three slots
  // say that no list is set.
  std::array<std::optional<Names>, 4> lightning_lists(const OnyxSuperWeaponLaunch&) override {
    return {Names{"Kept"}, std::nullopt, std::nullopt, std::nullopt};
  }
  void initialize_american_paradrop(OnyxParaDropTable&, const std::vector<TechnoTypeReference>& infantry,
                                    const std::vector<std::int32_t>& counts) override {
    american_infantry = infantry;
    american_counts = counts;
  }
  void read_paradrop(OnyxParaDropTable&, const IniSection&, const Names&,
                     const std::vector<std::pair<std::string, std::int32_t>>& list) override {
    countries = list;
  }
  void read_launch(OnyxSuperWeaponLaunch&, const IniSection&, const Kind&, bool,
                   OnyxSuperWeaponLaunchReads reads) override {
    launches.push_back(std::move(reads));
  }
  void read_charge(OnyxSuperWeaponCharge&, const IniSection&) override { calls.push_back("charge"); }
};

// Bundles what one pass needs and keeps it between calls to run. Both the registry in p and the
// vectors in readers build up over the runs, so a test that wants the log of a later layer alone
// must clear it first.
struct Pass {
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  FakeReaders readers;
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);

  // Allocates the listed families of the file, then runs the super weapon pass.
  void run(const IniFile& file) {
    // Allocation has to come before the pass, since designators, animations and other references
    // resolve only against ids that exist by then. Weapons and warheads are not among these
    // families, so a name found there after a run was added by the pass itself.
    for (auto [section, family] : {std::pair{"SuperWeaponTypes", RulesTypeFamily::SuperWeapon},
                                   {"InfantryTypes", RulesTypeFamily::Infantry},
                                   {"VehicleTypes", RulesTypeFamily::Vehicle},
                                   {"AircraftTypes", RulesTypeFamily::Aircraft},
                                   {"BuildingTypes", RulesTypeFamily::Building},
                                   {"Animations", RulesTypeFamily::Animation},
                                   {"Countries", RulesTypeFamily::Country}}) {
      // A later layer usually has none of these list sections. The ids from earlier runs stay in
      // place, which is why sw(0) still means the same type after a second run.
      p.allocate_explicit_family(file, section, family, 32);
    }
    process_super_weapon_family(p, file, eva, sounds, readers);
  }
  // Indexes follow the order in SuperWeaponTypes, starting at 0 although the texts number their
  // entries from 1. A missing family or index throws through at() and fails the test. The result
  // refers to the stored record, so tests can also change it between runs.
  ProcessedType& sw(std::size_t index) { return p.registry.families.at(RulesTypeFamily::SuperWeapon).at(index); }
  // Uses find and not at(), because a family for which nothing was allocated may have no entry in
  // the map. Such a family gives an empty list, which the tests use to show that nothing was
  // created.
  Names names(RulesTypeFamily family) const {
    Names out;
    if (auto it = p.registry.families.find(family); it != p.registry.families.end()) {
      for (const auto& t : it->second) out.push_back(t.native_stored_id);
    }
    return out;
  }
};

TEST(SuperWeaponPass, RetailKeysAllocateInOrderAndFoldOverLayers) {
  OnyxWay stock(rules::onyx_switch::kStockWay);
  Pass pass;
  pass.run(
      ini("[SuperWeaponTypes]\n1=A\n2=B\n3=C\n"
          "[A]\nWeaponType=NewGun\nAuxBuilding=Lab\nSW.Warhead=Never\nType=MultiMissile\n"
          "[B]\nWeaponType=<none>\nAuxBuilding=Tower\n"));
  EXPECT_EQ(pass.names(RulesTypeFamily::Weapon), Names{"NewGun"});
  // Neither building is listed under BuildingTypes, so both were allocated by the pass, in the
  // order of the super weapons that name them: Lab from A, then Tower from B.
  EXPECT_EQ(pass.names(RulesTypeFamily::Building), (Names{"Lab", "Tower"}));
  EXPECT_TRUE(pass.names(RulesTypeFamily::Warhead).empty());  // only WeaponType and AuxBuilding without Onyx
  EXPECT_EQ(pass.sw(0).super_weapon_weapon, "NewGun");
  EXPECT_EQ(pass.sw(0).super_weapon_aux_building, "Lab");
  EXPECT_EQ(pass.sw(1).super_weapon_weapon, std::nullopt);
  // C is listed but has no section. With the stock way the targeting reader is not called for it,
  // so its state stays untouched; with Onyx the same situation does set the flag.
  EXPECT_FALSE(pass.sw(2).super_weapon_targeting.initialized);
  EXPECT_TRUE(pass.readers.targeting_kinds.empty());

  // A later layer without the key keeps the value; one with it replaces it.
  pass.run(ini("[A]\nAuxBuilding=none\n[B]\nWeaponType=newgun\n"));
  EXPECT_EQ(pass.sw(0).super_weapon_weapon, "NewGun");
  EXPECT_EQ(pass.sw(0).super_weapon_aux_building, std::nullopt);
  // The lookup ignores case and stores the spelling of the existing entry: newgun finds NewGun
  // from the first layer, so B gets that id and the weapon family still has one member.
  EXPECT_EQ(pass.sw(1).super_weapon_weapon, "NewGun");
  EXPECT_EQ(pass.names(RulesTypeFamily::Weapon), Names{"NewGun"});
}

TEST(SuperWeaponPass, IronCurtainIsReadAsProtectWithTheFirstReadDefaults) {
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  Pass pass;
  pass.run(
      ini("[SuperWeaponTypes]\n1=Curtain\n2=Chrono\n3=Seeker\n"
          "[Curtain]\nType=ironcurtain\n[Chrono]\nType=ChronoSphere\n[Seeker]\nType=HunterSeeker\n"));
  // The kind is normalised before any reader sees it: the text ironcurtain arrives as Protect, and
  // the other two arrive as written.
  EXPECT_EQ(pass.readers.targeting_kinds, (std::vector<Kind>{"Protect", "ChronoSphere", "HunterSeeker"}));
  EXPECT_EQ(pass.sw(0).super_weapon_presentation.height, 5);
  EXPECT_EQ(pass.sw(1).super_weapon_presentation.height, 5);
  EXPECT_EQ(pass.sw(1).super_weapon_presentation.visibility, kHouseMaskTeam);
  EXPECT_EQ(pass.sw(2).super_weapon_presentation.texts.ready, "TXT_RELEASE");
  EXPECT_EQ(pass.sw(2).hunter_seeker, (rules::hunter_seeker::HunterSeekerSettings{std::nullopt, {}, 1, false}));
  EXPECT_EQ(pass.readers.calls.front(), "initialize eva");
  // The second pass is no first read: no defaults again.
  pass.readers.calls.clear();
  // 9 differs from the default of 5, so a repeated run of the defaults would show up in the next
  // check.
  pass.sw(0).super_weapon_presentation.height = 9;
  pass.run(ini("[Curtain]\nType=Protect\n"));
  EXPECT_EQ(pass.sw(0).super_weapon_presentation.height, 9);
  // One set of six calls, although three super weapons are registered: only Curtain has a section
  // in this layer. None of the initialize calls is present, because its targeting state was
  // already marked in the first run.
  EXPECT_EQ(pass.readers.calls, (Names{"eva", "cursors", "allowance", "houses", "shots", "charge"}));
}

TEST(SuperWeaponPass, KindDefaultsComeOnlyWithTheFirstLayerThatReadsTheType) {
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  Pass pass;
  // Both types use up their first read here, Late with no section at all and Nuke under the kind
  // Battery. The kinds stated in the next layer therefore come too late for their defaults.
  pass.run(ini("[SuperWeaponTypes]\n1=Late\n2=Nuke\n[Nuke]\nType=Battery\n[Animations]\n1=PSIWARN\n"));
  EXPECT_TRUE(pass.sw(0).super_weapon_targeting.initialized);  // no section while Onyx plays
  pass.run(ini("[Late]\nType=Protect\n[Nuke]\nType=MultiMissile\n"));
  // Protect would give a height of 5 on a first read, as the Curtain test shows. Late was marked
  // as read in the previous layer, so the height stays at 0.
  EXPECT_EQ(pass.sw(0).super_weapon_presentation.height, 0);
  // The kind changed after the first read: no payload is allocated.
  EXPECT_TRUE(pass.names(RulesTypeFamily::Weapon).empty());
  // The first run gives one launch read, for Nuke, because Late had no section. The second gives
  // two, Late and then Nuke, so index 2 is Nuke in its second layer. The assertion also guards
  // that index.
  ASSERT_EQ(pass.readers.launches.size(), 3u);
  EXPECT_FALSE(pass.readers.launches[2].nuke_defaults);

  Pass fresh;
  fresh.run(
      ini("[SuperWeaponTypes]\n1=Nuke\n[Animations]\n1=psiwarn\n"
          "[Nuke]\nType=MultiMissile\nNuke.TakeOff=PSIWARN\nNuke.Payload=Missing\n"));
  // MultiMissile on a first read allocates the default payload weapon. Nuke.Payload=Missing adds
  // nothing to this list, since that key only looks up weapons that exist.
  EXPECT_EQ(fresh.names(RulesTypeFamily::Weapon), Names{"NukePayload"});
  ASSERT_EQ(fresh.readers.launches.size(), 1u);
  const OnyxSuperWeaponLaunchReads& reads = fresh.readers.launches[0];
  ASSERT_TRUE(reads.nuke_defaults);
  EXPECT_EQ(reads.nuke_defaults->first, "NukePayload");
  // The stored spelling from the Animations list is used, both for this default and for
  // Nuke.TakeOff, which the text writes in capitals.
  EXPECT_EQ(reads.nuke_defaults->second, "psiwarn");
  EXPECT_EQ(reads.nuke_take_off, (ResolvedReference{ResolvedReference::Kind::Name, "psiwarn"}));
  EXPECT_EQ(reads.nuke_payload, ResolvedReference{});  // names no existing weapon
}

TEST(SuperWeaponPass, WarheadAnimationAndExistingLists) {
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  Pass pass;
  pass.run(
      ini("[SuperWeaponTypes]\n1=Plain\n2=Generic\n3=Pulse\n[Animations]\n1=Glow\n"
          "[BuildingTypes]\n1=Lab\n2=Cannon\n[VehicleTypes]\n1=Tank\n[InfantryTypes]\n1=Trooper\n"
          "[Countries]\n1=Ashland\n"
          "[Plain]\nSW.Warhead=Blast\nSW.Animation=Nothing\nSW.Designators=Tank,Ghost,Trooper\n"
          "SW.AnyInhibitor=yes\nSW.NegBuildings=lab,Ghost\nSW.RequiredHouses=Ashland\n"
          "[Generic]\nType=GenericWarhead\nSW.Warhead=Blast\nSW.Animation=none\n"
          "[Pulse]\nType=EMPulse\nSW.Animation=glow\nEMPulse.Cannons=Cannon,Tank\nEMPulse.PulseBall=<none>\n"));
  // Two super weapons name Blast, but it is allocated once and shared.
  EXPECT_EQ(pass.names(RulesTypeFamily::Warhead), Names{"Blast"});
  EXPECT_EQ(pass.readers.launches[0].warhead, (ResolvedReference{ResolvedReference::Kind::Name, "Blast"}));
  // Plain names the same warhead, yet it reaches only the launch reads. This field is filled for
  // Generic, whose kind is GenericWarhead.
  EXPECT_EQ(pass.sw(0).generic_super_weapon_warhead, std::nullopt);
  EXPECT_EQ(pass.sw(1).generic_super_weapon_warhead, "Blast");
  // Shows the three results a reference can have. Nothing is an unknown animation and gives an
  // empty reference, as if no value had been found; none is an explicit Kind::None; glow resolves
  // to the listed name Glow.
  EXPECT_EQ(pass.readers.animations,
            (std::vector<ResolvedReference>{
                {}, {ResolvedReference::Kind::None, {}}, {ResolvedReference::Kind::Name, "Glow"}}));
  const auto& influence = pass.sw(0).super_weapon_influence;
  // The list keeps the order of the key and gives each name its category. Ghost is not a
  // registered type and is dropped without leaving a gap.
  EXPECT_EQ(influence.designators, (std::vector<TechnoTypeReference>{{ObjectCategory::Vehicle, "Tank"},
                                                                     {ObjectCategory::Infantry, "Trooper"}}));
  EXPECT_TRUE(influence.any_inhibitor);
  EXPECT_FALSE(influence.any_designator);
  // The requirements exist because Plain states SW.NegBuildings, even though its auxiliary list is
  // empty. Generic states no such key and its optional stays unset.
  ASSERT_TRUE(pass.sw(0).super_weapon_building_requirements);
  EXPECT_TRUE(pass.sw(0).super_weapon_building_requirements->auxiliary.empty());
  EXPECT_EQ(pass.sw(0).super_weapon_building_requirements->negative, Names{"Lab"});
  EXPECT_FALSE(pass.sw(1).super_weapon_building_requirements);
  EXPECT_EQ(pass.readers.house_indices, std::vector<std::int32_t>{0});
  // Only buildings qualify as cannons: Tank is a registered vehicle and is left out.
  EXPECT_EQ(pass.readers.launches[2].emp_cannons, Names{"Cannon"});
  EXPECT_EQ(pass.readers.launches[2].emp_pulse_ball, (ResolvedReference{ResolvedReference::Kind::None, {}}));
}

TEST(SuperWeaponPass, UnitDeliveryTypesAndOwner) {
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  Pass pass;
  pass.run(
      ini("[SuperWeaponTypes]\n1=Drop\n2=Other\n"
          "[InfantryTypes]\n1=Twin\n2=Solo\n[VehicleTypes]\n1=TWIN\n[BuildingTypes]\n1=Depot\n"
          "[Drop]\nType=UnitDelivery\nDeliver.Types=Twin,Solo,Depot,Ghost\nDeliver.Owner=NEUTRAL\n"
          "Deliver.BaseNormal=no\n"
          "[Other]\nType=LightningStorm\nDeliver.Types=Solo\n"));
  // This reference is kept across the later runs, so the checks after them read the updated record
  // and not a copy. Those runs list no new super weapons.
  const auto& delivery = pass.sw(0).unit_delivery;
  ASSERT_TRUE(delivery);
  // Twin is dropped because it matches both an infantry type and, ignoring case, the vehicle TWIN,
  // so its category is ambiguous. Ghost matches nothing. Solo and Depot each match one category
  // and remain in their written order.
  EXPECT_EQ(delivery->types, (std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "Solo"},
                                                               {ObjectCategory::Building, "Depot"}}));
  EXPECT_EQ(delivery->owner, DeliveryOwner::Neutral);
  EXPECT_FALSE(delivery->base_normal);
  // Deliver.Types alone does not create a delivery; the kind has to be UnitDelivery when none is
  // set yet.
  EXPECT_FALSE(pass.sw(1).unit_delivery);
  // A set delivery is read again whatever the kind; an unknown owner is kept.
  pass.run(ini("[Drop]\nType=Other\nDeliver.Owner=NEUTRALS\nDeliver.BaseNormal=yes\n"));
  EXPECT_EQ(delivery->owner, DeliveryOwner::Neutral);
  EXPECT_TRUE(delivery->base_normal);
  // This layer has no Type key, and the owner is still read because the delivery is already set.
  // Owner names match without regard to case, here as with NEUTRAL above.
  pass.run(ini("[Drop]\nDeliver.Owner=civilian\n"));
  EXPECT_EQ(delivery->owner, DeliveryOwner::Civilian);
}

TEST(SuperWeaponPass, LightningAndParadropReads) {
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  Pass pass;
  // These two inputs do not come from the layer's file, so they are set on the processor directly:
  // the infantry from the general type lists in the registry, the counts from the merged INI. The
  // text passed to run has no General section.
  pass.p.registry.rules_general_type_lists.paradrop_infantry[0] = {"E1", "E2"};
  pass.p.merged_ini = ini("[General]\nAmerParaDropNum=3,bad,4\n");
  // Collects the keys read while the lambda runs, together with the kind of read, so the whole
  // pass must happen inside it for the checks at the end of the test.
  const auto keys = rules::onyx_switch::record([&] {
    pass.run(
        ini("[SuperWeaponTypes]\n1=Storm\n2=Drop\n3=Later\n[Animations]\n1=Cloud\n[Countries]\n1=Ashland\n"
            "[Storm]\nType=LightningStorm\nLightning.Bolts=cloud,Nope\nLightning.Debris=<default>\n"
            "[Drop]\nType=AmerParaDrop\n"));
  });
  const auto& lightning = pass.readers.launches[0].lightning;
  ASSERT_TRUE(lightning);
  EXPECT_EQ(lightning->clouds, Names{"Kept"});  // absent key: the current list
  // The name cloud resolves to the listed Cloud, and Nope is dropped as unknown.
  EXPECT_EQ(lightning->bolts, Names{"Cloud"});
  // The value <default> gives an unset list, which is different from a list with no entries.
  EXPECT_EQ(lightning->debris, std::nullopt);
  // An entry that is not a number is skipped and not counted as zero: 3,bad,4 leaves 3 and 4.
  EXPECT_EQ(pass.readers.american_counts, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(pass.readers.american_infantry,
            (std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "E1"}, {ObjectCategory::Infantry, "E2"}}));
  // The country is passed on even without a section of its own; in that case its number is -1.
  EXPECT_EQ(pass.readers.countries, (std::vector<std::pair<std::string, std::int32_t>>{{"Ashland", -1}}));
  EXPECT_TRUE(pass.readers.launches[1].paradrop);
  // AmerParaDropNum is no Onyx key.
  EXPECT_TRUE(keys.contains(rules::onyx_switch::ReadKind::Plain, "General", "AmerParaDropNum"));
  EXPECT_FALSE(keys.contains(rules::onyx_switch::ReadKind::Onyx, "General", "AmerParaDropNum"));
  EXPECT_TRUE(keys.contains(rules::onyx_switch::ReadKind::Onyx, "Storm", "Lightning.Bolts"));
}

// The records' own readers, with the cursor readers (built elsewhere) left out.
class OwnedReaders final : public OnyxSuperWeaponReaders {
 public:
  explicit OwnedReaders(RulesPassProcessor& p)
      : owned_(rules::native_processing::pass_families::owned_onyx_super_weapon_readers(p)) {}
  bool read_targeting(rules::superweapon_targeting::OnyxSuperWeaponTargetingState& state, const IniSection& section,
                      const Kind& kind) override {
    return owned_->read_targeting(state, section, kind);
  }
  void initialize_eva(OnyxSuperWeaponPresentation& p, const Kind& kind,
                      const rules::sound_ini::EvaRegistry& eva) override {
    owned_->initialize_eva(p, kind, eva);
  }
  void initialize_messages(OnyxSuperWeaponPresentation& p, const Kind& kind) override {
    owned_->initialize_messages(p, kind);
  }
  void read_eva(OnyxSuperWeaponPresentation& p, const IniSection& section,
                const rules::sound_ini::EvaRegistry& eva) override {
    owned_->read_eva(p, section, eva);
  }
  // Cursor calls are forwarded like the rest, and the cursor pairs checked in the last test depend
  // on it.
  void initialize_cursors(rules::onyx_mouse_cursor::SuperWeaponCursors& cursors, const Kind& kind) override {
    owned_->initialize_cursors(cursors, kind);
  }
  void read_cursors(rules::onyx_mouse_cursor::SuperWeaponCursors& cursors, const IniSection& section,
                    const rules::onyx_mouse_cursor::MouseCursors& table) override {
    owned_->read_cursors(cursors, section, table);
  }
  void read_presentation(OnyxSuperWeaponPresentation& p, const IniSection& section, const ResolvedReference& animation,
                         std::int32_t color) override {
    owned_->read_presentation(p, section, animation, color);
  }
  void read_allowance(OnyxSuperWeaponAvailability& a, const IniSection& section) override {
    owned_->read_allowance(a, section);
  }
  void read_houses(OnyxSuperWeaponAvailability& a, const IniSection& section,
                   const std::function<std::int32_t(std::string_view)>& country) override {
    owned_->read_houses(a, section, country);
  }
  void read_shots(OnyxSuperWeaponAvailability& a, const IniSection& section) override {
    owned_->read_shots(a, section);
  }
  OnyxParaDropTable paradrop_table(const OnyxSuperWeaponLaunch& launch) override {
    return owned_->paradrop_table(launch);
  }
  std::array<std::optional<Names>, 4> lightning_lists(const OnyxSuperWeaponLaunch& launch) override {
    return owned_->lightning_lists(launch);
  }
  void initialize_american_paradrop(OnyxParaDropTable& table, const std::vector<TechnoTypeReference>& infantry,
                                    const std::vector<std::int32_t>& counts) override {
    owned_->initialize_american_paradrop(table, infantry, counts);
  }
  void read_paradrop(OnyxParaDropTable& table, const IniSection& section, const Names& sides,
                     const std::vector<std::pair<std::string, std::int32_t>>& countries) override {
    owned_->read_paradrop(table, section, sides, countries);
  }
  void read_launch(OnyxSuperWeaponLaunch& launch, const IniSection& section, const Kind& kind, bool first,
                   OnyxSuperWeaponLaunchReads reads) override {
    owned_->read_launch(launch, section, kind, first, std::move(reads));
  }
  void read_charge(OnyxSuperWeaponCharge& charge, const IniSection& section) override {
    owned_->read_charge(charge, section);
  }

 private:
  std::unique_ptr<OnyxSuperWeaponReaders> owned_;
};

TEST(SuperWeaponPass, LayeredRunWithTheRecordsOwnReaders) {
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  Pass pass;
  // Declared after pass, so it is destroyed before the processor it was built from.
  OwnedReaders readers(pass.p);
  // Repeats the steps of Pass::run, which is tied to its own FakeReaders. Fewer families are
  // allocated, because the texts below list no vehicles or buildings.
  const auto run = [&](std::string_view text) {
    const IniFile file = ini(text);
    for (auto [section, family] : {std::pair{"SuperWeaponTypes", RulesTypeFamily::SuperWeapon},
                                   {"InfantryTypes", RulesTypeFamily::Infantry},
                                   {"AircraftTypes", RulesTypeFamily::Aircraft},
                                   {"Animations", RulesTypeFamily::Animation},
                                   {"Countries", RulesTypeFamily::Country}}) {
      pass.p.allocate_explicit_family(file, section, family, 32);
    }
    process_super_weapon_family(pass.p, file, pass.eva, pass.sounds, readers);
  };
  run("[SuperWeaponTypes]\n1=Storm\n2=Drop\n3=Chrono\n4=Spy\n"
      "[InfantryTypes]\n1=Rifle\n[AircraftTypes]\n1=Lifter\n[Animations]\n1=Cloud\n[Countries]\n1=Ashland\n"
      "[Storm]\nType=LightningStorm\nLightning.Clouds=Cloud\nSW.Shots=2\nSW.RequiredHouses=Ashland\n"
      "[Drop]\nType=ParaDrop\nParaDrop.Aircraft=Lifter\nParaDrop.Types=Rifle\nParaDrop.Num=5\n"
      "[Chrono]\nType=ChronoSphere\nSW.AffectsTarget=infantry\n[Spy]\nType=SpyPlane\n");
  // This layer states one key for each super weapon and no Type. The checks below therefore show
  // that values and kind defaults from the first layer survive next to the new key.
  run("[Storm]\nLightning.ScatterCount=3\n[Drop]\nParaDrop.Count=2\n[Chrono]\nSW.Group=4\n[Spy]\nNoCursor=Nuke\n");

  const ProcessedType& storm = pass.sw(0);
  EXPECT_EQ(storm.super_weapon_launch.lightning.clouds, Names{"Cloud"});
  EXPECT_EQ(storm.super_weapon_launch.lightning.scatter_count, 3);
  // Neither layer states this value; it is a default that was set on the first read and kept by
  // the second.
  EXPECT_EQ(storm.super_weapon_launch.lightning.debris_max, 4);
  EXPECT_EQ(storm.super_weapon_presentation.messages.launch, "TXT_LIGHTNING_STORM_APPROACHING");
  EXPECT_EQ(storm.super_weapon_targeting.mode, rules::superweapon_targeting::TargetingMode::LightningStorm);
  EXPECT_EQ(storm.super_weapon_availability.shots, 2);
  // The field does not hold the country index: Ashland is country 0, and the value is 1, which is
  // bit 0.
  EXPECT_EQ(storm.super_weapon_availability.required_houses, 1u);

  const auto* planes = OnyxParaDropRules::planes(pass.sw(1).super_weapon_launch.paradrop.lists, OnyxParaDropDefault{});
  // A null result means that no list was found, so this must stop the test before the pointer is
  // used.
  ASSERT_NE(planes, nullptr);
  // The first layer describes one plane, and ParaDrop.Count=2 in the second raises the number to
  // two. The first plane keeps its aircraft, types and counts, and the added one is left empty.
  ASSERT_EQ(planes->size(), 2u);
  EXPECT_EQ((*planes)[0].aircraft, "Lifter");
  EXPECT_EQ((*planes)[0].types, (std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "Rifle"}}));
  EXPECT_EQ((*planes)[0].counts, std::vector<std::int32_t>{5});
  EXPECT_EQ((*planes)[1], OnyxParaDropPlane{});
  EXPECT_FALSE(pass.sw(1).super_weapon_launch.radar_event());

  const ProcessedType& chrono = pass.sw(2);
  // Combines the separate records of one type into a single view. The presentation is not among
  // the arguments, so the height is checked on the record itself.
  const OnyxSuperWeaponMetadata metadata =
      project(chrono.super_weapon_availability, chrono.super_weapon_aux_building,
              chrono.super_weapon_building_requirements, chrono.super_weapon_charge, chrono.super_weapon_influence,
              chrono.super_weapon_targeting, chrono.super_weapon_launch);
  EXPECT_EQ(metadata.targeting().affects_target, 40);
  EXPECT_FALSE(metadata.targeting().chrono_affect_buildings);
  EXPECT_TRUE(metadata.launch().chronosphere.kill_organic);
  EXPECT_EQ(metadata.launch().group(), 4);
  EXPECT_EQ(chrono.super_weapon_presentation.height, 5);

  // The kind's cursors come with the first read; a later layer changes only
  // the key it states.
  using rules::onyx_mouse_cursor::SuperWeaponCursors;
  // Storm and Drop state no cursor key in either layer, so their pairs come from the kind alone.
  // Spy adds NoCursor in its second layer.
  EXPECT_EQ(storm.onyx_super_weapon_cursors, (SuperWeaponCursors{50, 60}));
  EXPECT_EQ(pass.sw(1).onyx_super_weapon_cursors, (SuperWeaponCursors{47, 60}));
  EXPECT_EQ(pass.sw(3).onyx_super_weapon_cursors, (SuperWeaponCursors{85, 53}));

  // Without a default spy plane the kind defaults leave the radar event.
  EXPECT_TRUE(pass.sw(3).super_weapon_launch.radar_event());
  EXPECT_EQ(pass.sw(3).super_weapon_launch.spy_plane, OnyxSpyPlaneRules{});
}

}  // namespace
