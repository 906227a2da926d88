// The rules source selection: which file supplies a gameplay INI (the bound
// room, else the store's game-folder, mod and archive files), how it is read
// and expanded, the start-up selection and its hand-over to the process
// owner.

#include "rules/retail_sources/selection.h"

#include <gtest/gtest.h>

#include <memory>

#include "owner_fakes.h"
#include "room_store.h"
#include "rules/room_inis.h"
#include "util/sha256.h"

namespace {

using namespace rules::retail_sources;
using owner_test::Fakes;
using owner_test::logged;
using owner_test::section_names;
using owner_test::take_logs;
using room_test::bytes;
using room_test::OnyxSetting;
using rules::ini_parser::IniFile;
using util::extension_setting::ExtensionSetting;

// The log target that follows the level in captured lines. Expected messages are built from it, so
// it must match the selection code letter for letter.
constexpr std::string_view kTarget = "tilmark_rules::rules::retail_sources";

// Gives a test a game folder with the three required root INIs. Tests add loose or mod files first
// and open a store afterwards, so a store's content depends on what was written before open_store.
class RulesSelectionTest : public room_test::RoomStoreTest {
 protected:
  const std::string rules_ = "[General]\nName=Rules\n";
  const std::string art_ = "[Movies]\n1=INTRO\n";

  // No langrule.ini is installed, so a test that finds language rules has supplied them itself.
  void SetUp() override {
    RoomStoreTest::SetUp();
    install({{"rulesmd.ini", bytes(rules_)}, {"artmd.ini", bytes(art_)}, {"aimd.ini", bytes("[AI]\nX=1\n")}});
  }

  // The store with a room bound whose mode and LANGRULE slots are absent.
  assets::asset_manager::AssetStore store_with_room(bool with_mod = false) {
    using namespace rules::room_inis;
    assets::asset_manager::AssetStore store = open_store(OnyxSetting::Off, with_mod);
    Sources sources;
    // The names come from the default roots, so the room's slots answer to the same file names
    // that selection asks for.
    sources.names = slot_names(util::ini_roots::IniRoots{}, "mode.ini");
    // A retail slot carries a digest and no text. The digests below are those of the installed art
    // and AI files, so bind can match them with the store.
    auto retail = [](std::string_view s) { return Content{Content::Retail{util::sha256::sha256_hex(s)}}; };
    // Slot 0 carries its text inline, and it differs from the installed rulesmd.ini. That lets a
    // test tell an answer from the room apart from one out of the store.
    sources.roots = {Content{Content::File{"W1JdClJvb209MQo="}}, retail(art_), retail("[AI]\nX=1\n"), std::nullopt,
                     std::nullopt};
    const RoomIniPack pack = RoomIniPack::of_body(sources.to_json());
    // The manifest and the body come from the same pack and must stay together, as binding checks
    // one against the other.
    auto bound = BoundRoomInis::bind_with_roots(store, pack.manifest, pack.body.as_slice(), "mode.ini", std::nullopt);
    // ADD_FAILURE is used because the ASSERT macros return without a value, which a function
    // returning a store cannot do.
    if (!bound) ADD_FAILURE() << bound.error().message();
    store.set_room_inis(std::make_shared<const BoundRoomInis>(std::move(*bound)));
    return store;
  }
};

TEST_F(RulesSelectionTest, PhysicalReadsKeepWholeLinesOnly) {
  // The last line has no line feed and is dropped. It held the only entry of [B], so that section
  // is gone as well, although its header line is complete.
  loose_file("cut.ini", "[A]\nx=1\n[B]\ny=2");
  loose_file("nolf.ini", "[A]\nx=1");
  const assets::asset_manager::AssetStore store = open_store();
  // Clears what opening the store logged, so the first line below belongs to the selection.
  take_logs();
  auto cut = select_physical_ini(store, "cut.ini");
  ASSERT_TRUE(cut) << cut.error().message();
  EXPECT_EQ(section_names(cut->ini), (std::vector<std::string>{"A"}));
  EXPECT_EQ(cut->source.logical_name, "cut.ini");
  // The length counts the whole file: three lines of 4 bytes and the unfinished 3 make 15,
  // including the part that was not parsed.
  EXPECT_EQ(cut->source.payload_len, 15u);
  EXPECT_TRUE(cut->source.source_archive.starts_with("loose:"));
  const auto logs = take_logs();
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(logs[0].starts_with("INFO tilmark_rules::rules::retail_sources: Loading cut.ini (15 bytes) from loose:"))
      << logs[0];
  auto none = select_physical_ini(store, "nolf.ini");
  ASSERT_TRUE(none);
  // A file with its only entry cut off is still a successful read, just without sections. A
  // missing file is an error instead.
  EXPECT_EQ(none->ini.section_count(), 0u);
  auto missing = select_physical_ini(store, "gone.ini");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "retail INI gone.ini is unavailable");
}

TEST_F(RulesSelectionTest, IncludesExpandOnlyWhenOnyxPlays) {
  // One include exists and one does not. The missing one must become a diagnostic and must not
  // make the selection fail.
  loose_file("top.ini", "[Top]\nA=1\n[#include]\n1=EXTRA.ini\n2=gone.ini\n");
  loose_file("extra.ini", "[Extra]\nB=2\n");
  const assets::asset_manager::AssetStore onyx = open_store(OnyxSetting::On);
  take_logs();
  auto expanded = select_ini(onyx, "top.ini");
  ASSERT_TRUE(expanded) << expanded.error().message();
  // The expanded INI and the file as read are kept side by side, so the included section appears
  // in the first and not in the second.
  EXPECT_TRUE(expanded->ini.section("Extra"));
  EXPECT_FALSE(expanded->physical.section("Extra"));
  ASSERT_EQ(expanded->included.size(), 1u);
  // The directive spells the name EXTRA.ini, but the record has it in lower case. The digest
  // covers the included file alone, not the merged result.
  EXPECT_EQ(expanded->included[0].logical_name, "extra.ini");
  EXPECT_EQ(expanded->included[0].source_sha256, util::sha256::sha256_hex(std::string_view("[Extra]\nB=2\n")));
  ASSERT_EQ(expanded->diagnostics.size(), 1u);
  const auto logs = take_logs();
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& line) {
    return line.starts_with("INFO tilmark_rules::rules::retail_sources: Including extra.ini (12 bytes) from loose:");
  }));
  EXPECT_TRUE(logged(logs, "WARN " + std::string(kTarget) + ": INI directive: " + expanded->diagnostics[0].display()));
  // Selecting with Onyx on must leave the process-wide switch as it was at launch.
  EXPECT_EQ(rules::onyx_switch::recorder_state().way, rules::onyx_switch::kLaunchWay);

  const assets::asset_manager::AssetStore plain = open_store(OnyxSetting::Off);
  // With Onyx off the include section is left unexpanded, so even its missing file causes no
  // diagnostic.
  auto flat = select_ini(plain, "top.ini");
  ASSERT_TRUE(flat);
  EXPECT_FALSE(flat->ini.section("Extra"));
  EXPECT_TRUE(flat->included.empty());
  EXPECT_TRUE(flat->diagnostics.empty());
}

TEST_F(RulesSelectionTest, IncludesShareA32MiBBudget) {
  loose_file("top.ini", "[Top]\nA=1\n[#include]\n1=small.ini\n2=big.ini\n");
  loose_file("small.ini", "[Small]\nA=1\n");
  // Either include fits alone. Together they need 12 bytes plus the budget less 4, which is 8
  // bytes too many, so the limit applies to the sum and not to one file.
  loose_file("big.ini", std::string(kIncludeBudget - 4, 'x'));
  const assets::asset_manager::AssetStore onyx = open_store(OnyxSetting::On);
  auto over = select_ini(onyx, "top.ini");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "INI included sources exceed the 32 MiB expansion budget");
}

TEST_F(RulesSelectionTest, StartUpSelection) {
  // The mod replaces the rules and adds language rules, but brings no art file, so art must still
  // come from the installed copy.
  mod_file("rulesmd.ini", "[General]\nName=Mod\n");
  mod_file("langrule.ini", "[Lang]\nA=1\n");
  const assets::asset_manager::AssetStore store = open_store(OnyxSetting::Off, true);
  // The first setting comes back as zavido and the second as npatch. Both are ExtensionSetting
  // values, so the compiler would not notice if they were swapped.
  auto selected =
      RetailRulesSources::select(store, {ExtensionSetting::On, ExtensionSetting::Off, ExtensionSetting::Auto});
  ASSERT_TRUE(selected) << selected.error().message();
  EXPECT_EQ(selected->rules.ini.section("General")->get("Name"), "Mod");
  EXPECT_EQ(section_names(selected->art.ini), (std::vector<std::string>{"Movies"}));
  ASSERT_TRUE(selected->language_rules);
  EXPECT_TRUE(selected->language_rules->ini.section("Lang"));
  EXPECT_TRUE(selected->mod_supplies_rules);
  EXPECT_FALSE(selected->onyx);
  EXPECT_TRUE(selected->onyx_off);
  EXPECT_EQ(selected->zavido, ExtensionSetting::On);
  EXPECT_EQ(selected->npatch, ExtensionSetting::Off);
  // Selection leaves the personal rules at their defaults. They are added later through
  // with_personal_rules.
  EXPECT_EQ(selected->personal_rules, rules::personal_rules::PersonalRules{});

  // Without a mod (or a room) the language rules are never read.
  loose_file("langrule.ini", "[Lang]\nA=1\n");
  const assets::asset_manager::AssetStore plain = open_store();
  // A loose langrule.ini exists at this point, so the empty result comes from the missing mod and
  // not from a missing file.
  auto without = RetailRulesSources::select(plain);
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->language_rules || without->language_rules_error);
  EXPECT_FALSE(without->mod_supplies_rules);
}

TEST_F(RulesSelectionTest, AFailingLangruleIsKeptAFailingRulesFileIsNot) {
  mod_file("langrule.ini", "[Lang]\nA=1\n[#include]\n1=huge.ini\n");
  // The include is one byte over the whole budget. Onyx has to be on for this store, because
  // otherwise the directive would not be followed and nothing would fail.
  mod_file("huge.ini", std::string(kIncludeBudget + 1, 'x'));
  const assets::asset_manager::AssetStore store = open_store(OnyxSetting::On, true);
  auto selected = RetailRulesSources::select(store);
  ASSERT_TRUE(selected) << selected.error().message();
  // A language rules failure is stored as text beside the empty result, and the rest of the
  // selection is still usable.
  EXPECT_FALSE(selected->language_rules);
  EXPECT_EQ(selected->language_rules_error, "INI included sources exceed the 32 MiB expansion budget");
  EXPECT_TRUE(selected->onyx);

  // This archive supplies the installed root INIs, so removing it leaves the next store without
  // rulesmd.ini.
  std::filesystem::remove(root_ / "expandmd01.mix");
  const assets::asset_manager::AssetStore bare = open_store();
  auto failed = RetailRulesSources::select(bare);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "retail INI rulesmd.ini is unavailable");
  take_logs();
  Fakes fakes;
  // The same failure that select returns as an error becomes an empty result and a warning here.
  EXPECT_FALSE(load_startup_rules(bare, std::make_shared<const rules::sound_ini::SoundRegistry>(),
                                  std::make_shared<const rules::sound_ini::EvaRegistry>(), {}, fakes.neighbours()));
  EXPECT_TRUE(logged(take_logs(), "WARN " + std::string(kTarget) + ": retail INI rulesmd.ini is unavailable"));
}

TEST_F(RulesSelectionTest, TheRoomAnswersAlone) {
  // Both loose files would be found in a plain store. They are here to show that an empty room
  // slot hides them.
  loose_file("langrule.ini", "[Lang]\nA=1\n");
  loose_file("mode.ini", "[Mode]\nA=1\n");
  const assets::asset_manager::AssetStore store = store_with_room();
  // Slot 0 holds "[R]\nRoom=1\n".
  auto rules = select_ini(store, "RULESMD.INI");
  // The upper-case spelling still reaches the room's slot, and [R] exists only there: the
  // installed file has [General].
  ASSERT_TRUE(rules);
  EXPECT_TRUE(rules->ini.section("R"));
  // An empty slot is an error for this reader, while select_mode_ini below turns the same absence
  // into a layer without sections.
  auto mode = select_game_ini(store, "mode.ini", false);
  ASSERT_FALSE(mode);
  EXPECT_EQ(mode.error().message(), "room INI mode.ini is absent");
  auto mode_layer = select_mode_ini(store, "mode.ini");
  ASSERT_TRUE(mode_layer && *mode_layer);
  EXPECT_EQ((*mode_layer)->section_count(), 0u);
  auto selected = RetailRulesSources::select(store);
  ASSERT_TRUE(selected) << selected.error().message();
  // Neither a result nor an error is set, so the loose langrule.ini was not even tried.
  EXPECT_FALSE(selected->language_rules || selected->language_rules_error);
  EXPECT_TRUE(selected->rules.ini.section("R"));
  // Names the room does not know come from the store.
  auto other = select_ini(store, "aimd.ini");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->ini.section("AI"));
}

TEST_F(RulesSelectionTest, UserInterfaceAndModeInis) {
  const assets::asset_manager::AssetStore none = open_store();
  EXPECT_FALSE(select_uimd(none));
  // No name at all succeeds with an empty optional. A blank or unknown name gives an INI without
  // sections, so callers can tell no mode from an empty one.
  auto no_name = select_mode_ini(none, std::nullopt);
  ASSERT_TRUE(no_name);
  EXPECT_FALSE(*no_name);
  take_logs();
  // A name of spaces counts as blank and logs nothing, unlike the missing file that follows.
  auto blank = select_mode_ini(none, "   ");
  ASSERT_TRUE(blank && *blank);
  EXPECT_EQ((*blank)->section_count(), 0u);
  EXPECT_TRUE(take_logs().empty());
  // The spaces around the name are trimmed before the lookup, as the warning text shows.
  auto missing = select_mode_ini(none, " gone.ini ");
  ASSERT_TRUE(missing && *missing);
  EXPECT_TRUE(logged(take_logs(), "WARN " + std::string(kTarget) +
                                      ": Selected mode INI gone.ini is missing; processing an empty layer"));

  loose_file("UIMD.INI", "[UI]\nA=1\n");
  loose_file("mpmode.ini", "[M]\nA=1\n");
  const assets::asset_manager::AssetStore store = open_store();
  const auto ui = select_uimd(store);
  ASSERT_TRUE(ui);
  EXPECT_TRUE(ui->section("UI"));
  auto mode = select_mode_ini(store, "mpmode.ini");
  ASSERT_TRUE(mode && *mode);
  EXPECT_TRUE((*mode)->section("M"));
}

TEST_F(RulesSelectionTest, TheShippedAiIniReplacesAGameFolderCopy) {
  const assets::asset_manager::AssetStore retail = open_store();
  // With true the shipped copy is wanted, and it is found in the archive when the game folder has
  // no file of its own.
  auto shipped_from_archive = select_ai_ini(retail, true);
  ASSERT_TRUE(shipped_from_archive);
  EXPECT_EQ(shipped_from_archive->section("AI")->get("X"), "1");

  loose_file("aimd.ini", "[AI]\nX=2\n");
  const assets::asset_manager::AssetStore changed = open_store();
  // The loose file with X=2 now wins an ordinary lookup, as the call with false shows, but the
  // shipped copy with X=1 must still be reachable.
  auto shipped = select_ai_ini(changed, true);
  ASSERT_TRUE(shipped);
  EXPECT_EQ(shipped->section("AI")->get("X"), "1");
  auto used = select_ai_ini(changed, false);
  ASSERT_TRUE(used);
  EXPECT_EQ(used->section("AI")->get("X"), "2");
}

TEST_F(RulesSelectionTest, HandOverToTheOwner) {
  mod_file("langrule.ini", "[Lang]\nA=1\n");
  const assets::asset_manager::AssetStore store = open_store(OnyxSetting::Off, true);
  auto sounds = std::make_shared<const rules::sound_ini::SoundRegistry>();
  auto eva = std::make_shared<const rules::sound_ini::EvaRegistry>();
  // Handing over consumes a selection, so each case below needs a new one. The store is shared and
  // only read.
  auto pick = [&] {
    auto selected = RetailRulesSources::select(store);
    EXPECT_TRUE(selected);
    return std::move(*selected);
  };

  Fakes fakes;
  rules::personal_rules::PersonalRules personal;
  personal.original_ai = true;
  // Personal rules have to be added before into_owner, since that call takes the selection apart.
  auto owner = pick().with_personal_rules(personal).into_owner(sounds, eva, fakes.neighbours());
  ASSERT_TRUE(owner) << owner.error().message();
  EXPECT_EQ(owner->sources().rules_root_name, "rulesmd.ini");
  EXPECT_EQ(owner->sources().art_name, "artmd.ini");
  EXPECT_TRUE(owner->personal_rules().original_ai);
  // The fake passes note the sections they receive, which shows that the mod's language rules
  // reach the cold start.
  EXPECT_EQ(fakes.passes.cold_langrule, (std::vector<std::string>{"Lang"}));
  EXPECT_EQ(owner->movies().names, (std::vector<std::string>{"Movies"}));

  Fakes failing;
  // A cold start failure leaves no owner to return, so into_owner passes it on with a prefix in
  // front.
  failing.passes.fail_cold_start = rules::RulesError::ext_module("boom");
  auto refused = pick().into_owner(sounds, eva, failing.neighbours());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Native rules cold startup failed: boom");

  // The start-up load keeps what it could build.
  Fakes startup;
  auto loaded = pick().into_startup(sounds, eva, startup.neighbours());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->rule_set && loaded->projection);
  EXPECT_EQ(startup.rule_sets.bindings.size(), 3u);
  // Taking the parts moves them out, so loaded must not be read after this line.
  auto [rule_set, projection, startup_owner] = std::move(*loaded).into_parts();
  EXPECT_TRUE(rule_set && projection);

  take_logs();
  Fakes unparsed;
  // Here only the rule set fails. The projection does not depend on it and is kept, so the load
  // still succeeds with a warning.
  unparsed.rule_sets.fail_rule_set = rules::RulesError::ext_module("bad rules");
  auto without_rules = pick().into_startup(sounds, eva, unparsed.neighbours());
  ASSERT_TRUE(without_rules);
  EXPECT_FALSE(without_rules->rule_set);
  EXPECT_TRUE(without_rules->projection);
  EXPECT_TRUE(
      logged(take_logs(), "WARN " + std::string(kTarget) + ": Failed to parse startup rules projection: bad rules"));

  Fakes unbuilt;
  // Without layers neither the projection nor the rule set can be built, but the result still
  // exists and carries the owner.
  unbuilt.passes.fail_layers = rules::RulesError::ext_module("no passes");
  auto without_projection = pick().into_startup(sounds, eva, unbuilt.neighbours());
  ASSERT_TRUE(without_projection);
  EXPECT_FALSE(without_projection->rule_set || without_projection->projection);
  EXPECT_TRUE(
      logged(take_logs(), "WARN " + std::string(kTarget) + ": Failed to build startup rules projection: no passes"));

  Fakes loading;
  // Runs selection and hand-over in one call. It succeeds here because this store, unlike the bare
  // one tested earlier, still has its rules file.
  EXPECT_TRUE(load_startup_rules(store, sounds, eva, {}, loading.neighbours()));
}

}  // namespace
