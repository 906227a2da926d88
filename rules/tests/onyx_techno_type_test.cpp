// The techno-type extension record: its read pass over several passes, its
// prerequisite keys, its queries, its sound binding and its saved form.

#include "rules/onyx_techno_type.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_type::ObjectCategory;
using rules::onyx_techno_type::NativeF64Bits;
using rules::onyx_techno_type::OnyxPrerequisiteRules;
using rules::onyx_techno_type::OnyxTechnoTypeRules;
using rules::onyx_techno_type::ReferenceFamily;
using rules::onyx_techno_type::TechnoTypeReference;
using rules::onyx_techno_type::TechnoTypeResolvers;
using rules::onyx_techno_type::ThreeStateName;
using rules::prerequisite::Prerequisite;
using rules::prerequisite::PrerequisiteGroup;

// Drives the techno-type record through its life: one or more read passes over INI sections,
// queries that fall back to general values, sound binding, prerequisite lists and the saved form.
// A small World stands for the types that exist and binds resolvers to a section, which the pass
// calls to turn names into references. One record is carried through all passes of a test, so what
// an earlier pass set stays until a later one gives a usable value. Reals are compared by their
// bits, which makes the checks exact.
NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower has undefined behaviour for a negative char, which a byte
    // above 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The types that exist, by family, and the resolvers of one section over
// them, as the pass binds them.
struct World {
  // Names are stored in their defined spelling, and lookups return that spelling rather than the
  // one asked for. A key reading missgun thus yields MISSGUN.
  std::map<ReferenceFamily, std::vector<std::string>> types;
  std::vector<TechnoTypeReference> technos;

  std::optional<std::string> find(ReferenceFamily family, std::string_view name) const {
    const auto it = types.find(family);
    if (it == types.end()) return std::nullopt;
    for (const std::string& type : it->second) {
      if (equal_ignoring_case(type, name)) return type;
    }
    return std::nullopt;
  }
  // Ids are searched across all object categories, and the first match also supplies the category.
  std::optional<TechnoTypeReference> find_techno(std::string_view name) const {
    for (const TechnoTypeReference& type : technos) {
      if (equal_ignoring_case(type.id, name)) return type;
    }
    return std::nullopt;
  }
  static bool is_none(std::string_view name) {
    return equal_ignoring_case(name, "none") || equal_ignoring_case(name, "<none>");
  }

  // The resolvers hold this world and the section by reference, so both must outlive them. A new
  // section needs a new binding, as a resolver reads keys from the one it was bound to.
  TechnoTypeResolvers bind(const IniSection& section) const {
    TechnoTypeResolvers out;
    // Gives three answers: an empty outer optional for "leave as it is", a filled outer with an
    // empty inner for an explicit none, and a name.
    out.type = [this, &section](std::string_view key, ReferenceFamily family) -> ThreeStateName {
      const auto name = section.read_name(key, 2048);
      if (!name) return std::nullopt;
      // The typed empty optional is what makes this an explicit none; returning nullopt here would
      // mean "not set" and the pass would keep the old value.
      if (is_none(*name)) return std::optional<std::string>();
      if (auto found = find(family, *name)) return found;
      // An unknown name gives the same answer as a missing key, so a bad reference does not erase
      // a good one.
      return std::nullopt;
    };
    out.techno = [this, &section](std::string_view key) -> std::optional<std::optional<TechnoTypeReference>> {
      const auto name = section.read_name(key, 2048);
      if (!name) return std::nullopt;
      if (is_none(*name)) return std::optional<TechnoTypeReference>();
      if (auto found = find_techno(*name)) return found;
      return std::nullopt;
    };
    // Only a missing key gives no list. A key that is present replaces the old list, even when
    // none of its names is known and the result is empty.
    out.techno_list = [this, &section](std::string_view key) -> std::optional<std::vector<TechnoTypeReference>> {
      const auto value = section.read_name(key, 2048);
      if (!value) return std::nullopt;
      std::vector<TechnoTypeReference> list;
      std::string_view rest = *value;
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // Unknown names are skipped. Pieces are not trimmed, so a blank after a comma would keep a
        // name from matching.
        if (auto found = find_techno(rest.substr(0, comma))) list.push_back(*found);
        // After the last piece the rest becomes empty, which ends the loop; a trailing comma
        // therefore adds no piece.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      return list;
    };
    // Looks a name up directly without reading a key, so it needs no section.
    out.existing = [this](ReferenceFamily family, std::string_view name) { return find(family, name); };
    return out;
  }
};

// Names the tests use but this world lacks, such as NOGUN, NOWH, LATER and NOBODY, act as unknown
// types.
World default_world() {
  World world;
  world.types[ReferenceFamily::Animation] = {"V3TAKOFF", "SGRYSMK1", "PARACH", "DIGANIM"};
  world.types[ReferenceFamily::Warhead] = {"CRUSHWH", "MISSWH"};
  world.types[ReferenceFamily::Weapon] = {"MISSGUN"};
  world.technos = {
      {ObjectCategory::Infantry, "GRUNT"}, {ObjectCategory::Vehicle, "TRUCK"}, {ObjectCategory::Aircraft, "JET"}};
  return world;
}

IniSection section_of(std::string_view body) {
  return IniFile::load_plain("[T]\n" + std::string(body)).section_or_empty("T");
}

// Feeds the bodies in order to one record, each as a fresh [T] section with its own resolvers. The
// default world is a temporary that lasts for the whole call, which covers every use of the
// resolvers bound to it.
OnyxTechnoTypeRules read_passes(const std::vector<std::string>& passes, std::string_view id = "T",
                                bool aircraft = false, const World& world = default_world()) {
  OnyxTechnoTypeRules rules;
  for (const std::string& body : passes) {
    const IniSection section = section_of(body);
    rules.read_pass(section, id, aircraft, world.bind(section));
  }
  return rules;
}

TEST(OnyxTechnoTypeRules, DefaultsMatchTheRetailValues) {
  const OnyxTechnoTypeRules rules;
  EXPECT_FALSE(rules.initialized);
  EXPECT_FALSE(rules.missile);
  EXPECT_EQ(rules.ammo.reload_amount(0), 1);
  EXPECT_FALSE(rules.ammo.no_ammo_weapon(0).first);
  EXPECT_TRUE(rules.combat.omni_crusher_aggressive);
  EXPECT_TRUE(rules.combat.can_passive_acquire_guard && rules.combat.can_passive_acquire_cloak);
  EXPECT_TRUE(rules.movement.crash_spin);
  EXPECT_EQ(rules.self_healing.amount_and_max(0), (std::pair<std::int32_t, NativeF64Bits>(1, f64(1.0))));
  // With no keys the rate is 1 and the limit comes from the general pair: the first number, 7,
  // with a parachute and the second, 9, without.
  EXPECT_EQ(rules.fall_rate.step(true, {7, 9}), (std::pair<std::int32_t, std::int32_t>(1, 7)));
  EXPECT_EQ(rules.fall_rate.step(false, {7, 9}), (std::pair<std::int32_t, std::int32_t>(1, 9)));
  EXPECT_TRUE(rules.residual.can_be_reversed);
  EXPECT_EQ(rules.prerequisites.theaters, 0xFFFFFFFFu);
  EXPECT_TRUE(rules.prerequisites.admits_theater("SNOW"));
  // An unknown theater is still admitted here, because it tests bit 31 and the default mask has
  // all 32 bits set.
  EXPECT_TRUE(rules.prerequisites.admits_theater("NOWHERE"));
}

TEST(OnyxTechnoTypeRules, FirstPassSetsTheIdAndFamilyDefaults) {
  EXPECT_TRUE(read_passes({""}, "DESO").roles.is_desolator);
  EXPECT_TRUE(read_passes({""}, "DESO").roles.is_desolator_rad_dependant);
  // The id is compared with exact case, unlike type references.
  EXPECT_FALSE(read_passes({""}, "deso").roles.is_desolator);
  EXPECT_TRUE(read_passes({""}, "COW").roles.is_cow);

  // Switched off in one pass, it stays off when later passes omit the key.
  const OnyxTechnoTypeRules off = read_passes({"IsDesolator=no\n", "", "IsCow=yes\n"}, "DESO");
  // The id supplies its default in the first pass, before the key is read, so the key wins. The
  // empty second pass does not apply the default again.
  EXPECT_FALSE(off.roles.is_desolator);
  // The two desolator flags are independent: switching off IsDesolator leaves this one as the id
  // set it.
  EXPECT_TRUE(off.roles.is_desolator_rad_dependant);
  EXPECT_TRUE(off.roles.is_cow);

  // The aircraft flag, not the id, is what brings the missile record and the smoke defaults.
  const OnyxTechnoTypeRules jet = read_passes({""}, "JET", true);
  ASSERT_TRUE(jet.missile);
  EXPECT_EQ(jet.missile->block.type_name, "JET");
  EXPECT_EQ(jet.missile->takeoff_anim, "V3TAKOFF");
  EXPECT_FALSE(jet.missile->trailer_anim);  // no such animation yet
  EXPECT_EQ(jet.missile->trailer_separation, 3);
  EXPECT_EQ(jet.damage.smoke_anim, "SGRYSMK1");
  // The argument tells whether health is red: the chance is 10 there and 80 otherwise, while the
  // animation is the same.
  EXPECT_EQ(jet.damage.smoke(true), (std::pair<std::string_view, std::int32_t>("SGRYSMK1", 10)));
  EXPECT_EQ(jet.damage.smoke(false), (std::pair<std::string_view, std::int32_t>("SGRYSMK1", 80)));

  // A vehicle has no missile record, so its missile keys are never read.
  EXPECT_FALSE(read_passes({"Missile.Custom=yes\n"}, "TRUCK").missile);

  // A later pass never recreates the record, even once the animation exists.
  World later = default_world();
  OnyxTechnoTypeRules rules;
  // With no types at all, the default take-off animation cannot be resolved when the record is
  // created.
  World empty;
  const IniSection first = section_of("Missile.Custom=yes\nSmoke.Anim=none\n");
  rules.read_pass(first, "JET", true, empty.bind(first));
  EXPECT_FALSE(rules.damage.smoke_anim);
  const IniSection second = section_of("Missile.TrailerSeparation=5\n");
  rules.read_pass(second, "JET", true, later.bind(second));
  ASSERT_TRUE(rules.missile);
  EXPECT_TRUE(rules.missile->custom);
  // The animation exists by the second pass, but defaults are resolved once, so the field stays
  // unset. Keys given in the later pass still take effect, as the separation of 5 shows.
  EXPECT_FALSE(rules.missile->takeoff_anim);
  EXPECT_EQ(rules.missile->trailer_separation, 5);
  EXPECT_FALSE(rules.damage.smoke_anim);
}

TEST(OnyxTechnoTypeRules, MissileKeysOfAnAircraft) {
  const OnyxTechnoTypeRules jet = read_passes(
      {"Missile.Warhead=MISSWH\nMissile.EliteWarhead=none\nMissile.Weapon=missgun\nMissile.EliteWeapon=NOGUN\n"
       "Missile.TakeOffAnim=none\nMissile.Damage=40\n",
       "Missile.Warhead=NOWH\n"},
      "JET", true);
  ASSERT_TRUE(jet.missile);
  // The second pass names an unknown warhead, so the first pass's value stands.
  EXPECT_EQ(jet.missile->block.warhead, "MISSWH");
  // In the block an explicit none is stored as an empty string, since this field has no unset
  // state of its own.
  EXPECT_EQ(jet.missile->block.elite_warhead, "");
  EXPECT_EQ(jet.missile->weapons[0], "MISSGUN");
  // An unknown weapon leaves the slot as it was, which is unset.
  EXPECT_FALSE(jet.missile->weapons[1]);
  // Here none does clear something: the V3TAKOFF default that creation had filled in.
  EXPECT_FALSE(jet.missile->takeoff_anim);
  EXPECT_EQ(jet.missile->block.damage, 40);
}

TEST(OnyxTechnoTypeRules, ValuesAndReferencesOverPasses) {
  const OnyxTechnoTypeRules rules = read_passes({
      "InitialPayload.Types=grunt,NOBODY,truck\nInitialPayload.Nums=1,500,-3\nReversedAs=LATER\n"
      "Passengers.Allowed=GRUNT\nEnemyUIName=" +
          std::string(40, 'N') +
          "\nDeployDir=8\nAirRate=-1\nBerserk.ROFMultiplier=25%\nCrushDamage.Warhead=CRUSHWH\n"
          "DigIn=DIGANIM\nDigOut=none\nParachute.Anim=PARACH\nSmoke.ChanceRed=x\nFakeOf=TRUCK\n",
      "ReversedAs=GRUNT\nPassengers.Allowed=,,\nDeployDir=-1\nCrushDamage.Warhead=NOWH\nParachute.Anim=none\n"
      "EnemyUIName=  \nConvert.Deploy=JET\nFakeOf=none\n",
      "DeployDir=7\n",
  });
  // NOBODY is dropped from the types, but the numbers are not shifted to match. Two types
  // therefore stand beside three numbers.
  EXPECT_EQ(
      rules.residual.initial_payload_types,
      (std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "GRUNT"}, {ObjectCategory::Vehicle, "TRUCK"}}));
  // Counts above 256 are cut to 256, so 500 becomes 256; negative ones pass through, as -3 shows.
  EXPECT_EQ(rules.residual.initial_payload_nums, (std::vector<std::int32_t>{1, 256, -3}));
  // LATER was unknown in the first pass and left the field alone; the second pass filled it.
  EXPECT_EQ(rules.reverse_engineering().second, (TechnoTypeReference{ObjectCategory::Infantry, "GRUNT"}));
  // A value of bare commas still counts as given, so it empties the list that held GRUNT.
  EXPECT_TRUE(rules.movement.passengers_allowed.empty());
  // The name keeps at most 31 characters of the 40 given, and the blank value in the second pass
  // does not overwrite it.
  EXPECT_EQ(rules.presentation.enemy_ui_name, std::string(31, 'N'));
  // The passes give 8, -1 and 7, and only the last is a direction.
  EXPECT_EQ(rules.movement.deploy_dir, std::optional<std::uint8_t>(7));
  // The value is unsigned, so -1 wraps to the largest 32-bit number.
  EXPECT_EQ(rules.movement.air_rate, 0xFFFFFFFFu);
  // The type's own 25% is stored as 0.25 and beats the general 0.5 passed in.
  EXPECT_EQ(rules.combat.berserk_rof_multiplier(f64(0.5)).bits(), std::bit_cast<std::uint64_t>(0.25));
  EXPECT_EQ(rules.combat.crush_damage(0).second, ThreeStateName("CRUSHWH"));
  EXPECT_EQ(rules.dig_effects(true).second, ThreeStateName("DIGANIM"));
  // DigOut=none must stay distinct from a missing key: the outer optional is filled and the inner
  // one is empty.
  EXPECT_EQ(rules.dig_effects(false).second, ThreeStateName(std::optional<std::string>()));
  EXPECT_FALSE(rules.dig_effects(false).first);
  EXPECT_FALSE(rules.presentation.parachute_anim);
  EXPECT_FALSE(rules.damage.smoke_chance_red);
  EXPECT_EQ(rules.convert_deploy(), (TechnoTypeReference{ObjectCategory::Aircraft, "JET"}));
  // TRUCK was set in the first pass, and none in the second removes it.
  EXPECT_FALSE(rules.residual.fake_of);

  // Each deploy direction outside 0 to 7 leaves it unset.
  for (const char* value : {"8", "-1", "x"}) {
    EXPECT_FALSE(read_passes({std::string("DeployDir=") + value + "\n"}).movement.deploy_dir) << value;
  }
}

TEST(OnyxTechnoTypeRules, VeterancyTieredKeys) {
  // The array slots are rookie, veteran and elite, in that order.
  struct Case {
    std::string body;
    std::array<std::int32_t, 3> crush;
    std::array<std::int32_t, 3> amount;
  };
  // A plain key fills all three tiers before a tier key replaces its own: 50 with Elite=80 gives
  // 50, 50, 80. An empty or unreadable value changes nothing, so SelfHealing.Amount= keeps 1 in
  // each tier and EliteAmount=x keeps the 3 from the plain key.
  const Case cases[] = {
      {"CrushDamage=50\nCrushDamage.Elite=80\n", {50, 50, 80}, {1, 1, 1}},
      {"CrushDamage.Veteran=20\n", {0, 20, 0}, {1, 1, 1}},
      {"SelfHealing.Amount=\nSelfHealing.RookieAmount=4\n", {0, 0, 0}, {4, 1, 1}},
      {"SelfHealing.Amount=3\nSelfHealing.EliteAmount=x\n", {0, 0, 0}, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    const OnyxTechnoTypeRules rules = read_passes({c.body});
    EXPECT_EQ(rules.combat.crush_damage_, c.crush) << c.body;
    EXPECT_EQ(rules.self_healing.amount, c.amount) << c.body;
  }
  const OnyxTechnoTypeRules rules = read_passes({"SelfHealing.Max=50%\nSelfHealing.VeteranMax=2\n"});
  EXPECT_EQ(rules.self_healing.amount_and_max(0).second.bits(), std::bit_cast<std::uint64_t>(0.5));
  EXPECT_EQ(rules.self_healing.amount_and_max(1).second.bits(), std::bit_cast<std::uint64_t>(2.0));
  // Rank 9 lies outside the three tiers and still gets an answer: 0.5, which the rookie and elite
  // tiers share here.
  EXPECT_EQ(rules.self_healing.amount_and_max(9).second.bits(), std::bit_cast<std::uint64_t>(0.5));
  // The tiers are 0, 0 and 9, so a rank beyond the last one uses the elite value for crush damage.
  EXPECT_EQ(read_passes({"CrushDamage.Elite=9\n"}).combat.crush_damage(7).first, 9);
}

TEST(OnyxTechnoTypeRules, ReadsAreOnyxReads) {
  auto [unused, reads] = rules::onyx_switch::record([] {
    read_passes({"IsBomb=yes\nTiberiumProof=yes\nSecretLab.RequiredHouses=A\n"});
    return 0;
  });
  using rules::onyx_switch::ReadKind;
  // TiberiumProof is recorded as a plain read even in this Onyx pass, so it cannot count towards
  // the decision that Onyx plays. Only keys present in the section are listed.
  EXPECT_EQ(reads.keys(ReadKind::Plain), (rules::onyx_switch::KeyPairs{{"T", "TiberiumProof"}}));
  EXPECT_EQ(reads.keys(ReadKind::Onyx),
            (rules::onyx_switch::KeyPairs{{"T", "IsBomb"}, {"T", "SecretLab.RequiredHouses"}}));
}

TEST(OnyxTechnoTypeRules, ParachuteAnimAloneTheStockWay) {
  OnyxTechnoTypeRules rules;
  const World world = default_world();
  const IniSection section = section_of("Parachute.Anim=parach\nIsBomb=yes\n");
  // This entry point reads one key and nothing else. The whole record is compared below, so IsBomb
  // being picked up, or initialized being set, would fail the test.
  rules.read_parachute_anim(world.bind(section));
  OnyxTechnoTypeRules expected;
  expected.presentation.parachute_anim = "PARACH";
  EXPECT_EQ(rules, expected);
}

TEST(OnyxTechnoTypeRules, SecretLabHouseLists) {
  const OnyxTechnoTypeRules rules =
      read_passes({"SecretLab.RequiredHouses=A, B,,C\nSecretLab.ForbiddenHouses=X\n", "SecretLab.ForbiddenHouses=,\n"});
  // Pieces are not trimmed, so " B" keeps its blank, while the empty piece between two commas is
  // dropped. The second pass omits this key and leaves it alone.
  EXPECT_EQ(rules.secret_lab_houses.required, (std::vector<std::string>{"A", " B", "C"}));
  // A lone comma is a given value with no pieces, so it replaces X with an empty list.
  EXPECT_EQ(rules.secret_lab_houses.forbidden, std::vector<std::string>{});
}

TEST(OnyxTechnoTypeRules, AmmoAndPassengerQueries) {
  const OnyxTechnoTypeRules rules =
      read_passes({"ReloadAmount=2\nEmptyReloadAmount=5\nNoAmmoAmount=1\nNoAmmoWeapon=0\n"
                   "Passengers.Allowed=GRUNT,TRUCK\nPassengers.Disallowed=GRUNT\n"});
  // The empty amount applies at zero ammo and the normal amount from there up. Without the empty
  // key, zero ammo uses the normal one, as the 2 further down shows.
  EXPECT_EQ(rules.ammo.reload_amount(0), 5);
  EXPECT_EQ(rules.ammo.reload_amount(3), 2);
  // NoAmmoAmount is an inclusive limit: with it at 1, one round left already selects the no-ammo
  // weapon and two do not.
  EXPECT_EQ(rules.ammo.no_ammo_weapon(1), (std::pair<bool, std::int32_t>(true, 0)));
  EXPECT_EQ(rules.ammo.no_ammo_weapon(2), (std::pair<bool, std::int32_t>(false, 0)));
  EXPECT_EQ(read_passes({"ReloadAmount=2\n"}).ammo.reload_amount(0), 2);
  // GRUNT is on both lists, and the disallowed one wins.
  EXPECT_FALSE(rules.movement.passenger_allowed(ObjectCategory::Infantry, "grunt"));
  EXPECT_TRUE(rules.movement.passenger_allowed(ObjectCategory::Vehicle, "truck"));
  // Category and id must both match: TRUCK is allowed as a vehicle, not as infantry.
  EXPECT_FALSE(rules.movement.passenger_allowed(ObjectCategory::Infantry, "TRUCK"));
  EXPECT_FALSE(rules.movement.passenger_allowed(ObjectCategory::Vehicle, "TRUCKS"));
  // With neither list given, everyone may board.
  EXPECT_TRUE(OnyxTechnoTypeRules().movement.passenger_allowed(ObjectCategory::Aircraft, "ANY"));
}

TEST(OnyxTechnoTypeRules, FallBackQueries) {
  const OnyxTechnoTypeRules rules =
      read_passes({"HunterSeeker.DescendProximity=4\nHunterSeeker.EmergeSpeed=9\nUnsellable=no\n"
                   "FallRate.NoParachute=3\nFallRate.NoParachuteMax=12\nImmuneToBerserk=yes\n"});
  const std::array<std::int32_t, 5> general = {10, 20, 30, 40, 50};
  // The general array supplies what the type leaves out. The first two entries are proximities,
  // and the type's 4 replaces 20; the other three serve the climb, where its 9 replaces 50.
  EXPECT_EQ(rules.hunter_seeker_proximities(general), (std::array<std::int32_t, 2>{10, 4}));
  EXPECT_EQ(rules.hunter_seeker_climb(general), (std::array<std::int32_t, 3>{30, 40, 9}));
  // An explicit no has to beat a general yes, so unset and false are kept apart.
  EXPECT_FALSE(rules.unsellable(true));
  EXPECT_TRUE(OnyxTechnoTypeRules().unsellable(true));
  EXPECT_EQ(rules.fall_rate.step(false, {7, 9}), (std::pair<std::int32_t, std::int32_t>(3, 12)));
  EXPECT_TRUE(rules.combat.immune_to_berserk(false));
  EXPECT_FALSE(OnyxTechnoTypeRules().damage.damage_sparks(false));
}

TEST(OnyxTechnoTypeRules, SoundBindingReplacesBothPairs) {
  const IniFile sound_ini = IniFile::load_plain("[SoundList]\n0=BoomAttack\n1=DigSound\n[BoomAttack]\n[DigSound]\n");
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(sound_ini, nullptr);
  OnyxTechnoTypeRules rules;
  const IniSection section =
      section_of("VoiceAirstrikeAttack=boomattack\nVoiceAirstrikeAbort=Missing\nDigInSound=<none>\n");
  rules.bind_sound_references(&section, sounds);
  EXPECT_EQ(rules.presentation.airstrike_voice(0), ThreeStateName("BoomAttack"));
  EXPECT_FALSE(rules.presentation.airstrike_voice(1));
  EXPECT_EQ(rules.dig_effects(true).first, ThreeStateName(std::optional<std::string>()));
  // Unlike a read pass, binding starts afresh each time: with no section, both pairs return to
  // unset and the record equals a new one.
  rules.bind_sound_references(nullptr, sounds);
  EXPECT_EQ(rules, OnyxTechnoTypeRules());
}

// --- Prerequisites -----------------------------------------------------------

// Buildings A, B and C are types 0 to 2; POWER is the only group word.
std::optional<Prerequisite> token(std::string_view name) {
  if (equal_ignoring_case(name, "POWER")) return Prerequisite(PrerequisiteGroup::Power);
  for (std::int32_t i = 0; i < 3; ++i) {
    // The letter must match exactly, so " A" with a leading blank is no building. This is what
    // drops the A from the negative list further down.
    if (name == std::string(1, static_cast<char>('A' + i))) return Prerequisite(i);
  }
  return std::nullopt;
}

// The base list is passed separately because Prerequisite.List0 writes to it rather than to the
// record. When the caller gives none, a local list is carried through the passes instead.
OnyxPrerequisiteRules read_prerequisites(const std::vector<std::string>& passes,
                                         std::vector<Prerequisite>* base = nullptr) {
  OnyxPrerequisiteRules rules;
  std::vector<Prerequisite> own;
  for (const std::string& body : passes) rules.read_pass(section_of(body), base ? *base : own, token);
  return rules;
}

TEST(OnyxPrerequisiteRules, ListCountAndNumberedLists) {
  // The count is limited to 1024, so a large number in a rules file cannot make the record grow
  // without bound.
  EXPECT_EQ(read_prerequisites({"Prerequisite.Lists=2000\n"}).extra_lists.size(), 1024u);
  EXPECT_EQ(read_prerequisites({"Prerequisite.Lists=3\n", "Prerequisite.Lists=-5\n"}).extra_lists.size(), 0u);

  std::vector<Prerequisite> base = {Prerequisite(PrerequisiteGroup::Tech)};
  const OnyxPrerequisiteRules rules = read_prerequisites(
      {"Prerequisite.Lists=2\nPrerequisite.List0=A,power\nPrerequisite.List1=Z,Y\nPrerequisite.List2=B\n"
       "Prerequisite.List3=C\nPrerequisite.Negative=C, A\n",
       "Prerequisite.Lists=3\nPrerequisite.List0=\n"},
      &base);
  // List0 replaced the Tech entry in the first pass, and the blank List0 in the second left that
  // result alone.
  EXPECT_EQ(base, (std::vector<Prerequisite>{Prerequisite(0), Prerequisite(PrerequisiteGroup::Power)}));
  ASSERT_EQ(rules.extra_lists.size(), 3u);
  EXPECT_TRUE(rules.extra_lists[0].empty());
  // Numbered lists are shifted by one: List1 is slot 0 and List2 is slot 1. Slot 0 is empty above
  // because neither Z nor Y is known.
  EXPECT_EQ(rules.extra_lists[1], std::vector<Prerequisite>{Prerequisite(1)});
  EXPECT_TRUE(rules.extra_lists[2].empty());  // List3 was not read while there were two lists
  EXPECT_EQ(rules.negatives, std::vector<Prerequisite>{Prerequisite(2)});

  // Lowering the count drops the trailing lists.
  const OnyxPrerequisiteRules lowered = read_prerequisites(
      {"Prerequisite.Lists=2\nPrerequisite.List1=A\nPrerequisite.List2=B\n", "Prerequisite.Lists=1\n"});
  EXPECT_EQ(lowered.extra_lists, std::vector<std::vector<Prerequisite>>{{Prerequisite(0)}});
}

TEST(OnyxPrerequisiteRules, TheatersAndStolenTechs) {
  struct Case {
    std::string body;
    std::uint32_t theaters;
    std::uint32_t stolen;
  };
  // Each theater sets one bit: SNOW is 2 and LUNAR 32, together 34, but " LUNAR" with a blank
  // matches nothing. A list of unknown names leaves 0, which no theater passes. Stolen techs 0 and
  // 3 give 1 + 8 = 9, with 40 and -1 out of range; x reads as 0, so " 2,x" gives 4 + 1 = 5.
  const Case cases[] = {
      {"Prerequisite.RequiredTheaters=SNOW,lunar\n", 34u, 0u},
      {"Prerequisite.RequiredTheaters=NOWHERE\n", 0u, 0u},
      {"Prerequisite.RequiredTheaters=SNOW, LUNAR\n", 2u, 0u},
      {"Prerequisite.StolenTechs=0,3,40,-1\n", 0xFFFFFFFFu, 9u},
      {"Prerequisite.StolenTechs= 2,x\n", 0xFFFFFFFFu, 5u},
  };
  for (const Case& c : cases) {
    const OnyxPrerequisiteRules rules = read_prerequisites({c.body});
    EXPECT_EQ(rules.theaters, c.theaters) << c.body;
    EXPECT_EQ(rules.required_stolen_techs(), c.stolen) << c.body;
  }
  const OnyxPrerequisiteRules snow = read_prerequisites({"Prerequisite.RequiredTheaters=SNOW\n"});
  EXPECT_TRUE(snow.admits_theater("snow"));
  EXPECT_FALSE(snow.admits_theater("TEMPERATE"));
  EXPECT_FALSE(snow.admits_theater("NOWHERE"));  // bit 31
}

// --- Saved form ----------------------------------------------------------------

TEST(OnyxTechnoTypeRules, SavedFormRoundTripsAndRefusesBadInput) {
  OnyxTechnoTypeRules rules =
      read_passes({"ReloadRate=1.5\nCrushDamage=7\nPassengers.Allowed=TRUCK\nDeployDir=3\nDigIn=none\n"
                   "SecretLab.RequiredHouses=A\nTiberiumProof=yes\nPrerequisite.Lists=1\n"},
                  "JET", true);
  rules.prerequisites.extra_lists = {{Prerequisite(2)}};
  const auto bytes = saved_test::bytes_of(rules);
  const auto read = sc::deserialize<OnyxTechnoTypeRules>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, rules);
  // Nothing may be left over, which shows that the reader consumed exactly what the writer
  // produced.
  EXPECT_TRUE(read->rest.empty());

  // The JSON form writes an explicit none as null, as it writes not set.
  rules.residual.dig_anims[0].reset();
  // DigIn=none was dropped just before this, since reading null back gives "not set" and the
  // comparison below would otherwise fail.
  const std::string json = sc::to_json_text(rules).value();
  const auto from_json = sc::from_json_text<OnyxTechnoTypeRules>(json);
  ASSERT_TRUE(from_json) << from_json.error().message();
  EXPECT_EQ(*from_json, rules);

  // States no pass produces are refused once restored.
  EXPECT_TRUE(rules.valid_saved_state());
  // Each change is made to a copy, so every state is refused for that one change and not for an
  // earlier one.
  const auto invalid = [&](auto&& change) {
    OnyxTechnoTypeRules copy = rules;
    change(copy);
    return !copy.valid_saved_state();
  };
  // The checks from here on repeat the limits the read pass applies: direction 7, payload count
  // 256, 31 characters and 1024 lists.
  EXPECT_TRUE(invalid([](auto& c) { c.movement.deploy_dir = 8; }));
  EXPECT_TRUE(invalid([](auto& c) { c.residual.initial_payload_nums = {1, 257}; }));
  EXPECT_TRUE(invalid([](auto& c) { c.presentation.enemy_ui_name = std::string(32, 'N'); }));
  EXPECT_TRUE(invalid([](auto& c) { c.prerequisites.extra_lists.resize(1025); }));
  // A record that holds values must have been through a pass, so the flag cannot be false.
  EXPECT_TRUE(invalid([](auto& c) { c.initialized = false; }));
  EXPECT_TRUE(invalid([](auto& c) { c.ammo.reload_rate_ = NativeF64Bits::from_bits(0x7FF8000000000000ull); }));
  // All exponent bits set with a nonzero fraction is not a number, whatever the sign bit. With a
  // zero fraction the same exponent means infinity, which is accepted below.
  EXPECT_TRUE(invalid([](auto& c) { c.self_healing.max[2] = NativeF64Bits::from_bits(0xFFF0000000000001ull); }));
  EXPECT_TRUE(
      invalid([](auto& c) { c.missile->block.turn_rate = util::native_x87::NativeF32Bits::from_bits(0x7FC00000u); }));
  // Infinity is a number: "1e999" reads as one.
  EXPECT_FALSE(invalid([](auto& c) { c.ammo.reload_rate_ = NativeF64Bits::from_bits(0x7FF0000000000000ull); }));

  // A truncated record and a real that is not a number are refused.
  EXPECT_FALSE(sc::deserialize<OnyxTechnoTypeRules>(std::span(bytes).first(bytes.size() - 1)));
  std::string bad = json;
  // The 14 is the length of the quoted key with its colon, so the position is that of the value
  // itself.
  const std::size_t at = bad.find("\"reload_rate\":") + 14;
  ASSERT_LT(at, bad.size());
  bad.replace(at, bad.find(',', at) - at, "\"x\"");
  EXPECT_FALSE(sc::from_json_text<OnyxTechnoTypeRules>(bad));
}

}  // namespace
