/*
 * Tests that turn campaign.ini text into a manifest object and check both what is read and how bad
 * input is reported. Text goes through parse() with a fixed path and its own digest; outcome()
 * reduces the result to one string, and stage_with() puts a minimal valid stage ahead of the
 * section being tested. The error tests depend on where an entry stands in its text, so adding or
 * removing a line in a manifest literal shifts the expected positions. Later tests check a stage
 * against a map digest and House roster, records as JSON, and loading real files.
 */
#include "map/campaign_manifest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "map/houses.h"
#include "scratch_folder.h"
#include "util/sha256.h"

namespace {

using map::campaign_manifest::CampaignGrant;
using map::campaign_manifest::CampaignManifest;
using map::campaign_manifest::CampaignRole;
using map::campaign_manifest::ManifestControlScope;
using map::campaign_manifest::ManifestResult;
using rules::rule_policy::RulePolicy;

// The parent directory name, "red", becomes the manifest id and also the title when there is no
// [Campaign] section. The path starts the error messages as well, so changing it changes the
// expected strings below.
const std::filesystem::path kPath = "campaigns/red/campaign.ini";

// Hands the parser the digest of the same text, which the manifest keeps in sha256. The result
// holds either a manifest or an error, so callers test it before using one or the other.
ManifestResult<CampaignManifest> parse(std::string_view text) {
  return CampaignManifest::parse(kPath, text, util::sha256::sha256_hex(text));
}

// The error's display text, or "ok".
std::string outcome(std::string_view text) {
  const auto result = parse(text);
  // An error message starts with the path and so cannot equal "ok". One string comparison
  // therefore catches a wrong message as well as an unexpected success.
  return result ? "ok" : result.error().message();
}

std::string stage_with(std::string_view entries) { return "[Stage Op]\nMap=op.map\n" + std::string(entries); }

// Section ids, role ids, route targets and values are written in differing letter case, so the
// expectations also show where matching ignores case. [Grants Opening] stands before [Roles
// opening], which works because roles are processed before grants whatever their order in the
// text.
TEST(CampaignManifest, ReadsAWholeSeries) {
  const std::string text =
      "; a series\n"
      "[Campaign]\n"
      "Title=Red Dawn\n"
      "Title.de=Rote Morgen\n"
      "[Stage Opening]\n"
      "Map=maps/op1.map\n"
      "MapSha256=" +
      std::string(64, 'A') +
      "\n"
      "MinPlayers=2\nMaxPlayers=+004\n"
      "Title=First\n"
      "[Stage Next]\n"
      "Map=op2.map\n"
      "[Grants Opening]\n"
      "commander.Allies=unitsonly\n"
      "Commander.Allies.North=FullControl\n"
      "[Roles opening]\n"
      "Commander=Soviet\n"
      "Aide=Thorn\n"
      "[Routes Opening]\n"
      "Win=NEXT\n"
      "Retry=opening\n"
      "Retry2=next\n"
      "[CarryOver Opening]\n"
      "Globals=Yes\nCountdown=0\nMapStage=TRUE\n"
      "House.Soviet=Credits, Difficulty\n"
      "[Rules Opening]\n"
      "Crates=skip\n"
      "UsesAiEconomy=yes\n";
  const auto manifest = parse(text);
  // ASSERT ends the test on a parse failure; going on would read a manifest that the result does
  // not hold.
  ASSERT_TRUE(manifest) << manifest.error().message();
  EXPECT_EQ(manifest->id, "red");
  EXPECT_EQ(manifest->sha256, util::sha256::sha256_hex(text));
  // There is no Title.de-AT, so the lookup drops the region and finds Title.de.
  EXPECT_EQ(manifest->title_in("de-AT"), "Rote Morgen");
  ASSERT_EQ(manifest->stages.size(), 2u);

  const auto& op = manifest->stages[0];
  EXPECT_EQ(op.id, "Opening");
  EXPECT_EQ(op.map, "maps/op1.map");
  EXPECT_EQ(op.map_location, (map::campaign_manifest::Location{"Stage Opening", "Map", 6}));
  // The digest is written with capital A and stored in lower case.
  EXPECT_EQ(op.map_sha256, std::string(64, 'a'));
  EXPECT_EQ(op.min_players, 2);
  // The authored +004 reads as 4: a plus sign and leading zeros are accepted.
  EXPECT_EQ(op.max_players, 4);
  EXPECT_EQ(op.title_in("en"), "First");
  EXPECT_EQ((std::vector<CampaignRole>{{"Commander", "Soviet"}, {"Aide", "Thorn"}}), op.roles);
  // The grant written as commander.Allies takes the spelling of the declared role, Commander. The
  // key splits at its first dot, so Commander.Allies.North names the role Commander and the House
  // Allies.North.
  EXPECT_EQ((std::vector<CampaignGrant>{{"Commander", "Allies", ManifestControlScope::UnitsOnly},
                                        {"Commander", "Allies.North", ManifestControlScope::FullControl}}),
            op.grants);
  // Route names are stored in lower case and targets as positions in stages: NEXT resolves to 1
  // and opening to 0. Retry2 may lead to another stage, because the rule that Retry restarts the
  // current stage covers that exact name and not names that merely begin with it.
  EXPECT_EQ(op.routes, (std::map<std::string, std::size_t, std::less<>>{{"retry", 0}, {"retry2", 1}, {"win", 1}}));
  EXPECT_TRUE(op.carry.globals);
  EXPECT_FALSE(op.carry.countdown);
  EXPECT_TRUE(op.carry.map_stage);
  // Both flags are set because Credits and Difficulty are both listed; the space after the comma
  // does not matter.
  EXPECT_EQ(op.carry.houses, (std::vector<map::campaign_manifest::CarryHouse>{{"Soviet", true, true}}));
  // The overrides are applied to the stage default and not to a plain RulePolicy{}, because the
  // two differ in counts_player_control_as_human, as the checks on the second stage show.
  const RulePolicy expected = map::campaign_manifest::default_stage_rule_policy()
                                  .with_crates(rules::rule_policy::AuthoredCratePolicy::Skip)
                                  .with_uses_ai_economy(true);
  EXPECT_EQ(op.rule_policy, expected);
  // Roles before grants, then carry-over, each at its own entry.
  std::vector<std::pair<std::string, std::size_t>> refs;
  for (const auto& ref : op.house_refs) refs.emplace_back(ref.house, ref.location.line);
  EXPECT_EQ(refs, (std::vector<std::pair<std::string, std::size_t>>{
                      {"Soviet", 17}, {"Thorn", 18}, {"Allies", 14}, {"Allies.North", 15}, {"Soviet", 27}}));

  const auto& next = manifest->stages[1];
  EXPECT_EQ(next.title_in("en"), "Next");
  // Next has no [CarryOver] or [Rules] section, so it must come out with the default carry
  // settings and the default stage policy.
  EXPECT_EQ(next.carry, map::campaign_manifest::StageCarrySettings{});
  EXPECT_EQ(next.rule_policy, RulePolicy{}.with_counts_player_control_as_human(false));
  EXPECT_FALSE(next.rule_policy.counts_player_control_as_human());
  // This compares pointers, not text: both stages share one path object instead of holding their
  // own copies.
  EXPECT_EQ(op.manifest_path.get(), next.manifest_path.get());
  EXPECT_EQ(*next.manifest_path, kPath);

  // Lookup ignores case and returns the address of the element inside stages, so the pointer is
  // tied to the life of the manifest. An unknown id gives null, not an error.
  EXPECT_EQ(manifest->stage("OPENING"), &op);
  EXPECT_EQ(manifest->stage_index("next"), 1u);
  EXPECT_EQ(manifest->stage("Later"), nullptr);
}

struct ErrorCase {
  std::string text;
  std::string expected;  // after "campaigns/red/campaign.ini:"
};

// Authoring errors in the order the parse meets them.
TEST(CampaignManifest, AuthoringErrorsHaveExactMessages) {
  // Sixty-four valid digits. The MapSha256 case drops one with substr(1), so the 63 that remain
  // fail on length alone.
  const std::string sha(64, 'a');
  const std::vector<ErrorCase> cases = {
      {"", "1 [<manifest>] <file>: no stages declared. Add a [Stage <id>] section with a Map entry"},
      {"; nothing\n[Campaign]\nTitle=A\n",
       "1 [<manifest>] <file>: no stages declared. Add a [Stage <id>] section with a Map entry"},
      {"[Roles Op]\nA=B\n", "1 [<manifest>] <file>: no stages declared. Add a [Stage <id>] section with a Map entry"},
      {"\nTitle=A\n",
       "2 [<manifest>] <file>: entry outside a section. Declare a section header before writing entries"},
      {"[Level 1]\n",
       "1 [Level 1] <section>: invalid section header. Use [Campaign] or a stage section such as [Stage Opening]"},
      {"[Stage Op]\nMap=a.map\n[STAGE op]\n",
       "3 [STAGE op] <section>: duplicate section. Combine the sections into a single declaration"},
      {"[Campaign]\n[campaign]\n",
       "2 [campaign] <section>: duplicate section. Combine the sections into a single declaration"},
      {"[Stage Op]\nNoEquals\n", "2 [Stage Op] NoEquals: entry has no equals sign. Write Key=Value"},
      {"[Stage Op]\n=x\n", "2 [Stage Op] : empty key. Write a key before the equals sign"},
      {"[Stage Op]\nTitle=A\nTITLE=B\n", "3 [Stage Op] TITLE: duplicate key. Keep one value for this key"},
      {"[Campaign]\nDescription=x\n",
       "2 [Campaign] Description: invalid title locale or key. Use Title or Title.<locale>, for example Title.zh-CN"},
      {"[Campaign]\nDescription=\n", "2 [Campaign] Description: empty title. Supply visible title text"},
      {"[Campaign]\nTitle.zh_CN=x\n",
       "2 [Campaign] Title.zh_CN: invalid title locale or key. Use Title or Title.<locale>, for example Title.zh-CN"},
      {"[Campaign]\nTitle.-en=x\n",
       "2 [Campaign] Title.-en: invalid title locale or key. Use Title or Title.<locale>, for example Title.zh-CN"},
      {"[Campaign]\nTitle.=x\n",
       "2 [Campaign] Title.: invalid title locale or key. Use Title or Title.<locale>, for example Title.zh-CN"},
      {"[Stage Op]\nTitle=A\nMinPlayers=2\n", "1 [Stage Op] Map: stage has no map. Add Map=<relative path>"},
      {"[Stage Op]\nMap=a.map\nBriefing=x\n",
       "3 [Stage Op] Briefing: unknown stage key. Use Map, MapSha256, MinPlayers, MaxPlayers, Title or "
       "Title.<locale>"},
      {"[Stage Op]\nMap=a.map\nMinPlayers=4\nMaxPlayers=2\n",
       "4 [Stage Op] MaxPlayers: MinPlayers exceeds MaxPlayers. Set MinPlayers at or below MaxPlayers"},
      {"[Stage Op]\nMap=a.map\nMaxPlayers=2\nMinPlayers=4\n",
       "4 [Stage Op] MinPlayers: MinPlayers exceeds MaxPlayers. Set MinPlayers at or below MaxPlayers"},
      {"[Stage Op]\nMap=a.map\nMapSha256=" + sha.substr(1) + "\n",
       "3 [Stage Op] MapSha256: invalid SHA-256. Use the 64 hexadecimal characters of the authored map file's "
       "SHA-256"},
      {"[Roles Op]\nA=B\n[Stage Other]\nMap=a.map\n",
       "1 [Roles Op] <section>: section names an undeclared stage. Add the corresponding [Stage <id>] section"},
      // Roles are worked after every stage section, even when they come first.
      {"[Roles Op]\nA b=B\n[Stage Op]\nMap=a.map\nBriefing=x\n",
       "5 [Stage Op] Briefing: unknown stage key. Use Map, MapSha256, MinPlayers, MaxPlayers, Title or "
       "Title.<locale>"},
      {stage_with("[Roles Op]\nA b=B\n"),
       "4 [Roles Op] A b: invalid role or House name. Use RoleId=HouseId as named in the map"},
      {stage_with("[Grants Op]\nA=FullControl\n"),
       "4 [Grants Op] A: invalid grant key. Use RoleId.HouseId=FullControl or UnitsOnly"},
      {stage_with("[Grants Op]\n.Allies=FullControl\n"),
       "4 [Grants Op] .Allies: grant names an undeclared role. Add this role to [Roles <stage>]"},
      {stage_with("[Roles Op]\nCommander=Soviet\n[Grants Op]\ncommander.SOVIET=FullControl\n"),
       "6 [Grants Op] commander.SOVIET: grant does not name a distinct target House. Name another House from the "
       "map. Control of the role's own House is automatic"},
      {stage_with("[Roles Op]\nCommander=Soviet\n[Grants Op]\ncommander.Allies=Partial\n"),
       "6 [Grants Op] commander.Allies: invalid grant scope. Choose FullControl or UnitsOnly"},
      {stage_with("[Routes Op]\nWin now=Op\n"),
       "4 [Routes Op] Win now: invalid branch name. Use an identifier such as Win or Retry"},
      {"[Stage Op]\nMap=a.map\n[Stage B]\nMap=b.map\n[Routes Op]\nRETRY=b\n",
       "6 [Routes Op] RETRY: Retry must restart the current stage. Name the current stage or use a different branch "
       "name"},
      {stage_with("[Routes Op]\nWin=Later\n"),
       "4 [Routes Op] Win: route targets an undeclared stage. Name an existing [Stage <id>] section"},
      {stage_with("[CarryOver Op]\nGlobals=y\n"), "4 [CarryOver Op] Globals: invalid carry setting. Choose Yes or No"},
      {stage_with("[CarryOver Op]\nHouse.Soviet=credits,CREDITS\n"),
       "4 [CarryOver Op] House.Soviet: duplicate House carry field. List each selected field once"},
      {stage_with("[CarryOver Op]\nHouse.Soviet=Credits,\n"),
       "4 [CarryOver Op] House.Soviet: invalid House carry field. Select Credits, Difficulty, or both"},
      {stage_with("[CarryOver Op]\nHouse.Soviet=\n"),
       "4 [CarryOver Op] House.Soviet: invalid House carry field. Select Credits, Difficulty, or both"},
      {stage_with("[CarryOver Op]\nHouse.=Credits\n"),
       "4 [CarryOver Op] House.: invalid House name. Use House.<HouseId> from the map"},
      {stage_with("[CarryOver Op]\nHouses=Credits\n"),
       "4 [CarryOver Op] Houses: unknown carry setting. Use Globals, Countdown, MapStage, or House.<HouseId>"},
      {stage_with("[Rules Op]\nCrates=Yes\n"), "4 [Rules Op] Crates: invalid rule override. Choose Keep or Skip"},
      {stage_with("[Rules Op]\nBootstrap=Multiplayer\n"),
       "4 [Rules Op] Bootstrap: invalid rule override. Use Campaign for an authored [Houses] roster"},
      {stage_with("[Rules Op]\nUsesAiEconomy=maybe\n"),
       "4 [Rules Op] UsesAiEconomy: invalid rule override. Choose Yes or No"},
      {stage_with("[Rules Op]\nCountsPlayerControlAsHuman=Yes\n"),
       "4 [Rules Op] CountsPlayerControlAsHuman: invalid rule override. Use No. Assign human-controlled Houses in "
       "[Roles <stage>]"},
      {stage_with("[Rules Op]\nCountsPlayerControlAsHuman=maybe\n"),
       "4 [Rules Op] CountsPlayerControlAsHuman: invalid rule override. Choose No for an authored multiplayer "
       "campaign"},
      {stage_with("[Rules Op]\nFog=Yes\n"),
       "4 [Rules Op] Fog: invalid rule override. Choose a rule field listed in docs/en/campaign-manifest.md"},
      {stage_with("[Rules Op]\nUsesDirectedHunterSeekerTargetingNow=Yes\n"),
       "4 [Rules Op] UsesDirectedHunterSeekerTargetingNow: invalid rule override. Choose a rule field listed in "
       "docs/en/campaign-manifest.md"},
  };
  for (const ErrorCase& c : cases) {
    // The manifest text is printed on failure because the cases share one loop, and several of
    // them expect the same message.
    EXPECT_EQ(outcome(c.text), "campaigns/red/campaign.ini:" + c.expected) << c.text;
  }
}

TEST(CampaignManifest, SectionHeaders) {
  // These cover a missing or two-word id, an id on [Campaign], text after the closing bracket or
  // no bracket at all, a letter outside ASCII, a dot in an id and an unknown section kind.
  const std::string_view invalid[] = {"[Stage]",   "[Stage a b]", "[Campaign x]", "[Stage Op]x", "[Stage Op",
                                      "[Stage Ø]", "[Level 1]",   "[]",           "[Roles a.b]", "[Rules]"};
  for (const std::string_view header : invalid) {
    // The header is the whole text, yet the error is not "no stages declared": a header is checked
    // as it is met, and the test for stages comes after the sections have been read.
    const auto result = parse(std::string(header) + "\n");
    ASSERT_FALSE(result) << header;
    EXPECT_EQ(result.error().problem, "invalid section header") << header;
    EXPECT_EQ(result.error().key, "<section>");
  }
  // Padding inside the brackets and the run of spaces before the id are ignored, and the kind
  // matches in lower case. The stored location loses the outer padding but keeps the inner
  // spacing, so an error shows the header close to how it was written.
  const auto spaced = parse("[ stage   Op ]\nMap=a.map\n[Roles Op]\nA=B\n");
  ASSERT_TRUE(spaced) << spaced.error().message();
  EXPECT_EQ(spaced->stages[0].id, "Op");
  EXPECT_EQ(spaced->stages[0].map_location.section, "stage   Op");
}

TEST(CampaignManifest, LinesCommentsAndByteOrderMark) {
  // A semicolon inside a value starts a comment, so "Red; Dawn" reads as "Red". A # inside a value
  // is kept, as in "A # B", while the line that begins with # is skipped and not rejected as an
  // unknown key.
  const std::string plain = "[Stage Op]\nMap=a.map\nTitle=Red; Dawn\n[Stage B]\nMap=b.map\nTitle=A # B\n#Title=C\n";
  std::string crlf;
  // Builds the same text with \r\n line ends. A \r left on a value would show up as a title that
  // no longer matches.
  for (const char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The three forms must give the same stages and titles. Their digests still differ, because the
  // hash covers the text as given, including the \r bytes and the byte order mark.
  for (const std::string& text : {plain, crlf, "\xEF\xBB\xBF" + plain}) {
    const auto manifest = parse(text);
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(manifest->stages[0].title_in("en"), "Red");
    EXPECT_EQ(manifest->stages[1].title_in("en"), "A # B");
    EXPECT_EQ(manifest->sha256, util::sha256::sha256_hex(text));
    // Without [Campaign] the series is titled by its directory.
    EXPECT_EQ(manifest->title_in("en"), "red");
  }
  // This path has no parent directory to name the series, so the id comes out as "campaign".
  EXPECT_EQ(CampaignManifest::parse("campaign.ini", plain, "")->id, "campaign");
}

TEST(CampaignManifest, TitlesByLocale) {
  const auto manifest = parse(
      "[Stage Op]\nMap=a.map\nTitle=A\nTitle.zh=B\nTitle.zh-CN=C\n[Stage Two]\nMap=b.map\n"
      "Title.zh=D\n");
  ASSERT_TRUE(manifest);
  const auto& op = manifest->stages[0];
  // The lookup ignores case and goes from the full locale to the bare language to the plain Title.
  // zh-cn finds Title.zh-CN, ZH-TW has no entry of its own and takes Title.zh, and en takes Title.
  EXPECT_EQ(op.title_in("zh-cn"), "C");
  EXPECT_EQ(op.title_in("ZH-TW"), "B");
  EXPECT_EQ(op.title_in("en"), "A");
  // Stage Two has a title in zh alone. A request for en falls back to the stage id and does not
  // borrow the other language.
  EXPECT_EQ(manifest->stages[1].title_in("en"), "Two");
}

// The literals below break after \xA9 because a hex escape takes as many hex digits as follow it,
// and the letter a would be read as one more. The z after \x89 is no hex digit, so that literal
// needs no break.
TEST(CampaignManifest, StagesByTitle) {
  // alpha and Alpha tie and order by id ("a" before "b"); the titles are
  // lower-cased beyond ASCII, so "\u00C9z" sorts after "\u00E9a".
  const auto manifest = parse(
      "[Stage b]\nMap=a.map\nTitle=alpha\n[Stage C]\nMap=a.map\nTitle=Beta\n[Stage a]\nMap=a.map\nTitle=Alpha\n"
      "[Stage D]\nMap=a.map\nTitle=\xC3\x89z\n[Stage e]\nMap=a.map\nTitle=\xC3\xA9"
      "a\n[Stage F]\nMap=a.map\nTitle=\xC3\xA9"
      "a\n");
  ASSERT_TRUE(manifest);
  std::vector<std::string> ids;
  // In lower case the titles are alpha twice, beta, the accented one ending in a twice, and the
  // accented one ending in z. With ties settled by id this gives a, b, C, F, e, D.
  for (const auto* stage : manifest->stages_by_title("en")) ids.push_back(stage->id);
  // Equal titles order by id in byte order: "F" before "e".
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "C", "F", "e", "D"}));
}

TEST(CampaignManifest, StageEntryValues) {
  struct Case {
    std::string entry;
    bool passes;
  };
  // Map takes a relative path with forward slashes. A path component fails if it is . or .., ends
  // in a dot or space, or starts with a space. Names such as con, Prn, aux and com1 are reserved
  // by Windows even with an extension, so they fail in either letter case, also below a directory.
  // Player counts run from 1 to 128, and a digest needs exactly 64 hex digits.
  const std::vector<Case> cases = {
      {"Map=maps/op1.map", true},
      {"Map=op1.map", true},
      {"Map=my maps/op 1.map", true},
      {"Map=/op.map", false},
      {"Map=maps\\op.map", false},
      {"Map=../op.map", false},
      {"Map=./op.map", false},
      {"Map=maps./op.map", false},
      {"Map=maps /op.map", false},
      {"Map= x/ op.map", false},
      {"Map=c:op.map", false},
      {"Map=op*.map", false},
      {"Map=op?.map", false},
      {"Map=con", false},
      {"Map=maps/Prn.map", false},
      {"Map=aux.txt", false},
      {"Map=NUL", false},
      {"Map=com1.map", false},
      {"Map=", false},
      {"Map=" + std::string(1025, 'a'), false},
      {"MinPlayers=1", true},
      {"MinPlayers=128", true},
      {"MinPlayers=+4", true},
      {"MinPlayers=004", true},
      {"MinPlayers=0", false},
      {"MinPlayers=129", false},
      {"MinPlayers=256", false},
      {"MaxPlayers=-1", false},
      {"MaxPlayers=+", false},
      {"MaxPlayers=4x", false},
      {"MapSha256=" + std::string(64, 'F'), true},
      {"MapSha256=" + std::string(65, 'a'), false},
      {"MapSha256=" + std::string(63, 'a') + "g", false},
  };
  for (const Case& c : cases) {
    // A first Map entry keeps the test of a bad Map value apart from "stage has no map".
    const std::string text =
        c.entry.starts_with("Map=") ? "[Stage Op]\n" + c.entry + "\n" : "[Stage Op]\nMap=a.map\n" + c.entry + "\n";
    EXPECT_EQ(parse(text).has_value(), c.passes) << c.entry;
  }
  // The reserved name is the part before the extension. Checking the problem text shows that the
  // path rule refused it, which the pass or fail flag above cannot tell.
  EXPECT_EQ(parse("[Stage Op]\nMap=con.map\n").error().problem, "unsafe map path");
  // MinPlayers may stand alone: with no MaxPlayers entry there is no conflict to report.
  EXPECT_EQ(parse("[Stage Op]\nMap=a.map\nMinPlayers=4\n")->stages[0].min_players, 4);
}

TEST(CampaignManifest, RoleLimitsAndNames) {
  std::string roles;
  // R0 to R127 make 128 roles, the largest number a stage accepts. They may share one House, as
  // all of these name H.
  for (int i = 0; i < 128; ++i) roles += "R" + std::to_string(i) + "=H\n";
  EXPECT_EQ(outcome(stage_with("[Roles Op]\n" + roles)), "ok");
  const auto too_many = parse(stage_with("[Roles Op]\n" + roles + "bad role=\n"));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().problem, "too many roles");
  EXPECT_EQ(too_many.error().line, 132u);

  // A role id may not hold a dot, which separates role from House in a grant key, nor a letter
  // outside ASCII. The other entries fail on the House side: it is empty or contains a comma, a
  // bracket or a second equals sign.
  for (const std::string_view entry : {"A.b=H", "\xC3\x84=H", "A=", "A=H,I", "A=H=I", "A=[H", "A=H]"}) {
    const auto result = parse(stage_with("[Roles Op]\n" + std::string(entry) + "\n"));
    ASSERT_FALSE(result) << entry;
    EXPECT_EQ(result.error().problem, "invalid role or House name") << entry;
  }
  // House names are looser than role ids and may contain spaces and dots.
  EXPECT_EQ(outcome(stage_with("[Roles Op]\nA=North House.2\n")), "ok");
  // Roles of another stage do not count.
  EXPECT_EQ(parse("[Stage Op]\nMap=a.map\n[Stage B]\nMap=b.map\n[Roles B]\nA=H\n[Grants Op]\nA.X=FullControl\n")
                .error()
                .problem,
            "grant names an undeclared role");
}

TEST(CampaignManifest, RuleOverridesSetTheirBits) {
  struct Case {
    std::string entry;
    RulePolicy expected;
  };
  // Each expected policy starts from the stage default, so it can differ from it in no more than
  // the one overridden field. Bootstrap=campaign and CountsPlayerControlAsHuman=No expect the
  // default itself: they are accepted but change nothing.
  const RulePolicy base = map::campaign_manifest::default_stage_rule_policy();
  using namespace rules::rule_policy;
  // Enumerated values match in any letter case, as replaceunavailablenodes shows. Switches take
  // yes and no as well as true, false and 1.
  const std::vector<Case> cases = {
      {"Crates=Keep", base.with_crates(AuthoredCratePolicy::Keep)},
      {"AiBase=replaceunavailablenodes", base.with_ai_base(AiBasePolicy::ReplaceUnavailableNodes)},
      {"Bootstrap=campaign", base},
      {"DoubleOwned=AllCountries", base.with_double_owned(DoubleOwnedPolicy::AllCountries)},
      {"AllowWinTags=Ignore", base.with_allow_win_tags(AllowWinTagsPolicy::Ignore)},
      {"ComputerParanoid=React", base.with_computer_paranoid(ComputerParanoidPolicy::React)},
      {"TeamCreationLimitScope=PerHouse", base.with_team_creation_limit_scope(TeamLimitScope::PerHouse)},
      {"CountsPlayerControlAsHuman=No", base},
      {"UsesCampaignDiplomacy=false", base.with_uses_campaign_diplomacy(false)},
      {"AllowsManualAlliances=1", base.with_allows_manual_alliances(true)},
      {"UsesDirectedHunterSeekerTargeting=TRUE", base.with_uses_directed_hunter_seeker_targeting(true)},
      {"SkipsLocalPlayerAuthoredBuildings=yes", base.with_skips_local_player_authored_buildings(true)},
      {"ParanoidIgnoresAlliesAllowed=yes", base.with_paranoid_ignores_allies_allowed(true)},
  };
  for (const Case& c : cases) {
    const auto manifest = parse(stage_with("[Rules Op]\n" + c.entry + "\n"));
    ASSERT_TRUE(manifest) << c.entry << ": " << manifest.error().message();
    EXPECT_EQ(manifest->stages[0].rule_policy.flags, c.expected.flags) << c.entry;
  }
}

TEST(CampaignManifest, MapChecks) {
  const std::string sha(64, 'a');
  const auto manifest = parse("[Stage Op]\nMap=maps/op.map\nMapSha256=" + sha +
                              "\n[Stage Free]\nMap=f.map\n[Grants Op]\nA.Thorn\"s=UnitsOnly\n[Roles Op]\nA=Soviet\n"
                              "B=Gone\n");
  ASSERT_TRUE(manifest) << manifest.error().message();
  const auto& op = manifest->stages[0];
  EXPECT_TRUE(op.verify_map_digest(std::string(64, 'A')));
  // This stage declares no MapSha256, so there is nothing to compare and even text that is not a
  // digest passes.
  EXPECT_TRUE(manifest->stages[1].verify_map_digest("anything"));
  const auto mismatch = op.verify_map_digest(std::string(64, 'b'));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(),
            "campaigns/red/campaign.ini:3 [Stage Op] MapSha256: map SHA-256 mismatch (expected " + sha + ", read " +
                std::string(64, 'b') + "). Restore the declared map or update MapSha256 for the intended map");
  // The caller supplies the problem and the hint, and the stage adds the location of its Map
  // entry.
  EXPECT_EQ(op.map_error("cannot read map", "Check the file").message(),
            "campaigns/red/campaign.ini:2 [Stage Op] Map: cannot read map. Check the file");

  map::houses::HouseRoster roster;
  // Adds a House that has just a name, the one field this test sets.
  const auto add = [&](const char* name) {
    map::houses::HouseDefinition house;
    house.name = name;
    roster.houses.push_back(house);
  };
  // The roster spells its names in another letter case than the manifest, and A=Soviet must still
  // find SOVIET.
  add("SOVIET");
  add("allies");
  // Roles are read before grants, but the grant's line is lower.
  EXPECT_EQ(op.validate_house_names(roster).error().message(),
            "campaigns/red/campaign.ini:7 [Grants Op] A.Thorn\"s: House \"Thorn\\\"s\" is missing from map "
            "\"maps/op.map\". Use a House declared by the selected map");
  add("thorn\"S");
  EXPECT_EQ(op.validate_house_names(roster).error().line, 10u);
  add("gone");
  EXPECT_TRUE(op.validate_house_names(roster));
}

TEST(CampaignManifest, RecordsJson) {
  // The quotes in the House name make the round trip depend on correct escaping in both
  // directions.
  const CampaignRole role{"Commander", "Soviet \"Red\""};
  EXPECT_EQ(to_json(role), R"({"name":"Commander","house":"Soviet \"Red\""})");
  EXPECT_EQ(map::campaign_manifest::role_from_json(to_json(role)), role);
  // An array is read by position, name first and then house.
  EXPECT_EQ(map::campaign_manifest::role_from_json(R"(["A","B"])"), (CampaignRole{"A", "B"}));
  const CampaignGrant grant{"A", "Allies", ManifestControlScope::UnitsOnly};
  EXPECT_EQ(to_json(grant), R"({"role":"A","house":"Allies","scope":"UnitsOnly"})");
  // In object form the fields are matched by name, so their order is free.
  EXPECT_EQ(map::campaign_manifest::grant_from_json(R"({"scope":"FullControl","house":"H","role":"R"})"),
            (CampaignGrant{"R", "H", ManifestControlScope::FullControl}));
  EXPECT_EQ(map::campaign_manifest::grant_from_json(to_json(grant)), grant);

  // A generic lambda, because the two readers return results of different types.
  const auto error = [](const auto& result) { return result ? std::string("ok") : result.error().message(); };
  using map::campaign_manifest::grant_from_json;
  using map::campaign_manifest::role_from_json;
  // Reading is strict: an unknown, repeated or missing field is an error and is not skipped or
  // filled in.
  EXPECT_EQ(error(role_from_json(R"({"name":"A","house":"B","scope":"C"})")),
            "unknown field `scope`, expected `name` or `house`");
  EXPECT_EQ(error(role_from_json(R"({"name":"A","name":"B","house":"B"})")), "duplicate field `name`");
  EXPECT_EQ(error(grant_from_json(R"({"role":"A","house":"B"})")), "missing field `scope`");
  // The scope is case-sensitive in JSON, whereas the manifest text accepts unitsonly.
  EXPECT_EQ(error(grant_from_json(R"({"role":"A","house":"B","scope":"unitsonly"})")),
            "unknown variant `unitsonly`, expected `FullControl` or `UnitsOnly`");
}

TEST(CampaignManifest, ReadsFilesUpTo64KiB) {
  map_test::ScratchFolder folder;
  // Each call overwrites the same file. Binary mode keeps \n from becoming \r\n on Windows, which
  // would change both size and digest. The temporary stream closes at the end of its statement, so
  // the bytes are written before load opens the path.
  const auto write = [&](const std::string& bytes) {
    const auto path = folder.path() / "campaign.ini";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // 65,536 bytes: a stage and a comment that fills the rest, byte 65,536 would be on line 5.
  std::string text = "[Stage Op]\nMap=a.map\n;";
  // The text so far has 22 bytes, so 65,512 x characters and two line ends bring it to exactly
  // 65,536.
  text += std::string(65'536 - text.size() - 2, 'x') + "\n\n";
  const auto fits = CampaignManifest::load(write(text));
  ASSERT_TRUE(fits) << fits.error().message();
  EXPECT_EQ(fits->sha256, util::sha256::sha256_hex(text));
  EXPECT_EQ(fits->id, folder.path().filename().string());

  // The added y would also be an entry without an equals sign, but the size limit is what gets
  // reported.
  const auto too_large = CampaignManifest::load(write(text + "y"));
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().problem, "manifest exceeds 64 KiB");
  EXPECT_EQ(too_large.error().line, 5u);

  // The byte 0xFF cannot occur in UTF-8. The error still finds its line, 2, and names the real
  // path of the file.
  const auto bad_utf8 = CampaignManifest::load(write("[Stage Op]\nMap=a\xFF.map\n"));
  ASSERT_FALSE(bad_utf8);
  EXPECT_EQ(bad_utf8.error().message(), (folder.path() / "campaign.ini").string() +
                                            ":2 [<manifest>] <file>: invalid UTF-8. Save campaign.ini as UTF-8");

  const auto missing = CampaignManifest::load(folder.path() / "none.ini");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().hint, "Locate the campaign.ini file");
  EXPECT_EQ(missing.error().line, 1u);
}

}  // namespace
