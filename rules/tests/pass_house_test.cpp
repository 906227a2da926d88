/*
 * Runs rules passes over small INI texts and checks what they leave in countries and sides, then
 * checks how those states are hashed and saved. A test builds a processor whose registry holds the
 * listed types, may write fields straight into that registry, applies a pass from a second text
 * and reads the same registry back. Countries go mainly through process_house_family, sides mainly
 * through SideFixture::read, which hands a state from one pass to the next. Where the stock and
 * Onyx ways differ, a scoped OnyxWay object picks one and has to exist before the pass runs. The
 * order matters too: the Onyx readers resolve names against types that are already registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/pass_families.h"
#include "rules/native_processing/pass_processor.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::native_processing::onyx_house_state::CountryVeterancyState;
using rules::native_processing::onyx_house_state::OnyxCountryState;
using rules::native_processing::onyx_house_state::OnyxSideState;
using rules::native_processing::onyx_house_state::SideRegisteredTypes;
using rules::native_processing::onyx_house_state::TypeRef;
using rules::native_processing::pass_families::process_house_family;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::onyx_switch::OnyxWay;
using Ints = std::vector<std::int32_t>;
using Names = std::vector<std::string>;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Holds none of a test's types yet, so a test that starts from this must add its families itself
// or let apply_pass read them from the lists.
RulesPassProcessor fresh() {
  return RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
}

// A processor with the types that the text's lists name.
RulesPassProcessor with_types(std::string_view lists) {
  RulesPassProcessor p = fresh();
  const IniFile file = ini(lists);
  // Each list row names a section and the family it fills, so a text needs just the sections a
  // test cares about. Colours have no row used here and are allocated by their own call after the
  // loop.
  for (const auto& row : rules::native_processing::pass_processor::kTypeListRows) {
    p.allocate_explicit_family(file, row.section, row.family, 32);
  }
  p.allocate_colors(file);
  return p;
}

// Returns a reference into the registry, not a copy: tests assign through it to prepare a state
// and read through it after a pass.
ProcessedType& type(RulesPassProcessor& p, RulesTypeFamily family, std::size_t index) {
  return p.registry.families.at(family).at(index);
}

Names names(const RulesPassProcessor& p, RulesTypeFamily family) {
  Names out;
  // The lookup yields a pointer that can be null when the family has no list; the result is then
  // empty, the same as for a list without entries.
  if (const auto* list = rules::native_processing::processed_type::family_list(p.registry.families, family)) {
    for (const auto& t : *list) out.push_back(t.native_stored_id);
  }
  return out;
}

// A type reference has three states: TypeRef() is unset, this one is set to "none", and name_ref
// is set to a type. Tests compare all three, because a default may fill an unset reference while
// "none" is a value in its own right.
TypeRef none_ref() { return TypeRef(std::optional<std::string>()); }
TypeRef name_ref(std::string name) { return TypeRef(std::optional<std::string>(std::move(name))); }

// --- Retail keys -------------------------------------------------------------

TEST(HouseFamily, ParentAndColourOfACountrySection) {
  // The colour list order matters: Green sits at position 3, and a country's scheme is stored as 2
  // * position + 1, which gives 7.
  RulesPassProcessor p = with_types("[Countries]\n0=Alpha\n1=Beta\n[Colors]\nA=1\nB=2\nC=3\nGreen=4\n");
  // Both countries start with a value that differs from the default, so the test can tell an
  // overwritten field from one that was left alone.
  type(p, RulesTypeFamily::Country, 0).country_parent = "Earlier";
  type(p, RulesTypeFamily::Country, 1).country_color_scheme = 3;
  process_house_family(p,
                       ini("[Alpha]\nColor=green\n[Beta]\nParentCountry=ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\n"
                           "Color=Mauve\n"),
                       true);
  const ProcessedType& alpha = type(p, RulesTypeFamily::Country, 0);
  EXPECT_EQ(alpha.country_parent, "Alpha");  // no key: the country's own name
  EXPECT_EQ(alpha.country_color_scheme, 7);  // position 3, odd index
  const ProcessedType& beta = type(p, RulesTypeFamily::Country, 1);
  // The parent name is cut to 24 characters: the value has 30, and the copy ends at X.
  EXPECT_EQ(beta.country_parent, "ABCDEFGHIJKLMNOPQRSTUVWX");
  // Mauve is no listed colour, so the lookup fails and the earlier scheme 3 stays.
  EXPECT_EQ(beta.country_color_scheme, 3);
  // A country without a section in the pass keeps everything.
  type(p, RulesTypeFamily::Country, 1).country_parent = "Kept";
  process_house_family(p, ini("[Alpha]\n"), true);
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 1).country_parent, "Kept");
}

TEST(HouseFamily, TheDefaultCountryStateHoldsTheRecordsOfCountryZero) {
  // A default-constructed state is not blank. Comparisons with OnyxCountryState{} elsewhere
  // therefore compare against these texts, and a country built from its own id can hold others.
  const OnyxCountryState state;
  EXPECT_EQ(state.loading.name, "Name:Americans");
  EXPECT_EQ(state.loading.file, "ls%sustates.shp");
  EXPECT_EQ(state.presentation.flag, "usai.pcx");
  EXPECT_EQ(state.presentation.status, "STT:PlayerSideAmerica");
}

TEST(HouseFamily, VeteranListsConstructInTheStockWayAndNotInTheOnyxWay) {
  const std::string_view text = "[Alpha]\nVeteranInfantry=E1,NewGuy,none\nVeteranUnits=<none>\n";
  {
    // The object sets the way for as long as it lives, so each block has its own way and its own
    // processor, and nothing carries over from one to the other.
    OnyxWay way(rules::onyx_switch::kStockWay);
    RulesPassProcessor p = with_types("[Countries]\n0=Alpha\n[InfantryTypes]\n0=e1\n");
    process_house_family(p, ini(text), true);
    const CountryVeterancyState& state = type(p, RulesTypeFamily::Country, 0).country_veterancy;
    // E1 resolves to the registered spelling e1, NewGuy is unknown and gets constructed, and the
    // entry none is skipped rather than turned into a type.
    EXPECT_EQ(state.infantry, (Names{"e1", "NewGuy"}));
    EXPECT_EQ(state.units, Names{});
    EXPECT_EQ(names(p, RulesTypeFamily::Infantry), (Names{"e1", "NewGuy"}));
    EXPECT_EQ(state.onyx, OnyxCountryState{});  // no Onyx step
  }
  {
    OnyxWay way(rules::onyx_switch::kOnyxWay);
    RulesPassProcessor p = with_types("[Countries]\n0=Alpha\n[InfantryTypes]\n0=e1\n");
    // The text has no aircraft key, so this value shows whether a missing key clears a list or
    // leaves it.
    type(p, RulesTypeFamily::Country, 0).country_veterancy.aircraft = {"KEPT"};
    process_house_family(p, ini(text), true);
    const CountryVeterancyState& state = type(p, RulesTypeFamily::Country, 0).country_veterancy;
    // In the Onyx way an unknown name is dropped: NewGuy reaches neither this list nor the
    // infantry registry checked below.
    EXPECT_EQ(state.infantry, Names{"e1"});
    EXPECT_EQ(state.aircraft, Names{"KEPT"});
    EXPECT_EQ(names(p, RulesTypeFamily::Infantry), Names{"e1"});
  }
}

TEST(HouseFamily, SideMembershipFollowsTheCountrysSide) {
  OnyxWay way(rules::onyx_switch::kStockWay);
  RulesPassProcessor p = with_types("[Countries]\n0=C0\n1=C1\n2=C2\n3=C3\n4=C4\n[Sides]\n");
  // This refers to the family's list and not to one side, so it still shows the list correctly
  // after the pass has constructed a third side.
  auto& sides = p.registry.families[RulesTypeFamily::Side];
  sides.emplace_back("SideA");
  sides.emplace_back("SideB");
  // The country index is used as a position in the old side's list, not searched for as a value.
  // Country 0 leaving side 0 therefore erases the 3 at position 0 and {3, 0} becomes {0}; country
  // 3 joining later makes it {0, 3}.
  sides[0].side_country_members = {3, 0};
  // Countries 0 and 2 start on side 0, although the member list above holds no 2. The index and
  // the list are separate data, and the pass works with each as it finds it.
  for (std::size_t i : {0u, 2u}) type(p, RulesTypeFamily::Country, i).country_side_index = 0;
  process_house_family(p,
                       ini("[C0]\nSide=sideb\n[C2]\nSide=SideB\n[C3]\nSide=SideA\n[C4]\nSide=\n"
                           "[C1]\nSide=SideC\n"),
                       true);
  // Country 0 removes position 0 of A's list; country 2 finds no position 2;
  // country 3 joins A.
  EXPECT_EQ(sides[0].side_country_members, (Ints{0, 3}));
  // Names match without regard to case: sideb and SideB lead both countries to the same side, and
  // each appends its own index.
  EXPECT_EQ(sides[1].side_country_members, (Ints{0, 2}));
  // A new side is constructed; a country from no side only joins; the same
  // side or an empty value changes nothing.
  EXPECT_EQ(names(p, RulesTypeFamily::Side), (Names{"SideA", "SideB", "SideC"}));
  // Country 1 had no side, so there is no old list to remove it from; it just becomes the first
  // member of the new one.
  EXPECT_EQ(sides[2].side_country_members, Ints{1});
  Ints side_of;
  for (const auto& country : p.registry.families[RulesTypeFamily::Country])
    side_of.push_back(country.country_side_index);
  // The value -1 means no side. Country 4 keeps it because an empty Side value counts as no value.
  EXPECT_EQ(side_of, (Ints{1, 2, 1, 0, -1}));
}

TEST(HouseFamily, ASideBeyondTheBoundLeavesTheCountrysSide) {
  OnyxWay way(rules::onyx_switch::kStockWay);
  RulesPassProcessor p = with_types("[Countries]\n0=C0\n");
  auto& sides = p.registry.families[RulesTypeFamily::Side];
  // Fills the side list to its bound of 256, so that the next unknown name cannot be constructed.
  for (int i = 0; i < 256; ++i) sides.emplace_back("Side" + std::to_string(i));
  type(p, RulesTypeFamily::Country, 0).country_side_index = 5;
  // Drops the messages logged so far, so the check after the pass sees those of this pass alone.
  rules_test::capture_logs().take();
  process_house_family(p, ini("[C0]\nSide=Another\n"), true);
  EXPECT_EQ(rules_test::capture_logs().take_messages(),
            std::vector<std::string>{"Side Another not allocated: TILMARK supports at most 256"});
  // The failed allocation leaves the index at 5 instead of resetting it to -1, and the list does
  // not grow.
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 0).country_side_index, 5);
  EXPECT_EQ(sides.size(), 256u);
}

TEST(HouseFamily, AStockPassReadsCountriesAndTheNPatchSides) {
  OnyxWay way(rules::onyx_switch::kStockWay);
  RulesPassProcessor p = fresh();
  // This flag lets a stock pass read side sections at all; the starting index of 3 then limits
  // which ones.
  p.registry.npatch_side_extensions = true;
  const IniFile art;
  const rules::sound_ini::EvaRegistry eva;
  const rules::sound_ini::SoundRegistry sounds;
  // A whole pass runs here, so the lists and the sections that refer to them come from one text.
  // In [Sides] the key is the side's name, which makes S3 the side with index 3.
  const IniFile pass =
      ini("[Colors]\nRed=1\nBlue=2\n[Countries]\n0=C0\n1=C1\n[Sides]\nS0=C0\nS1=x\nS2=x\nS3=x\n"
          "[C1]\nSide=S3\nColor=blue\n[S0]\nSidebar.MixFileIndex=7\n[S3]\nSidebar.MixFileIndex=9\n");
  ASSERT_TRUE(p.apply_pass(pass, art, eva, true, sounds));
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 1).country_side_index, 3);
  // Blue is at position 1, so the scheme is 2 * 1 + 1 = 3. That it equals the side index above is
  // chance.
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 1).country_color_scheme, 3);
  EXPECT_EQ(type(p, RulesTypeFamily::Side, 3).side_country_members, Ints{1});
  // Without the Onyx way only the sides from index 3 are read, as NPatch reads.
  EXPECT_FALSE(type(p, RulesTypeFamily::Side, 0).onyx_side);
  // Has to be an assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(type(p, RulesTypeFamily::Side, 3).onyx_side);
  EXPECT_EQ(type(p, RulesTypeFamily::Side, 3).onyx_side->fields_.sidebar_mix_file_index, 9);
  // The processor records which keys it read and for whom. S0 has the same key in the text, yet no
  // NPatch read is recorded for it, which confirms that its section was skipped and not merely
  // read without effect.
  EXPECT_TRUE(p.key_reads.contains(rules::onyx_switch::ReadKind::NPatch, "S3", "Sidebar.MixFileIndex"));
  EXPECT_FALSE(p.key_reads.contains(rules::onyx_switch::ReadKind::NPatch, "S0", "Sidebar.MixFileIndex"));
}

// --- Onyx state of countries -------------------------------------------------

TEST(HouseFamily, OnyxCountryWithoutSectionGetsItsLoadingColourOnce) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = with_types("[Countries]\n0=C0\n1=C1\n2=C2\n[Colors]\nRed=1\nsovietload=2\nPurple=3\n");
  // Side 1 leads to the colour sovietload and side 2 to Purple, while side 7 leads to none. The
  // loading colour is stored as 2 * position, so positions 1 and 2 give 2 and 4, unlike the odd
  // index of a country's own scheme.
  const std::array<std::int32_t, 3> sides = {1, 2, 7};
  for (std::size_t i = 0; i < 3; ++i) type(p, RulesTypeFamily::Country, i).country_side_index = sides[i];
  type(p, RulesTypeFamily::Country, 2).country_veterancy.onyx.loading.color = 40;
  process_house_family(p, ini("[Other]\n"), true);
  std::vector<std::int32_t> colors;
  for (const auto& country : p.registry.families[RulesTypeFamily::Country]) {
    // The phase reaches 2 even though the text has no section for these countries; the section is
    // not what drives the phase.
    EXPECT_EQ(country.country_veterancy.onyx.phase, 2);
    colors.push_back(country.country_veterancy.onyx.loading.color);
  }
  EXPECT_EQ(colors, (std::vector<std::int32_t>{2, 4, 40}));  // even index; side 7 keeps it
  // The colour comes from the side only in the first Onyx pass.
  type(p, RulesTypeFamily::Country, 0).country_side_index = 2;
  process_house_family(p, ini("[Other]\n"), true);
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx.loading.color, 2);
}

TEST(HouseFamily, OnyxCountryInheritsItsParentOnce) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p =
      with_types("[Countries]\n0=Child\n1=Parent\n2=Orphan\n[BuildingTypes]\n0=Plant\n1=Lab\n2=Barracks\n");
  // The parent is filled by hand before the pass, because the child copies what the parent holds
  // at the moment the child is read.
  OnyxCountryState& parent = type(p, RulesTypeFamily::Country, 1).country_veterancy.onyx;
  parent.buildings = {"Lab"};
  parent.power_plants = {"Plant"};
  parent.degrades = false;
  parent.gives_bounty = false;
  parent.presentation.list_index = 4;
  parent.presentation.flag = "parent.pcx";
  parent.paradrop.counts = {3};
  // Set on the child before it inherits, to show that this weight survives the copy from the
  // parent.
  type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx.presentation.ai_random_weight = 9;
  // The child is read before the parent's own keys of this pass.
  process_house_family(p,
                       ini("[Child]\nParentCountry=PARENT\nVeteranBuildings=Barracks,Nothing\n"
                           "[Parent]\nVeteranBuildings=Plant\nListIndex=20\n[Orphan]\nParentCountry=none\n"),
                       true);
  const OnyxCountryState& child = type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx;
  EXPECT_TRUE(child.parent_initialized);
  EXPECT_EQ(child.buildings, Names{"Barracks"});  // its own key replaces the inherited list
  EXPECT_EQ(child.power_plants, Names{"Plant"});
  EXPECT_EQ(child.degrades, std::optional<bool>(false));
  EXPECT_TRUE(child.gives_bounty);  // not inherited
  // Inheriting stores the parent's index plus one, so 4 gives 5. Had the parent's ListIndex=20
  // been read first, the result would be 21.
  EXPECT_EQ(child.presentation.list_index, 5);
  EXPECT_EQ(child.presentation.flag, std::optional<std::string>("parent.pcx"));
  EXPECT_EQ(child.presentation.ai_random_weight, std::optional<std::int32_t>(9));
  EXPECT_EQ(child.paradrop.counts, Ints{3});
  // The step counts as done even when the parent is none, so a country without a parent does not
  // get a second chance in a later pass.
  EXPECT_TRUE(type(p, RulesTypeFamily::Country, 2).country_veterancy.onyx.parent_initialized);
  // A later pass does not inherit again.
  type(p, RulesTypeFamily::Country, 1).country_veterancy.onyx.power_plants = {"Lab"};
  process_house_family(p, ini("[Child]\nParentCountry=Parent\nListIndex=8\n"), true);
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx.power_plants, Names{"Plant"});
  // The child's own key is stored as given: 8, without the one that inheriting adds.
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx.presentation.list_index, 8);
}

TEST(HouseFamily, OnyxCountryKeys) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = with_types(
      "[Countries]\n0=C0\n[InfantryTypes]\n0=GI\n[VehicleTypes]\n0=Tank\n[AircraftTypes]\n0=Plane\n"
      "[Animations]\n0=Chute\n[BuildingTypes]\n0=Plant\n[Colors]\nRed=1\nBlue=2\n");
  const std::string_view text =
      "[C0]\nAI.PowerPlants=plant,Missing\nParachute.Anim=CHUTE\nParaDrop.Aircraft=nothing\n"
      "ParaDrop.Types=tank,gi,x\nParaDrop.Num=2,bad,3\nLoadScreenText.Color=blue\nDegrades=no\nCanBeDriven=yes\n"
      "RandomSelectionWeight=6\nStartInMultiplayer.Types=Tank,None,GI,Missing\nStartInMultiplayer.WithConst=yes\n"
      "GivesBounty=no\nFile.Flag=FLAG.PCX\n";
  // The last argument tells whether this is the root layer. It is false here, which is why the
  // flag file in the text has no effect until the second call.
  process_house_family(p, ini(text), false);
  // This reference is kept across both passes, so the checks after the second call see the updated
  // state.
  const OnyxCountryState& onyx = type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx;
  EXPECT_EQ(onyx.power_plants, Names{"Plant"});
  EXPECT_EQ(onyx.paradrop.parachute_anim, std::optional<std::string>("Chute"));
  // The name is no listed aircraft and there was no earlier value, so the field stays unset.
  EXPECT_FALSE(onyx.paradrop.aircraft);
  // One list may mix vehicles and infantry. Entries keep the order of the text and take the
  // registered spelling, and the unknown x is dropped.
  EXPECT_EQ(onyx.paradrop.types, (Names{"Tank", "GI"}));
  // An entry that is no number is dropped and the later ones move up: 2,bad,3 becomes {2, 3}. Each
  // list is filtered by itself, so an entry lost in one does not remove its partner in the other.
  EXPECT_EQ(onyx.paradrop.counts, (Ints{2, 3}));
  // Blue is at position 1, and a loading colour is stored as twice the position.
  EXPECT_EQ(onyx.loading.color, 2);
  EXPECT_EQ(onyx.degrades, std::optional<bool>(false));
  EXPECT_EQ(onyx.can_be_driven, std::optional<bool>(true));
  EXPECT_EQ(onyx.presentation.random_weight, 6);
  ASSERT_TRUE(onyx.start_in_multiplayer_types);
  // None and Missing are both skipped, so the four entries leave two. The category is stored next
  // to the id because ids from several families share this list.
  ASSERT_EQ(onyx.start_in_multiplayer_types->size(), 2u);
  EXPECT_EQ((*onyx.start_in_multiplayer_types)[0].id, "Tank");
  EXPECT_EQ((*onyx.start_in_multiplayer_types)[0].category, rules::object_type::ObjectCategory::Vehicle);
  EXPECT_EQ((*onyx.start_in_multiplayer_types)[1].id, "GI");
  EXPECT_TRUE(onyx.start_in_multiplayer_with_const);
  EXPECT_FALSE(onyx.gives_bounty);
  // Not the root layer: the flag file is left as the country's own id gave it.
  EXPECT_EQ(onyx.presentation.flag, std::optional<std::string>("rani.pcx"));
  process_house_family(p, ini("[C0]\nFile.Flag=FLAG.PCX\nStartInMultiplayer.Types=<DEFAULT>\n"), true);
  // File names are stored in lower case.
  EXPECT_EQ(onyx.presentation.flag, std::optional<std::string>("flag.pcx"));
  // The default marker unsets the list, which differs from a present but empty one.
  EXPECT_FALSE(onyx.start_in_multiplayer_types);
}

TEST(HouseFamily, CountryPresentationReadsAndInherits) {
  using rules::onyx_country_presentation::OnyxCountryPresentation;
  OnyxCountryPresentation presentation = rules::onyx_country_presentation::for_country_id("Neutral");
  const IniFile file =
      ini("[C]\nFile.Taunt=<NONE>\nMenuText.Status=none\nFile.ObserverFlag=0123456789012345678901234567890123456789\n"
          "File.Flag=none\nFile.ObserverFlagAltPalette=yes\nAIRandomSelectionWeight=3\nListIndex=x\n");
  // The two read methods take different keys from one section: this one the texts and file names,
  // read_common the weight and the list index.
  presentation.read_primary(file.section_or_empty("C"));
  EXPECT_FALSE(presentation.taunt);
  EXPECT_FALSE(presentation.flag);
  // File keys treat none as no value, but a menu text keeps the word as ordinary text.
  EXPECT_EQ(presentation.status, std::optional<std::string>("none"));
  // The value has 40 characters and is cut to 31.
  EXPECT_EQ(presentation.observer_flag, std::optional<std::string>("0123456789012345678901234567890"));
  EXPECT_TRUE(presentation.observer_flag_alt_palette);
  presentation.read_common(file.section_or_empty("C"));
  EXPECT_EQ(presentation.ai_random_weight, std::optional<std::int32_t>(3));
  // The text x is no number, so the index stays at its earlier value of 100.
  EXPECT_EQ(presentation.list_index, 100);
  OnyxCountryPresentation parent;
  // The largest value makes the added one overflow, which has to wrap as in two's complement
  // rather than be undefined.
  parent.list_index = INT32_MAX;
  parent.random_weight = 7;
  presentation.inherit_from(parent);
  // The parent has no observer flag, and inheriting copies that too, so the child's own flag is
  // lost.
  EXPECT_FALSE(presentation.observer_flag);
  EXPECT_EQ(presentation.list_index, INT32_MIN);  // wrapping addition
  EXPECT_EQ(presentation.random_weight, 7);
  // This weight is left out of inheriting, so the 3 read above remains.
  EXPECT_EQ(presentation.ai_random_weight, std::optional<std::int32_t>(3));
}

TEST(HouseFamily, FrozenOnyxCountryIsLeft) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = with_types("[Countries]\n0=C0\n[BuildingTypes]\n0=Plant\n");
  // A pass leaves a country at phase 2. With 3 the Onyx step leaves the state alone, so even a
  // valid key for a registered building is ignored.
  type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx.phase = 3;
  process_house_family(p, ini("[C0]\nAI.PowerPlants=Plant\n"), true);
  EXPECT_EQ(type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx.phase, 3);
  EXPECT_TRUE(type(p, RulesTypeFamily::Country, 0).country_veterancy.onyx.power_plants.empty());
}

// --- Sides -------------------------------------------------------------------

struct SideFixture {
  // The name E1 occurs as infantry and, in lower case, as a vehicle. The spelling in a result
  // therefore shows which family a lookup found first.
  RulesPassProcessor p = with_types(
      "[InfantryTypes]\n0=E1\n1=Eng\n[VehicleTypes]\n0=Seeker\n1=e1\n[AircraftTypes]\n0=pdplane\n"
      "[BuildingTypes]\n0=Wall\n1=Tower\n[Animations]\n0=Chute\n[Colors]\nRed=1\nYellow=2\n");
  rules::sound_ini::EvaRegistry eva;
  // Must stay below p: members are initialized in the order of their declaration, and this one is
  // collected from p's registry.
  SideRegisteredTypes types = SideRegisteredTypes::collect(p.registry.families);

  // The state comes in by value and the changed copy is returned, so a caller can start several
  // later passes from one saved state without altering it.
  OnyxSideState read(std::string_view name, std::int32_t index, std::string_view text,
                     OnyxSideState state = OnyxSideState{}) {
    OnyxSideState::read_pass(state, name, index, ini(text), eva, types, p);
    return state;
  }
};

TEST(OnyxSideState, DefaultsByNameAndIndex) {
  SideFixture f;
  // An empty text supplies no keys, so what comes back are the defaults installed by the first
  // pass.
  const OnyxSideState elm = f.read("elm", 0, "");
  EXPECT_EQ(elm.phase, 2);
  EXPECT_EQ(elm.fields_.message_text_color_index, 11);
  EXPECT_EQ(elm.fields_.eva_voice_index, 1);
  EXPECT_EQ(elm.fields_.tooltip_color, (std::array<std::uint8_t, 3>{255, 255, 0}));
  EXPECT_EQ(elm.fields_.campaign_score_background, std::optional<std::string>("ASCRBKMD.SHP"));
  // This default appears because the fixture registers the plane; the bare processor below shows
  // the other case.
  EXPECT_EQ(elm.fields_.paradrop_aircraft, name_ref("pdplane"));
  const OnyxSideState third = f.read("ThirdSide", 1, "");
  EXPECT_EQ(third.fields_.eva_voice_index, 2);
  EXPECT_EQ(third.fields_.sidebar_mix_file_index, 2);
  EXPECT_TRUE(third.fields_.sidebar_zudo_file_names);
  EXPECT_EQ(third.fields_.campaign_score_palette, std::optional<std::string>("SSCORE.PAL"));
  EXPECT_EQ(third.fields_.multiplayer_score_win_theme, std::optional<std::string>("SCORE"));
  EXPECT_FALSE(third.fields_.graphical_text_image);
  const OnyxSideState other = f.read("Ash", 7, "");
  EXPECT_EQ(other.fields_.message_text_color_index, 21);
  EXPECT_EQ(other.fields_.tooltip_color, (std::array<std::uint8_t, 3>{164, 210, 255}));
  EXPECT_EQ(other.fields_.multiplayer_score_bars, std::optional<std::string>("mpyscrnlbar~~.pcx"));
  // Without a registered plane the aircraft is none, not unset.
  RulesPassProcessor bare = fresh();
  OnyxSideState state;
  // The types are collected from the bare registry as well, so neither the collected lists nor the
  // processor offers a plane.
  OnyxSideState::read_pass(state, "Ash", 0, ini(""), f.eva, SideRegisteredTypes::collect(bare.registry.families), bare);
  EXPECT_EQ(state.fields_.paradrop_aircraft, none_ref());
}

TEST(OnyxSideState, KeysOfASideSection) {
  SideFixture f;
  const OnyxSideState state =
      f.read("Ash", 0,
             "[Ash]\nCrew=e1\nEngineer=Nobody\nTechnician=NONE\nAI.BaseDefenses=tower,x,WALL\n"
             "AI.BaseDefenseCounts=2,x,4\nEVA.Tag=russian\nParachute.Anim=chute\n"
             "ParaDrop.Aircraft=<none>\nParaDrop.Types=E1,SEEKER,e1,zzz\nParaDrop.Num=<Default>\n"
             "Sidebar.MixFileIndex=5\nSidebar.ZudoFileNames=yes\nToolTipColor=300,2,3\n"
             "SurvivorDivisor=7\nMessageTextColor=yellow\nHunterSeeker=seeker\n"
             "CampaignScore.Background=0123456789012345678901234567890123456789\n"
             "GraphicalText.Image=<NONE>\nDialogBackground.Image=dlg.shp\n");
  const auto& s = state.fields_;
  // The stored name is the registered spelling, not the one written in the key.
  EXPECT_EQ(s.crew, name_ref("E1"));
  EXPECT_EQ(s.engineer, TypeRef());  // names no infantry: stays unset
  EXPECT_EQ(s.technician, none_ref());
  // Unknown names are dropped and the rest keep their order. Here the counts also lose their
  // second entry, so 4 still stands next to Wall.
  EXPECT_EQ(s.base_defenses, (std::optional<Names>(Names{"Tower", "Wall"})));
  EXPECT_EQ(s.base_defense_counts, (std::optional<Ints>(Ints{2, 4})));
  EXPECT_EQ(s.eva_voice_index, 1);
  EXPECT_EQ(s.parachute_anim, name_ref("Chute"));
  EXPECT_EQ(s.paradrop_aircraft, none_ref());
  // The infantry entry wins over the vehicle of the same name, so both E1 and e1 give E1.
  // Duplicates are kept, while zzz is dropped.
  EXPECT_EQ(s.paradrop_types, (std::optional<Names>(Names{"E1", "Seeker", "E1"})));
  EXPECT_FALSE(s.paradrop_num);
  EXPECT_EQ(s.sidebar_mix_file_index, 5);
  EXPECT_TRUE(s.sidebar_zudo_file_names);
  // A component keeps its low eight bits: 300 - 256 = 44.
  EXPECT_EQ(s.tooltip_color, (std::array<std::uint8_t, 3>{44, 2, 3}));
  EXPECT_EQ(s.survivor_divisor, std::optional<std::int32_t>(7));
  EXPECT_EQ(s.message_text_color_index, 2);  // even index of position 1
  EXPECT_EQ(s.hunter_seeker, name_ref("Seeker"));
  EXPECT_EQ(s.campaign_score_background, std::optional<std::string>("0123456789012345678901234567890"));
  EXPECT_FALSE(s.graphical_text_image);
  EXPECT_EQ(s.dialog_background_image, std::optional<std::string>("dlg.shp"));

  // A later pass changes only what it gives; the defaults are not installed again.
  const OnyxSideState later = f.read("Ash", 0,
                                     "[Ash]\nAI.BaseDefenses=,,\nToolTipColor=1,2\nEVA.Tag=unknown\n"
                                     "MessageTextColor=<none>\nCrew=Eng\n",
                                     state);
  // Separators without names give a list that is present and empty. It replaces the earlier list,
  // whereas a key without a value would leave it.
  EXPECT_EQ(later.fields_.base_defenses, std::optional<Names>(Names{}));
  // Two components do not make a colour, so the old one stays whole instead of being changed in
  // part.
  EXPECT_EQ(later.fields_.tooltip_color, (std::array<std::uint8_t, 3>{44, 2, 3}));
  // An unknown tag leaves the voice index as it was; the explicit none further below sets it to
  // -1.
  EXPECT_EQ(later.fields_.eva_voice_index, 1);
  EXPECT_EQ(later.fields_.message_text_color_index, -1);
  EXPECT_EQ(later.fields_.crew, name_ref("Eng"));
  EXPECT_EQ(later.fields_.sidebar_mix_file_index, 5);
  // Starts again from the first state, not from the later one, so the list that is unset here was
  // {Tower, Wall} before.
  const OnyxSideState none_tag = f.read("Ash", 0, "[Ash]\nEVA.Tag=<none>\nAI.BaseDefenses=<DEFAULT>\n", state);
  EXPECT_EQ(none_tag.fields_.eva_voice_index, -1);
  EXPECT_FALSE(none_tag.fields_.base_defenses);
}

TEST(OnyxSideState, UnknownPhaseFreezesTheState) {
  SideFixture f;
  // Takes one value below and one above the phases that a pass handles. The whole state must stay
  // equal, so neither keys nor defaults may be applied.
  for (std::int32_t phase : {-1, 3}) {
    OnyxSideState frozen;
    frozen.phase = phase;
    EXPECT_EQ(f.read("Ash", 0, "[Ash]\nCrew=E1\n", frozen), frozen);
  }
}

TEST(OnyxSideState, PassReadsEverySideOnlyTheOnyxWay) {
  auto run = [](bool onyx) {
    // The flag sets the scoped way and is also passed to the call below, so the two agree in each
    // run.
    OnyxWay way(OnyxWay::mode_of(onyx));
    RulesPassProcessor p = fresh();
    p.registry.npatch_side_extensions = true;
    for (std::string_view name : {"S0", "S1", "S2", "S3"})
      p.registry.families[RulesTypeFamily::Side].emplace_back(std::string(name));
    rules::sound_ini::EvaRegistry eva;
    rules::native_processing::onyx_house_state::read_side_extensions(p, ini("[S3]\nSidebar.MixFileIndex=9\n"), eva,
                                                                     onyx);
    std::vector<bool> read;
    for (const auto& side : p.registry.families[RulesTypeFamily::Side]) read.push_back(side.onyx_side.has_value());
    // S3 is read in both runs, so its optional holds a value here either way.
    EXPECT_EQ(p.registry.families[RulesTypeFamily::Side][3].onyx_side->fields_.sidebar_mix_file_index, 9);
    return read;
  };
  EXPECT_EQ(run(true), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(run(false), (std::vector<bool>{false, false, false, true}));
}

TEST(OnyxValueReaders, TypeReferencesListsAndNumbers) {
  namespace h = rules::native_processing::onyx_house_state;
  RulesPassProcessor p = with_types("[Warheads]\n0=Boom\n[Animations]\n0=Fire\n[VehicleTypes]\n0=Tank\n");
  const IniFile file =
      ini("[S]\nW1=boom\nW2=<None>\nW3=Missing\nL1=<DEFAULT>\nL2=fire, x ,FIRE\nL3=\nN1=1,x,-2\nN2=<default>\n"
          "V1=tank\nV2=NONE\nV3=x\n");
  const auto& s = file.section_or_empty("S");
  using F = RulesTypeFamily;
  // These readers return the new value and take the current one as an argument, so each check can
  // pick its own starting value.
  EXPECT_EQ(h::read_onyx_type_ref(s, "W1", TypeRef(), p, F::Warhead), name_ref("Boom"));
  EXPECT_EQ(h::read_onyx_type_ref(s, "W2", name_ref("Boom"), p, F::Warhead), none_ref());
  // An unknown name returns the current value; none is the starting value here, so the result is
  // none as well and not unset.
  EXPECT_EQ(h::read_onyx_type_ref(s, "W3", none_ref(), p, F::Warhead), none_ref());
  EXPECT_EQ(h::read_onyx_type_ref(s, "Absent", TypeRef(), p, F::Warhead), TypeRef());
  EXPECT_EQ(h::read_onyx_type_ref(s, "L2", TypeRef(), p, F::Animation), TypeRef());  // the whole value is one name

  // Looks a name up without constructing it and returns the registered spelling, or nothing, which
  // makes the list reader drop the entry.
  auto existing_anim = [&](std::string_view name) -> std::optional<std::string> {
    if (auto index = p.find_existing(F::Animation, name)) return p.resolved_type_key(F::Animation, *index);
    return std::nullopt;
  };
  const std::optional<Names> kept = Names{"kept"};
  EXPECT_FALSE(h::read_nullable_type_vector<std::string>(s, "L1", kept, existing_anim));
  // Spaces around an entry are trimmed, x is dropped, and both spellings of fire give Fire, so a
  // name can occur twice.
  EXPECT_EQ(h::read_nullable_type_vector<std::string>(s, "L2", kept, existing_anim),
            (std::optional<Names>(Names{"Fire", "Fire"})));
  EXPECT_EQ(h::read_nullable_type_vector<std::string>(s, "L3", kept, existing_anim), kept);  // empty is absent
  EXPECT_EQ(h::read_nullable_int_vector(s, "N1", std::nullopt), (std::optional<Ints>(Ints{1, -2})));
  EXPECT_FALSE(h::read_nullable_int_vector(s, "N2", Ints{5}));
  EXPECT_EQ(h::read_nullable_int_vector(s, "Absent", Ints{5}), std::optional<Ints>(Ints{5}));
  // The default marker empties this kind of list, while the nullable reader above turns the same
  // text into an unset value.
  EXPECT_EQ(h::read_valueable_int_vector(s, "N2", Ints{5}), Ints{});
  EXPECT_EQ(h::read_valueable_int_vector(s, "Absent", Ints{5}), Ints{5});

  // Added before collecting, so that two entries differ just in case and the lookup has to choose
  // between them.
  p.registry.families[F::Animation].emplace_back(std::string("FIRE"));
  const auto types = SideRegisteredTypes::collect(p.registry.families);
  EXPECT_EQ(SideRegisteredTypes::find(types.animation, "fIRE"), std::optional<std::string>("Fire"));  // first wins
  const std::optional<std::string> current = "Old";
  EXPECT_EQ(h::read_valueable_type(s, "V1", current, types.vehicle), std::optional<std::string>("Tank"));
  // None clears the current value, while the unknown name in the next check leaves it.
  EXPECT_FALSE(h::read_valueable_type(s, "V2", current, types.vehicle));
  EXPECT_EQ(h::read_valueable_type(s, "V3", current, types.vehicle), current);
}

// --- Hash and saved forms ----------------------------------------------------

std::uint64_t hash_of(const CountryVeterancyState& state) {
  util::state_hasher::StateHasher hasher;
  state.hash(hasher);
  return hasher.finish();
}

TEST(CountryVeterancyState, UntouchedOnyxStateAddsNothingToTheHash) {
  CountryVeterancyState state;
  state.infantry = {"E1"};
  // Writes by hand what a state without Onyx changes must feed to the hasher: the count, the bytes
  // and a closing 255 for the one infantry name, then a zero count for each of the two empty
  // lists.
  util::state_hasher::StateHasher lists;
  const std::string_view e1 = "E1";
  lists.write_usize(1);
  lists.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(e1.data()), e1.size()));
  lists.write_u8(255);
  lists.write_usize(0);
  lists.write_usize(0);
  EXPECT_EQ(hash_of(state), lists.finish());

  // Unset, false and true have to give three different hashes, so the presence of the flag is
  // hashed as well as its value.
  CountryVeterancyState degrades = state;
  degrades.onyx.degrades = false;
  CountryVeterancyState degrades_true = state;
  degrades_true.onyx.degrades = true;
  EXPECT_NE(hash_of(degrades), hash_of(state));
  EXPECT_NE(hash_of(degrades), hash_of(degrades_true));
  // Loading and presentation only decide whether the Onyx part is written.
  CountryVeterancyState loading_a = state;
  // Leaving the default makes the Onyx part appear in the hash, but the 4 itself is not written.
  // Another change, to the list index, therefore gives the same hash.
  loading_a.onyx.loading.color = 4;
  CountryVeterancyState loading_b = state;
  loading_b.onyx.presentation.list_index = 9;
  EXPECT_NE(hash_of(loading_a), hash_of(state));
  EXPECT_EQ(hash_of(loading_a), hash_of(loading_b));
  // Every other Onyx value counts.
  auto changed = [&](auto change) {
    CountryVeterancyState other = loading_a;
    change(other.onyx);
    return hash_of(other) != hash_of(loading_a);
  };
  EXPECT_TRUE(changed([](OnyxCountryState& o) { o.paradrop.counts = {1}; }));
  // An empty string is still a set value and must hash differently from an unset one; the empty
  // list in the next check follows the same rule.
  EXPECT_TRUE(changed([](OnyxCountryState& o) { o.paradrop.aircraft = ""; }));
  EXPECT_TRUE(changed([](OnyxCountryState& o) { o.start_in_multiplayer_types.emplace(); }));
  EXPECT_TRUE(changed([](OnyxCountryState& o) { o.start_in_multiplayer_with_const = true; }));
  EXPECT_TRUE(changed([](OnyxCountryState& o) { o.gives_bounty = false; }));
  EXPECT_TRUE(changed([](OnyxCountryState& o) { o.can_be_driven = false; }));
}

// Adds the bare bytes without a length or an end mark, so the caller writes those where the layout
// has them.
void write_bytes(util::state_hasher::StateHasher& hasher, std::string_view text) {
  hasher.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(CountryVeterancyState, ConfigurationHashSectionOrdersByUpperCasedId) {
  CountryVeterancyState first;
  first.units = {"Tank"};
  const CountryVeterancyState second;
  // Given in the opposite of the expected order, so the listing has to sort and cannot just follow
  // its input.
  const std::pair<std::string_view, const CountryVeterancyState*> countries[] = {{"beta", &first}, {"Alpha", &second}};
  util::state_hasher::StateHasher written;
  rules::native_processing::onyx_house_state::write_country_veterancy_listing(written, countries);
  util::state_hasher::StateHasher expected;
  // The heading is written with its length first, 29 characters, then come the number of countries
  // and each id in capitals, closed by 255 and followed by that country's own hash input.
  expected.write_usize(29);
  write_bytes(expected, "country-starting-veterancy-v1");
  expected.write_usize(2);
  write_bytes(expected, "ALPHA");
  expected.write_u8(255);
  second.hash(expected);
  write_bytes(expected, "BETA");
  expected.write_u8(255);
  first.hash(expected);
  EXPECT_EQ(written.finish(), expected.finish());
}

TEST(CountryVeterancyState, SavedFormRoundTripsAndOlderLayoutsGiveBounty) {
  CountryVeterancyState state;
  state.units = {"Tank"};
  state.onyx.phase = 2;
  state.onyx.gives_bounty = false;
  // Uses an optional list of records with a category and an id, so the saved form has to carry
  // nested data and not just flags.
  state.onyx.start_in_multiplayer_types = std::vector<rules::superweapon_type::TechnoTypeReference>{
      {rules::object_type::ObjectCategory::Aircraft, "Plane"}};
  const auto bytes = saved_test::bytes_of(state);
  auto read = sc::deserialize<CountryVeterancyState>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, state);
  // One missing byte must make the read fail instead of giving a partly filled state.
  EXPECT_FALSE(sc::deserialize<CountryVeterancyState>(std::span(bytes).first(bytes.size() - 1)));
  auto text = sc::to_json_text(state);
  ASSERT_TRUE(text);
  auto json = sc::from_json_text<CountryVeterancyState>(*text);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, state);

  // Describes a layout in which OnyxCountryState has no gives_bounty field; the writer leaves the
  // field out and the reader is told of the same gap.
  static constexpr std::string_view kBounty[] = {"gives_bounty"};
  static constexpr sc::FieldList kLacking[] = {{"OnyxCountryState", kBounty}};
  auto older = sc::serialize_older(state, kLacking);
  ASSERT_TRUE(older);
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  // The byte that stands in for the absent field comes from the code's own default function, so
  // the test follows that default if it changes.
  static constexpr std::uint8_t kOn[] = {rules::native_processing::onyx_house_state::default_gives_bounty()};
  static constexpr sc::AbsentBytes kAbsent[] = {{"OnyxCountryState", "gives_bounty", kOn}};
  auto old_read = sc::deserialize_previous_with_removals<CountryVeterancyState>(
      *older, {.lacking_fields = kLacking, .absent_bytes = kAbsent}, insertions, removals);
  ASSERT_TRUE(old_read) << old_read.error().message();
  // The state was saved with false, so true can come from the supplied byte alone. The units
  // checked next show that the gap did not shift the other data.
  EXPECT_TRUE(old_read->value.onyx.gives_bounty);
  EXPECT_EQ(old_read->value.units, Names{"Tank"});
}

TEST(OnyxSideState, SavedFormRoundTrips) {
  SideFixture f;
  // Mixes a reference set to none, a list and installed defaults, so the round trip has to keep
  // none apart from unset.
  const OnyxSideState state = f.read("Elm", 1, "[Elm]\nCrew=none\nAI.BaseDefenseCounts=1,2\n");
  const auto bytes = saved_test::bytes_of(state);
  auto read = sc::deserialize<OnyxSideState>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, state);
  // Half of the bytes must be refused, not read as a shorter state.
  EXPECT_FALSE(sc::deserialize<OnyxSideState>(std::span(bytes).first(bytes.size() / 2)));
}

}  // namespace
