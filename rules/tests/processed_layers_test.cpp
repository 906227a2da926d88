/*
 * Exercises the processed rules layers, which pair an INI file with the type registry built from
 * it: their lookups by name and index, the allocation of map terrain types, the validation of a
 * saved state and the reloading of images after a restore. The tests fill a registry through the
 * add() helper, change one field and look at the answer or at the exact error text. The fixture
 * SavedRulesCheck supplies two states that pass validation, one for each Onyx mode, and fakes
 * stand in for the art checks and the image loader. A restore validates first and calls the loader
 * after that, so the validation tables also describe what a restore refuses.
 */
#include "rules/native_processing/processed_layers.h"

#include <gtest/gtest.h>

#include "rules/onyx_switch.h"

namespace {

using namespace rules::native_processing::processed_layers;
using rules::native_processing::processed_type::ConstructionEvents;
using rules::native_processing::processed_type::find_or_construct_type;
using rules::native_processing::processed_type::NativeTypeConstructionKind;
using rules::object_type::ObjectCategory;
using rules::onyx_switch::OnyxWay;

// Turns success into an empty string, so that one string comparison covers both the passing and
// the failing cases.
std::string error_of(const std::expected<void, rules::RulesError>& result) {
  return result ? std::string() : result.error().message();
}

// Construction goes through find_or_construct_type(), which keeps techno_type_order in step with
// the families. Validation refuses a registry in which the two disagree. The construction events
// are dropped, since these tests do not look at them.
std::size_t add(ProcessedRulesLayers& layers, RulesTypeFamily family, std::string_view name) {
  ConstructionEvents events;
  auto& r = layers.registry();
  return find_or_construct_type(r.families, r.techno_type_order, events, family, name);
}

// Checks the mapping between player names, slots 0 to 119 and the text indexes 4475 to 4594 in
// both directions.
TEST(PlayerSlots, NamesAndSlots) {
  struct Case {
    std::string_view name;
    std::optional<std::uint32_t> slot;
  };
  // One letter gives 0 to 25, and two letters go on from 26. DP is 26 + 3 * 26 + 15 = 119, the
  // last slot, so DQ would be 120 and is refused. The match is exact: lower case, a third letter,
  // no letter or a missing bracket gives no slot.
  const Case cases[] = {{"<Player @ A>", 0},   {"<Player @ Z>", 25},  {"<Player @ AA>", 26},  {"<Player @ DP>", 119},
                        {"<Player @ DQ>", {}}, {"<Player @ EA>", {}}, {"<Player @ AAA>", {}}, {"<Player @ a>", {}},
                        {"<Player @ >", {}},   {"<Player @ A", {}},   {"<player @ A>", {}}};
  for (const Case& c : cases) EXPECT_EQ(house_type_player_at(c.name), c.slot) << c.name;
  // The indexes on either side of the range give no name. 4475 is slot 0, so 4500 is slot 25 and
  // 4501 is the first name with two letters.
  EXPECT_FALSE(house_type_player_at_text(4474));
  EXPECT_FALSE(house_type_player_at_text(4595));
  EXPECT_EQ(house_type_player_at_text(4475), "<Player @ A>");
  EXPECT_EQ(house_type_player_at_text(4500), "<Player @ Z>");
  EXPECT_EQ(house_type_player_at_text(4501), "<Player @ AA>");
  EXPECT_EQ(house_type_player_at_text(4594), "<Player @ DP>");
  // Each of the 120 names must parse back to the slot it was made from, which ties the two
  // functions together should either be changed.
  for (std::int32_t index = 4475; index <= 4594; ++index) {
    EXPECT_EQ(house_type_player_at(*house_type_player_at_text(index)), static_cast<std::uint32_t>(index - 4475));
  }
}

// Builds a terrain type from the name alone, always with armor 0, so that an armor taken from
// elsewhere can be recognised.
class FakeTerrainBuilder final : public TerrainTypeBuilder {
 public:
  // When false the builder declines, which the layers have to report as an error.
  bool builds = true;
  std::optional<rules::terrain_object_type::TerrainObjectType> from_retained(
      std::string_view name, const rules::ini_parser::IniSection&,
      const rules::terrain_object_type::TerrainTypeReadState&,
      const rules::object_image::ObjectImageState&) const override {
    if (!builds) return std::nullopt;
    return rules::terrain_object_type::TerrainObjectType{std::string(name), rules::armor::ArmorId{0}};
  }
};

// Reads through each view first on empty layers and then after types were added.
TEST(ProcessedLayers, AccessorsAndViews) {
  // Types are constructed for the mode in force, so the mode is fixed before the first add().
  const OnyxWay way(OnyxWay::mode_of(false));
  ProcessedRulesLayers layers;
  EXPECT_TRUE(layers.weapon_states().empty());
  EXPECT_FALSE(layers.registers_urban_type(UrbanTypeKind::Building, "X"));
  EXPECT_TRUE(layers.neutral_tech_buildings().empty());
  // The list is looked up under its exact key. The same name in lower case must not be found.
  layers.registry().rules_type_references.lists["neutraltechbuildings"] = {"WRONG"};
  EXPECT_TRUE(layers.neutral_tech_buildings().empty());
  layers.registry().rules_type_references.lists["NeutralTechBuildings"] = {"CAOILD"};
  EXPECT_EQ(layers.neutral_tech_buildings(), (std::vector<std::string>{"CAOILD"}));
  add(layers, RulesTypeFamily::Infantry, "E1");
  add(layers, RulesTypeFamily::Vehicle, "MTNK");
  // Type names, unlike the list key above, match in any letter case, but only within the family
  // that is asked for.
  EXPECT_TRUE(layers.registers_urban_type(UrbanTypeKind::Infantry, "e1"));
  EXPECT_FALSE(layers.registers_urban_type(UrbanTypeKind::Vehicle, "E1"));
  EXPECT_EQ(layers.techno_type_read_section(ObjectCategory::Vehicle, 0)->name(), "MTNK");
  // An index of -1, an index equal to the count and an index into an empty family all give null,
  // so callers have to test the result before using it.
  EXPECT_EQ(layers.techno_type_read_section(ObjectCategory::Vehicle, -1), nullptr);
  EXPECT_EQ(layers.techno_type_read_section(ObjectCategory::Vehicle, 1), nullptr);
  EXPECT_EQ(layers.techno_type_read_section(ObjectCategory::Aircraft, 0), nullptr);
  // Nothing has set the repair values here, so these are the defaults: the same rate for units and
  // infantry, and a step of 1. The rates are compared as exact bit patterns.
  const auto [unit_rate, step, infantry_rate] = layers.repair_service_inputs();
  EXPECT_EQ(unit_rate, 0x3F90624DD2F1A9FCull);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(infantry_rate, 0x3F90624DD2F1A9FCull);

  add(layers, RulesTypeFamily::Projectile, "Invisible");
  add(layers, RulesTypeFamily::Warhead, "AP");
  // The order of adding matters: AP gets index 0 and HE index 1, which the weapon below refers to.
  add(layers, RulesTypeFamily::Warhead, "HE");
  add(layers, RulesTypeFamily::Weapon, "M60");
  auto& weapon = layers.registry().families[RulesTypeFamily::Weapon][0].weapon;
  // The registry links types by index, and the weapon view has to turn these back into names:
  // projectile 0 into Invisible, warhead 1 into HE.
  weapon.projectile = 0;
  weapon.warhead = 1;
  weapon.damage = 15;
  // The outer optional is set and the inner one is empty, which differs from a field that was not
  // set. The view has to keep the two apart.
  weapon.onyx_bolt_particle_system = std::optional<std::string>();
  const auto weapons = layers.weapon_states().to_vector();
  ASSERT_EQ(weapons.size(), 1u);
  EXPECT_EQ(weapons[0].projectile, "Invisible");
  EXPECT_EQ(weapons[0].warhead, "HE");
  EXPECT_EQ(weapons[0].damage, 15);
  EXPECT_TRUE(weapons[0].onyx_bolt_particle_system.has_value() && !weapons[0].onyx_bolt_particle_system->has_value());
  const auto warheads = layers.warhead_read_states().to_vector();
  EXPECT_EQ(warheads, (std::vector<std::string_view>{"AP", "HE"}));
  std::vector<std::string> names;
  for (const auto& [name, trailer] : layers.aircraft_trailer_states()) names.emplace_back(name);
  // No aircraft was added, and the infantry and vehicle types already present must not turn up in
  // this view.
  EXPECT_TRUE(names.empty());
  add(layers, RulesTypeFamily::Animation, "FIRE");
  const auto refs = layers.anim_type_reference_states().to_vector();
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].first, "FIRE");
}

// Shows what is moved out of the layers and what stays behind.
TEST(ProcessedLayers, ConstructorEventsAndSplits) {
  ProcessedRulesLayers layers;
  layers.native_type_construction_trace.construction_events = {{"A", NativeTypeConstructionKind::Weapon}};
  layers.native_type_construction_trace.allocated_super_weapon_type_count = 4;
  auto first = layers.take_constructor_events();
  // The first call took the event list away, so the second one gets an empty list. The count of
  // super weapon types is copied each time and reads 4 in both.
  auto second = layers.take_constructor_events();
  EXPECT_EQ(first.first.size(), 1u);
  EXPECT_TRUE(second.first.empty());
  EXPECT_EQ(first.second, 4u);
  EXPECT_EQ(second.second, 4u);
  layers.ini_ = rules::ini_parser::IniFile::from_sections({rules::ini_parser::IniSection("General")});
  // Works on an rvalue and uses the layers up: the file and the trace leave as a pair, and the
  // layers are not read afterwards.
  auto [ini, trace] = std::move(layers).into_ini_and_native_type_construction_trace();
  EXPECT_EQ(ini.section_count(), 1u);
  EXPECT_EQ(trace.allocated_super_weapon_type_count, 4u);
}

// Walks through the answers of the map terrain lookup: no type, a new type, a known type and a
// refusal.
TEST(ProcessedLayers, MapTerrainTypes) {
  const OnyxWay way(OnyxWay::mode_of(false));
  ProcessedRulesLayers layers;
  FakeTerrainBuilder builder;
  // TREE01 goes into the registry alone, so the INI has no listing for it until the allocation
  // further down writes one.
  add(layers, RulesTypeFamily::Terrain, "TREE01");
  // An empty name and "none", with or without angle brackets and in any letter case, mean no
  // terrain. They succeed with an empty result and must not add a type.
  for (std::string_view none : {"", "NONE", "<None>"}) {
    auto result = layers.find_or_allocate_map_terrain_type(none, builder);
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
  }
  EXPECT_EQ(layers.registry().families[RulesTypeFamily::Terrain].size(), 1u);
  auto fresh = layers.find_or_allocate_map_terrain_type("TREE02", builder);
  ASSERT_TRUE(fresh && *fresh);
  EXPECT_EQ((*fresh)->type.name, "TREE02");
  EXPECT_EQ((*fresh)->type.armor.value, 6u);  // the processed type's armor, wood
  // The event is there because the type was constructed by this call. The lookup of a known type
  // below has none.
  ASSERT_TRUE((*fresh)->event);
  EXPECT_EQ((*fresh)->event->kind, NativeTypeConstructionKind::Terrain);
  // The allocation writes the whole family to the listing and not just the new name, so TREE01
  // appears at 0 ahead of TREE02 at 1.
  const auto* listing = layers.ini().section("TerrainTypes");
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(*listing->get("0"), "TREE01");
  EXPECT_EQ(*listing->get("1"), "TREE02");
  // Taken after the first allocation, so the next lookup can be shown to leave the file as it is.
  const std::size_t sections = layers.ini().section_count();
  auto again = layers.find_or_allocate_map_terrain_type("tree02", builder);
  ASSERT_TRUE(again && *again);
  EXPECT_FALSE((*again)->event);
  EXPECT_EQ(layers.ini().section_count(), sections);
  // A new name that the builder declines becomes an error naming the type, not an empty success.
  builder.builds = false;
  auto refused = layers.find_or_allocate_map_terrain_type("TREE03", builder);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Invalid value for [Terrain] TREE03: expected a terrain type that its rules can build, got 'TREE03'");
  // A saved terrain type without its read state is refused the same way.
  builder.builds = true;
  // Entry 0 is TREE01, added at the start. The builder would accept it, so the refusal comes from
  // the missing read state.
  layers.registry().families[RulesTypeFamily::Terrain][0].terrain_type_read_state.reset();
  auto unread = layers.find_or_allocate_map_terrain_type("TREE01", builder);
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().message(),
            "Invalid value for [Terrain] TREE01: expected a terrain type that its rules can build, got 'TREE01'");
}

// Configurable answers of the art-state checks.
class FakeChecks final : public ArtStateChecks {
 public:
  // By default each check accepts, and a test turns one off to see its message. This keeps an art
  // failure from hiding the check under test.
  bool plan = true;
  bool slots = true;
  bool tiberium = true;
  // Empty means that the image is acceptable. Otherwise the error itself is the answer, so the
  // fake also decides the text.
  std::optional<rules::RulesError> image;
  bool model_plan_valid(const rules::voxel_model_plan::VoxelModelPlan&) const override { return plan; }
  bool model_slots_valid(const rules::voxel_model_plan::VoxelModelPlan&,
                         const rules::object_image::ModelSlots&) const override {
    return slots;
  }
  std::optional<rules::RulesError> object_image_error(const rules::object_image::ObjectImageState&) const override {
    return image;
  }
  bool tiberium_image_valid(const rules::tiberium_type::TiberiumImageState&, std::size_t) const override {
    return tiberium;
  }
};

// Provides valid saved states for both modes and a shortcut that returns the validation message,
// or an empty string when the state passes.
class SavedRulesCheck : public ::testing::Test {
 protected:
  // One type in each family the tests change, so entry 0 of a family is known and index 1 is
  // already past the end.
  ProcessedRulesLayers stock() {
    const OnyxWay way(OnyxWay::mode_of(false));
    ProcessedRulesLayers layers;
    add(layers, RulesTypeFamily::Building, "GAPOWR");
    add(layers, RulesTypeFamily::Vehicle, "MTNK");
    add(layers, RulesTypeFamily::Aircraft, "ORCA");
    add(layers, RulesTypeFamily::Infantry, "E1");
    add(layers, RulesTypeFamily::Country, "Americans");
    add(layers, RulesTypeFamily::Animation, "FIRE");
    add(layers, RulesTypeFamily::Terrain, "TREE01");
    add(layers, RulesTypeFamily::Projectile, "Invisible");
    add(layers, RulesTypeFamily::Weapon, "M60");
    return layers;
  }
  ProcessedRulesLayers onyx() {
    // Must be in force before the types are added, because construction gives Onyx types extension
    // state, such as the Verses of a warhead, that validation then expects to find.
    const OnyxWay way(OnyxWay::mode_of(true));
    ProcessedRulesLayers layers;
    // The registry is replaced before the first add(). Doing it later would throw the types away.
    layers.registry() = rules::native_processing::registry_state::NativeRulesRegistryState(true);
    add(layers, RulesTypeFamily::Building, "GAPOWR");
    add(layers, RulesTypeFamily::Side, "Ash");
    add(layers, RulesTypeFamily::Warhead, "AP");
    return layers;
  }
  std::string check(const ProcessedRulesLayers& layers) { return error_of(layers.validate_saved_state(checks)); }
  FakeChecks checks;
};

TEST_F(SavedRulesCheck, SoundLayersPass) {
  EXPECT_EQ(check(stock()), "");
  EXPECT_EQ(check(onyx()), "");
  // Layers without any types are valid as well: the checks do not demand a minimum content.
  EXPECT_EQ(check(ProcessedRulesLayers()), "");
}

// Starts from a valid state, breaks one thing and expects the message for it. Changing the order
// of the checks can change which message a row gets, because the first failure is the one
// reported.
TEST_F(SavedRulesCheck, EachCheckReportsItsMessage) {
  using P = ProcessedRulesLayers;
  // Gives the first type of a family by reference. That family must not be empty, so a row may use
  // it only for families its starting state holds.
  auto type = [](P& l, RulesTypeFamily f) -> ProcessedType& { return l.registry().families[f][0]; };
  struct Case {
    const char* message;
    std::function<void(P&)> change;
    // Picks the starting state. Several rows need true because the extension they damage exists
    // only in that mode.
    bool onyx = false;
  };
  const std::string prefix = "Invalid saved Rules state: ";
  // Rows that share a message reach the same rule from different sides. The Verses, for instance,
  // are cut to 10 entries and stretched to 12, which leaves 11 as the valid length, and are also
  // placed on a Side, where they do not belong.
  const Case cases[] = {
      {"saved Rules require a different compiled extension capability",
       [](P& l) { l.registry().compatibility = rules::compatibility::RulesCompatibility::OnyxHeliosNpatchTilmX; }},
      {"saved Rules contain Onyx extension state the stock way never reads",
       [&](P& l) { type(l, RulesTypeFamily::Weapon).generic_super_weapon_warhead = "X"; }},
      {"saved armor catalog differs from the saved Onyx mode",
       [](P& l) { l.registry().onyx_armors = rules::onyx_armor::stock_armor_catalog(); }},
      {"Onyx armor state in retail rules", [&](P& l) { type(l, RulesTypeFamily::Vehicle).armor_id.value = 11; }},
      {"invalid Onyx armor registry", [&](P& l) { type(l, RulesTypeFamily::Warhead).onyx_verses->entries.resize(10); },
       true},
      {"invalid Onyx armor registry", [&](P& l) { type(l, RulesTypeFamily::Warhead).onyx_verses->entries.resize(12); },
       true},
      {"invalid Onyx armor registry", [&](P& l) { type(l, RulesTypeFamily::Side).onyx_verses.emplace(); }, true},
      {"invalid retained Country parent",
       [&](P& l) { type(l, RulesTypeFamily::Infantry).country_parent = "Americans"; }},
      {"invalid retained Country parent",
       [&](P& l) {
         std::string parent;
         // The text has 25 characters of two bytes each, 50 bytes in all. The test of the limits
         // shows that 24 such characters still pass.
         for (int i = 0; i < 25; ++i) parent += "\xC3\xA4";
         type(l, RulesTypeFamily::Country).country_parent = parent;
       }},
      {"Aircraft trailer is outside its type family or AnimType registry",
       [&](P& l) { type(l, RulesTypeFamily::Vehicle).aircraft_trailer.spawn_delay = 2; }},
      {"Aircraft trailer is outside its type family or AnimType registry",
       [&](P& l) { type(l, RulesTypeFamily::Aircraft).aircraft_trailer.animation = "SMOKE"; }},
      {"invalid InfantryType sequence bank",
       [&](P& l) { type(l, RulesTypeFamily::Infantry).infantry_sequence_bank.reset(); }},
      {"invalid InfantryType sequence bank",
       [&](P& l) { type(l, RulesTypeFamily::Infantry).infantry_sequence_bank->sounds[0].resize(3); }},
      {"Terrain Foundation is outside its native table",
       [&](P& l) { type(l, RulesTypeFamily::Terrain).terrain_type_read_state->foundation = 22; }},
      {"FactoryOwners extension belongs to the wrong type family",
       [&](P& l) { type(l, RulesTypeFamily::Vehicle).factory_owners.emplace(); }},
      {"FactoryOwners extension belongs to the wrong type family",
       [&](P& l) { type(l, RulesTypeFamily::Building).factory_owners.reset(); }, true},
      {"factory Country or BuiltAt reference is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Building).factory_owners->built_at = {1}; }, true},
      {"factory Country or BuiltAt reference is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Building).factory_owners->allowed = {{0}}; }, true},
      {"explicit factory extension belongs to the wrong type family",
       [&](P& l) { type(l, RulesTypeFamily::Building).explicit_factory.reset(); }, true},
      {"retained Side sidebar extension belongs to the wrong family",
       [&](P& l) { type(l, RulesTypeFamily::Side).onyx_side.reset(); }, true},
      {"country veterancy stored on another type family",
       [&](P& l) { type(l, RulesTypeFamily::Vehicle).country_veterancy.units = {"MTNK"}; }},
      {"country Side index is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Country).country_side_index = -2; }},
      {"country Side index is outside its registry",
       [&](P& l) {
         // An index equal to the number of sides is one past the last. stock() adds no Side, so
         // that is already 0 here, while -1 remains valid and means no side.
         type(l, RulesTypeFamily::Country).country_side_index =
             static_cast<std::int32_t>(l.registry().families[RulesTypeFamily::Side].size());
       }},
      {"Side member Country is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Side).side_country_members = {1}; }, true},
      {"Side member Country is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Vehicle).side_country_members = {0}; }},
      {"color scheme index is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Country).country_color_scheme = -2; }},
      {"color scheme index is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Country).country_color_scheme = 1; }},
      {"color scheme index is outside its registry",
       [&](P& l) {
         // The number of colors is itself a valid scheme index. With one color, 1 passes in the
         // test of the limits and 2 is the first to fail.
         l.registry().colors = {{"Red", "0,255,255"}};
         type(l, RulesTypeFamily::Infantry).tiberium_color_scheme = 2;
       }},
      {"super weapon targeting mode is outside its table",
       [&](P& l) {
         type(l, RulesTypeFamily::Weapon).super_weapon_targeting.mode =
             static_cast<rules::superweapon_targeting::TargetingMode>(21);
       }},
      {"country veteran reference is outside its type registry",
       [&](P& l) { type(l, RulesTypeFamily::Country).country_veterancy.units = {"E1"}; }},
      {"country veteran building is outside its type registry",
       [&](P& l) { type(l, RulesTypeFamily::Country).country_veterancy.onyx.buildings = {"MTNK"}; }},
      {"land row has invalid derived ground blocking",
       [](P& l) { l.registry().rules_land.rows[5].ground_blocked = true; }},
      {"global TechnoType order does not identify each live type exactly once",
       [](P& l) { l.registry().techno_type_order.pop_back(); }},
      {"prerequisite reference is outside its registry",
       [&](P& l) {
         // No family of stock() holds two types, so index 1 points past the end.
         type(l, RulesTypeFamily::Vehicle).prerequisite = {rules::prerequisite::Prerequisite(std::int32_t{1})};
       }},
      {"type reference is outside its registry", [&](P& l) { type(l, RulesTypeFamily::Weapon).weapon.projectile = 1; }},
      {"type reference is outside its registry",
       [&](P& l) { type(l, RulesTypeFamily::Vehicle).weapon_slots.extra_base = {std::nullopt}; }},
      {"type reference is outside its registry",
       [&](P& l) {
         // The foundation is well formed in itself. It is refused because these layers were not
         // read the Onyx way, while CustomFoundations shows that onyx() accepts such a value.
         rules::foundation::CustomFoundation custom{1, 1, {{0, 0}}, std::vector(11, rules::foundation::kOutlineEnd)};
         type(l, RulesTypeFamily::Building).building_foundation = custom;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh state for each row, so that the damage of one row cannot reach the next.
    P layers = c.onyx ? onyx() : stock();
    c.change(layers);
    // Compares the whole text. A change that trips some other check first is therefore noticed,
    // even though the state is refused either way.
    EXPECT_EQ(check(layers), prefix + c.message);
  }
}

// The last value each check admits passes, and its neighbour past the
// limit fails.
TEST_F(SavedRulesCheck, LimitsOfTheIndexAndTextChecks) {
  using P = ProcessedRulesLayers;
  auto type = [](P& l, RulesTypeFamily f) -> ProcessedType& { return l.registry().families[f][0]; };
  struct Case {
    std::function<void(P&)> change;
    const char* message;  // empty: passes
    bool onyx = false;
  };
  // Each character is one letter encoded in two bytes of UTF-8, so a limit applied to the wrong
  // unit would show.
  auto parent = [](int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) text += "\xC3\xA4";
    return text;
  };
  // Note the difference between similar fields: -1 is accepted as a country's side index and as a
  // color scheme, but refused as a side member and as a BuiltAt entry, because those lists have no
  // use for an empty entry.
  const Case cases[] = {
      {[&](P& l) { type(l, RulesTypeFamily::Country).country_parent = parent(24); }, ""},
      {[&](P& l) { type(l, RulesTypeFamily::Vehicle).armor_id.value = 10; }, ""},
      {[&](P& l) { type(l, RulesTypeFamily::Country).country_side_index = -1; }, ""},
      {[&](P& l) {
         // With one side and one country, 0 is the only index that points anywhere in either
         // direction, and both links are set to it.
         add(l, RulesTypeFamily::Side, "Ash");
         type(l, RulesTypeFamily::Country).country_side_index = 0;
         type(l, RulesTypeFamily::Side).side_country_members = {0};
       },
       ""},
      {[&](P& l) {
         add(l, RulesTypeFamily::Side, "Ash");
         // There is one side, so index 1 equals the count and is refused, as index 0 was without
         // any side.
         type(l, RulesTypeFamily::Country).country_side_index = 1;
       },
       "country Side index is outside its registry"},
      {[&](P& l) {
         add(l, RulesTypeFamily::Side, "Ash");
         type(l, RulesTypeFamily::Side).side_country_members = {-1};
       },
       "Side member Country is outside its registry"},
      {[&](P& l) { type(l, RulesTypeFamily::Country).country_color_scheme = 0; }, ""},
      {[&](P& l) {
         // One color admits scheme 1, the count itself. The -1 in the other field stands for no
         // scheme.
         l.registry().colors = {{"Red", "0,255,255"}};
         type(l, RulesTypeFamily::Country).country_color_scheme = 1;
         type(l, RulesTypeFamily::Country).tiberium_color_scheme = -1;
       },
       ""},
      {[&](P& l) {
         type(l, RulesTypeFamily::Weapon).super_weapon_targeting.mode =
             rules::superweapon_targeting::TargetingMode::LightningRandom;
       },
       ""},
      {[&](P& l) {
         // The largest value of a byte, set on a vehicle: the mode is checked on other families
         // too and not just on the weapon used above.
         type(l, RulesTypeFamily::Vehicle).super_weapon_targeting.mode =
             static_cast<rules::superweapon_targeting::TargetingMode>(255);
       },
       "super weapon targeting mode is outside its table"},
      {[&](P& l) {
         // The bank is a valid copy from the infantry type, so its place on a vehicle is all that
         // can be refused.
         type(l, RulesTypeFamily::Vehicle).infantry_sequence_bank =
             type(l, RulesTypeFamily::Infantry).infantry_sequence_bank;
       },
       "invalid InfantryType sequence bank"},
      {[&](P& l) { type(l, RulesTypeFamily::Building).factory_owners->built_at = {0}; }, "", true},
      {[&](P& l) { type(l, RulesTypeFamily::Building).factory_owners->built_at = {-1}; },
       "factory Country or BuiltAt reference is outside its registry", true},
  };
  for (const Case& c : cases) {
    P layers = c.onyx ? onyx() : stock();
    c.change(layers);
    // A passing row has an empty message and must not get the prefix, as it is compared with the
    // empty string.
    const std::string expected = *c.message ? std::string("Invalid saved Rules state: ") + c.message : "";
    // The rows carry no name, so the position in the table is printed to tell which one failed.
    EXPECT_EQ(check(layers), expected) << &c - cases;
  }
}

// Turns the art checks off one at a time, setting each back before the next, so that a message can
// be tied to its cause.
TEST_F(SavedRulesCheck, NeighbourChecksAndSideExtensions) {
  ProcessedRulesLayers layers = stock();
  checks.plan = false;
  EXPECT_EQ(check(layers), "Invalid saved Rules state: invalid voxel model plan");
  checks.plan = true;
  // The slots are judged by a separate check, but a failure there is reported with the same text
  // as a bad plan.
  checks.slots = false;
  EXPECT_EQ(check(layers), "Invalid saved Rules state: invalid voxel model plan");
  checks.slots = true;
  // The validation hands this error on as it is, so the prefix appears once and is not added a
  // second time.
  checks.image = rules::RulesError::invalid_saved_state("invalid retained ObjectType image name");
  EXPECT_EQ(check(layers), "Invalid saved Rules state: invalid retained ObjectType image name");
  checks.image.reset();
  // Gives the Tiberium image check an entry to judge.
  layers.registry().tiberiums.emplace_back("Riparius");
  checks.tiberium = false;
  EXPECT_EQ(check(layers), "Invalid saved Rules state: invalid retained Tiberium image binding or counts");
  checks.tiberium = true;
  // An aircraft trailer may name an animation in another letter case.
  layers.registry().families[RulesTypeFamily::Aircraft][0].aircraft_trailer.animation = "fire";
  EXPECT_EQ(check(layers), "");
  // A side extension without the Onyx way needs the NPatch side flag.
  add(layers, RulesTypeFamily::Side, "Ash");
  // Places the extension on a Side in layers that were not read the Onyx way. The right family
  // alone is not enough: the flag set below has to allow it.
  layers.registry().families[RulesTypeFamily::Side][0].onyx_side.emplace();
  EXPECT_EQ(check(layers), "Invalid saved Rules state: retained Side sidebar extension belongs to the wrong family");
  layers.registry().npatch_side_extensions = true;
  EXPECT_EQ(check(layers), "");
}

// Starts with a foundation that passes and then tries values that each break one rule of the
// shape.
TEST_F(SavedRulesCheck, CustomFoundations) {
  using rules::foundation::CustomFoundation;
  using rules::foundation::kOutlineEnd;
  // The shortest outline that passes: 11 entries, ending in the end marker. Ten entries, or a last
  // entry other than the marker, are refused below.
  const auto outline = std::vector(11, kOutlineEnd);
  ProcessedRulesLayers layers = onyx();
  // A reference into the registry, so each assignment changes the layers that check() looks at. It
  // stays good because no building is added afterwards.
  auto& foundation = layers.registry().families[RulesTypeFamily::Building][0].building_foundation;
  // The cells must be in ascending order without repeats, but they need not fill the rectangle:
  // (1, 1) is left out here.
  foundation = CustomFoundation{2, 2, {{0, 0}, {0, 1}, {1, 0}}, outline};
  EXPECT_EQ(check(layers), "");
  const std::string message =
      "[GAPOWR] Foundation=Custom is out of range in its art: Foundation.X and Foundation.Y must lie in 0 to 65535, "
      "and FoundationOutline.Length at most 1048576";
  // In order: a side above 65535; two sides that are each within range but too large together; a
  // short outline; an outline without its end marker; a repeated cell; cells out of order; the end
  // marker used as a cell; and a negative side. They share one message, although it speaks only of
  // the ranges.
  const CustomFoundation bad[] = {
      {65536, 1, {}, outline},
      {65535, 65535, {}, outline},
      {1, 1, {}, std::vector(10, kOutlineEnd)},
      {1,
       1,
       {},
       [&] {
         auto open = outline;
         open.back() = {0, 0};
         return open;
       }()},
      {1, 1, {{0, 0}, {0, 0}}, outline},
      {1, 1, {{1, 0}, {0, 0}}, outline},
      {1, 1, {kOutlineEnd}, outline},
      {-1, 1, {}, outline},
  };
  for (const CustomFoundation& custom : bad) {
    foundation = custom;
    EXPECT_EQ(check(layers), message);
  }
  // The state kept for a foundation that could not be read counts as out of range too, so it
  // cannot pass through a saved file.
  foundation = rules::foundation::InvalidCustomFoundation{};
  EXPECT_EQ(check(layers), message);
  // A plain table index is checked in the same place: 22 is past the native table, as it is for
  // terrain, and gets the text for custom foundations.
  foundation = std::uint8_t{22};
  EXPECT_EQ(check(layers), message);
}

// Records the image loads the restore asks for.
class FakeLoads final : public ImageLoadHost {
 public:
  // One list for the different kinds of call, so the test can compare the order between kinds and
  // not just within each.
  std::vector<std::string> calls;
  rules::object_image::ImageTheater image_theater(std::string_view name) override {
    calls.push_back("theater " + std::string(name));
    return rules::object_image::ImageTheater{7};
  }
  void load_generic(rules::voxel_model_plan::VoxelModelPlan&, rules::object_image::ModelSlots& slots,
                    const rules::voxel_model_plan::GenericVoxelRequest& request) override {
    requests.push_back(request);
    // Numbers the loads from 1 and leaves the number in the slot. A slot that no generic load has
    // filled can then be told from the others when the compaction passes over it.
    slots.main.vxl = static_cast<std::uint32_t>(requests.size());
    calls.push_back("generic " + request.name);
  }
  void optional_pair(rules::voxel_model_plan::VoxelModelPlan&, rules::object_image::ModelSlots&,
                     rules::voxel_model_plan::PairSlot, std::string_view name) override {
    calls.push_back("pair " + std::string(name));
  }
  void compact(rules::voxel_model_plan::VoxelModelPlan&,
               const std::function<void(const std::function<void(rules::object_image::ModelSlots&)>&)>& walk) override {
    // The walk calls back once for each set of slots, and the fake notes the numbers in the order
    // in which they are visited.
    walk([this](rules::object_image::ModelSlots& slots) { compacted.push_back(slots.main.vxl); });
  }
  void load_unowned_shp(rules::object_image::ObjectImageState& image, std::uint8_t kind,
                        rules::object_image::ImageTheater) override {
    calls.push_back("unowned " + image.image + " " + std::to_string(kind));
  }
  void load_saved_anim_theater_shp(rules::object_image::ObjectImageState&, std::string_view name) override {
    calls.push_back("saved anim theater " + std::string(name));
  }
  void load_anim_shp(rules::object_image::ObjectImageState&, std::string_view name,
                     rules::object_image::ImageTheater) override {
    calls.push_back("anim " + std::string(name));
  }
  void init_anim_theater(rules::object_image::ObjectImageState&, std::string_view name,
                         rules::object_image::ImageTheater) override {
    calls.push_back("init anim " + std::string(name));
  }
  void append_saved_overlay_shp(rules::object_image::ObjectImageState&) override { calls.push_back("overlay"); }
  void init_overlay_theater(rules::object_image::ObjectImageState&) override { calls.push_back("init overlay"); }
  std::optional<std::pair<std::optional<std::string>, std::string>> building_voxel_read_names(
      const rules::ini_parser::IniSection& section) override {
    // Without the key the building has no voxel parts. With it only the second name is given, so
    // exactly one pair load, "pair BARL", is expected.
    if (!section.get("TurretAnimIsVoxel")) return std::nullopt;
    return std::pair<std::optional<std::string>, std::string>(std::nullopt, "BARL");
  }
  std::vector<rules::voxel_model_plan::GenericVoxelRequest> requests;
  std::vector<std::uint32_t> compacted;
};

// Sets up types that take different paths through the restore, then compares the complete sequence
// of loader calls.
TEST_F(SavedRulesCheck, RestoreImageLoadsInFamilyOrder) {
  ProcessedRulesLayers layers = stock();
  auto& families = layers.registry().families;
  // Two vehicles whose names differ in case only (a saved registry may hold
  // them).
  families[RulesTypeFamily::Vehicle].emplace_back("apc");
  families[RulesTypeFamily::Vehicle].emplace_back("APC");
  // The vehicles were placed into the family directly, so the global order has to be extended by
  // hand. Otherwise the validation at the start of the restore would find live types missing from
  // it.
  layers.registry().techno_type_order.emplace_back(RulesTypeFamily::Vehicle, 1);
  layers.registry().techno_type_order.emplace_back(RulesTypeFamily::Vehicle, 2);
  // Goes to the second of the two names, index 2, so that the request built for it can be told
  // from the one for "apc".
  families[RulesTypeFamily::Vehicle][2].body.set("Turret", "yes");
  // The swap name is used for the voxel load alone: the log shows "generic MTNKSWAP", followed by
  // "unowned MTNK 0".
  families[RulesTypeFamily::Vehicle][0].object_image.image_swap = "MTNKSWAP";
  // Buildings get no generic load, so this value must survive the restore, while the vehicles and
  // the voxel animation have theirs set.
  families[RulesTypeFamily::Building][0].object_image.voxel_load = "KEEP";
  families[RulesTypeFamily::Building][0].body.set("TurretAnimIsVoxel", "yes");
  // Leads to the additional "init anim FIRE" call after the ordinary animation load.
  families[RulesTypeFamily::Animation][0].object_image.new_theater = true;
  // The restore is expected to set this back to true, because the binding is made anew for the
  // loaded state.
  families[RulesTypeFamily::Terrain][0].terrain_type_read_state->occupy_list_bound = false;
  add(layers, RulesTypeFamily::VoxelAnimation, "VDEBRIS");
  // A copy, not a reference, so it still shows the image state from before the restore. Weapons
  // have no image to load and must come out equal.
  const auto weapon_before = families[RulesTypeFamily::Weapon][0].object_image;
  FakeLoads loads;
  ASSERT_TRUE(layers.restore_object_image_loads("TEMPERATE", checks, loads));
  // Families by ascending number: Terrain (6) before Building (7), whatever
  // order the types were constructed in.
  const std::vector<std::string> expected = {
      "theater TEMPERATE", "unowned TREE01 2", "unowned GAPOWR 0", "pair BARL",          "generic MTNKSWAP",
      "unowned MTNK 0",    "generic apc",      "unowned apc 0",    "generic APC",        "unowned APC 0",
      "generic ORCA",      "unowned ORCA 0",   "generic E1",       "unowned E1 0",       "unowned FIRE 1",
      "anim FIRE",         "init anim FIRE",   "generic VDEBRIS",  "unowned Invisible 0"};
  EXPECT_EQ(loads.calls, expected);
  // Six generic loads for twelve types: three vehicles, the aircraft, the infantry and the voxel
  // animation. The other six types keep slot number 0 in the compaction record.
  ASSERT_EQ(loads.requests.size(), 6u);
  // The flag depends on the exact spelling, although type names match in any case elsewhere: "apc"
  // does not set it and "APC" does.
  EXPECT_FALSE(loads.requests[1].apc);  // "apc"
  EXPECT_TRUE(loads.requests[2].apc);   // "APC"
  EXPECT_TRUE(loads.requests[2].turret);
  // Request 0 is the tank and request 3 the aircraft, so the flag follows the family and not the
  // presence of a voxel.
  EXPECT_TRUE(loads.requests[0].vehicle && !loads.requests[3].vehicle);
  EXPECT_EQ(families[RulesTypeFamily::Building][0].object_image.voxel_load, "KEEP");
  EXPECT_EQ(families[RulesTypeFamily::VoxelAnimation][0].object_image.voxel_load, "VDEBRIS");
  EXPECT_EQ(families[RulesTypeFamily::Terrain][0].terrain_type_read_state->occupy_list_bound,
            std::optional<bool>(true));
  EXPECT_EQ(families[RulesTypeFamily::Weapon][0].object_image, weapon_before);
  // The compaction walks every type of every family in ascending order.
  EXPECT_EQ(loads.compacted, (std::vector<std::uint32_t>{0, 0, 0, 1, 2, 3, 4, 5, 0, 6, 0, 0}));
}

// A refused restore must leave no trace, neither in the layers nor at the loader.
TEST_F(SavedRulesCheck, RestoreRefusesInvalidLayersUnchanged) {
  ProcessedRulesLayers layers = stock();
  layers.registry().compatibility = rules::compatibility::RulesCompatibility::Onyx;
  // Plants one recorded load, so that a restore which cleared the old records before validating
  // would be noticed.
  layers.registry().families[RulesTypeFamily::Vehicle][0].object_image.shp_loads = {{"MTNK", false, false, true}};
  FakeLoads loads;
  EXPECT_EQ(error_of(layers.restore_object_image_loads("TEMPERATE", checks, loads)),
            "Invalid saved Rules state: saved Rules require a different compiled extension capability");
  // Not even the theater was asked for, although that is the first call of a successful restore,
  // so the validation comes before it.
  EXPECT_TRUE(loads.calls.empty());
  EXPECT_EQ(layers.registry().families[RulesTypeFamily::Vehicle][0].object_image.shp_loads.size(), 1u);
}

}  // namespace
