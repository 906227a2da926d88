// The whole saved game: its bytes, JSON and layout, the load's checks in
// their order, the generator rule, legacy mode and crafted input.

#include "sim/snapshot/game_snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "snapshot_fixture_world.h"
#include "util/save_codec/json.h"
#include "util/save_codec/layout_describer.h"

namespace {

namespace gs = sim::snapshot::game_snapshot;
namespace header = sim::snapshot::header;
namespace sc = util::save_codec;
using sim::intern::InternedId;
using sim::rng::SimRng;
using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using sim::snapshot::SnapshotContinuation;
using sim::snapshot::manager_stores::ManagerStores;
using snapshot_fixture::FixtureWorld;
using Kind = header::SnapshotError::Kind;
using Snapshot = gs::GameSnapshot<FixtureWorld>;
using Bytes = std::vector<std::uint8_t>;

// Used for both the header and the scenario resources, which the load compares. Cases that need
// another map use 0x52 instead.
constexpr std::uint64_t kMapHash = 0x51;

// The header repeats the tick and the map name set here, and the load refuses a snapshot in which
// either differs.
ScenarioSession stock_session() {
  ScenarioSession session;
  session.game_mode = ScenarioGameMode::Skirmish;
  session.rule_policy = sim::scenario_session::stock_rule_policy_for_bootstrap(
      session.game_mode, sim::scenario_session::bootstrap_rule_profile(session.game_mode), std::nullopt);
  session.map_name = "plain.map";
  session.tick = 120;
  return session;
}

// Gives a generator a known position in its sequence, so a test can rebuild the same state and
// compare it with a loaded one.
SimRng advanced(std::uint32_t seed, int draws) {
  SimRng rng(seed);
  for (int i = 0; i < draws; ++i) rng.next_u32();
  return rng;
}

// A snapshot the load admits once its header is filled.
Snapshot sample() {
  Snapshot s;
  // Three names make ids 0 to 2 known. The bomb below uses id 1, and a later case uses id 3 to be
  // refused.
  s.sim.interner = sim::intern::StringInterner::from_names({"North", "South", "Tank"});
  s.sim.session = stock_session();
  s.sim.scenario_rng = advanced(7, 3);
  s.sim.mapgen_rng = advanced(9, 1);
  // Set to a nonzero value so that a reset to 0 during the load can be told from a value that was
  // kept.
  s.sim.planning_steps = 4;
  // The live map's overlay grid: 2 x 1 cells, ore on the second.
  sim::overlay_grid::OverlayGrid& overlays = s.sim.map.overlay_grid.emplace();
  overlays.width = 2;
  overlays.height = 1;
  overlays.cells =
      util::synced::ChunkedVec<sim::overlay_grid::OverlayCell>(std::vector<sim::overlay_grid::OverlayCell>(2));
  overlays.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>(std::vector<std::uint8_t>(2));
  // The cell is written through the chunked vector's write access, and the read-back test looks
  // for this 6 at index 1.
  overlays.cells.write(1).overlay_id = 6;
  s.sinking_waterlines = {{12, -3}, {40, 7}};
  s.anim_intensities = {{5, 1000}};
  // The load needs both the local view and the scenario resources. Clearing either makes it fail,
  // even when the rest is in order.
  s.local_view.emplace();
  s.scenario_resources.emplace().map.map_hash = kMapHash;
  s.manager_stores.bombs[3].planter_house = InternedId{1};
  return s;
}

// The header as the save fills it.
void fill_header(Snapshot& s) {
  // Starts from a default header, so the rules hash, the timestamp and the compatibility keep
  // their defaults, which the load admits. Callers change single fields afterwards to provoke one
  // refusal.
  s.header = {};
  s.header.layout = gs::build_layout_id<FixtureWorld>();
  s.header.description = "Evening";
  s.header.map_hash = kMapHash;
  s.header.tick = s.sim.session.tick;
  s.header.map_name = s.sim.session.map_name;
}

// Writes the snapshot exactly as it stands, without the save's own steps. That is what lets tests
// store headers and bodies which contradict each other.
Bytes encode(const Snapshot& s) {
  auto bytes = sc::serialize(s);
  EXPECT_TRUE(bytes) << bytes.error().message();
  return bytes ? *bytes : Bytes{};
}

// Takes a copy, so the caller's snapshot is unaffected. The braces carry the description, map
// hash, rules hash and timestamp, which the header test reads back. The callback counts its runs,
// letting a test tell whether a continuation was asked for.
Bytes save(Snapshot s, int* continuations_built = nullptr) {
  auto bytes = gs::save_validated_with_presentation(s, {"Evening", kMapHash, 0x22, 99}, [&] {
    if (continuations_built != nullptr) ++*continuations_built;
    SnapshotContinuation c;
    c.reservation_mask = 5;
    return c;
  });
  EXPECT_TRUE(bytes) << bytes.error().message();
  return bytes ? *bytes : Bytes{};
}

// The load, recording whether it handed the manager stores over.
struct Loaded {
  header::SnapshotResult<Snapshot> result;
  // Empty means the callback did not run, which differs from its having received empty stores.
  std::optional<ManagerStores> installed;
};
// The callback moves the stores into a local first, because the result must be complete before
// both can be returned together.
Loaded load(const Bytes& bytes) {
  std::optional<ManagerStores> installed;
  auto result =
      gs::load_with_resources<FixtureWorld>(bytes, [&](FixtureWorld&, ManagerStores&& s) { installed = std::move(s); });
  return {std::move(result), std::move(installed)};
}

TEST(GameSnapshot, SaveWritesTheHeaderAndTheRecordReadsBackByteIdentical) {
  const Bytes bytes = save(sample());
  // Reading the header takes the layout id of this build, the same id the save put into it.
  auto h = header::read_header(bytes, gs::build_layout_id<FixtureWorld>());
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->product_magic, header::kProductMagic);
  EXPECT_EQ(h->envelope_version, 2u);
  EXPECT_EQ(h->description, "Evening");
  EXPECT_EQ(h->map_hash, kMapHash);
  EXPECT_EQ(h->rules_hash, 0x22u);
  EXPECT_EQ(h->save_timestamp, 99u);
  EXPECT_EQ(h->tick, 120u);
  EXPECT_EQ(h->map_name, "plain.map");
  EXPECT_EQ(h->compatibility, header::RulesCompatibility::Retail);
  // The manager stores close the body.
  auto stores = sc::serialize(sample().manager_stores);
  ASSERT_TRUE(stores);
  ASSERT_GE(bytes.size(), stores->size());
  // Compares the tail of the file with the stores serialized alone. Legacy mode depends on this
  // position, since it drops the stores by ending the body earlier.
  EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(stores->size()), bytes.end()), *stores);

  auto read = sc::deserialize<Snapshot>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  EXPECT_EQ(read->value.header, *h);
  EXPECT_EQ(read->value.sinking_waterlines, sample().sinking_waterlines);
  EXPECT_EQ(read->value.manager_stores, sample().manager_stores);
  ASSERT_TRUE(read->value.sim.map.overlay_grid);
  EXPECT_EQ(read->value.sim.map.overlay_grid->cells[1].overlay_id, std::optional<std::uint8_t>(6));
  // Encoding the decoded value again compares the whole record at once, including fields that have
  // no check of their own above.
  EXPECT_EQ(encode(read->value), bytes);
}

TEST(GameSnapshot, LayoutHoldsTheNineteenFieldsInOrder) {
  auto text = sc::layout::describe<Snapshot>();
  ASSERT_TRUE(text) << text.error().message();
  const std::string line =
      "\nGameSnapshot struct{product_magic:(u8,u8,u8,u8,u8,u8,u8,u8),envelope_version:u32,layout:u32,"
      "description:str,map_hash:u64,rules_hash:u64,tick:u64,save_timestamp:u64,map_name:str,"
      "compatibility:RulesCompatibility,sim:FixtureWorld,sinking_waterlines:seq<(u64,i16)>,"
      "anim_intensities:seq<(u64,i32)>,sidebar_order:option<SavedSidebarOrder>,"
      "tactical_view:option<SavedTacticalView>,local_view:option<SavedLocalView>,"
      "scenario_resources:option<SavedScenarioResources>,continuation:option<SnapshotContinuation>,"
      "manager_stores:ManagerStores}\n";
  // The newlines at both ends make this match the complete line, so an added, renamed or moved
  // field fails the test.
  EXPECT_NE(text->find(line), std::string::npos) << *text;
  // The build's layout id is this description's.
  EXPECT_EQ(gs::build_layout_id<FixtureWorld>(), sc::layout::layout_id(*text));
}

// Runs one table of altered snapshots through the load. Some cases break two things at once: the
// kind reported then tells which check comes first, so reordering the checks changes the result.
TEST(GameSnapshot, TheLoadChecksRunInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(Snapshot&)> change;
    std::optional<Kind> refused;
    // Whether the stores reached the callback. They are handed over after the header,
    // continuation, id and spawn checks but before the resource and view checks, so the last three
    // cases are refused and still install.
    bool installs;
  };
  const std::vector<Case> cases{
      {"admitted", [](Snapshot&) {}, std::nullopt, true},
      {"other layout", [](Snapshot& s) { s.header.layout ^= 1; }, Kind::LayoutMismatch, false},
      {"other rules", [](Snapshot& s) { s.header.compatibility = header::RulesCompatibility::Onyx; },
       Kind::CapabilityMismatch, false},
      {"module paths before the tick",
       [](Snapshot& s) {
         // Both the projectile paths and the tick are wrong here, 121 against the session's 120,
         // and the path error must win.
         s.sim.projectile_paths_valid = false;
         s.header.tick = 121;
       },
       Kind::InvalidModuleProjectilePath, false},
      {"tick before the continuation",
       [](Snapshot& s) {
         // The tick is wrong and a continuation is present without the rules that call for one.
         // The tick error must come first.
         s.header.tick = 121;
         s.continuation.emplace();
       },
       Kind::TickMetadataMismatch, false},
      {"map name", [](Snapshot& s) { s.header.map_name = "plain.MAP"; }, Kind::MapNameMetadataMismatch, false},
      {"continuation without its rules", [](Snapshot& s) { s.continuation.emplace(); }, Kind::InvalidContinuation,
       false},
      {"control grants without a continuation",
       [](Snapshot& s) { s.sim.session.control_authority.delegated.emplace(); }, Kind::InvalidContinuation, false},
      {"unknown id in a store", [](Snapshot& s) { s.manager_stores.bombs[3].planter_house = InternedId{3}; },
       Kind::UnknownSavedId, false},
      {"a regenerating spawn slot holding a spawn",
       [](Snapshot& s) {
         // A slot that is regenerating must be empty, so holding spawn 9 contradicts its state.
         s.manager_stores.spawn_managers[4].slots = {
             {9, sim::spawn_manager::SpawnSlotState::Regenerating, sim::timer::CdTimer{}, false}};
       },
       Kind::DeserializeFailed, false},
      {"a docked spawn slot without a spawn",
       [](Snapshot& s) {
         // The reverse case: a docked slot must name the spawn that is docked in it.
         s.manager_stores.spawn_managers[4].slots = {
             {std::nullopt, sim::spawn_manager::SpawnSlotState::ReadyDocked, sim::timer::CdTimer{}, false}};
       },
       Kind::DeserializeFailed, false},
      {"a spawn manager holding its owner",
       [](Snapshot& s) {
         // The manager is stored under key 4 and its slot also names 4, which would make the owner
         // its own spawn.
         s.manager_stores.spawn_managers[4].slots = {
             {4, sim::spawn_manager::SpawnSlotState::InFlight, sim::timer::CdTimer{}, false}};
       },
       Kind::DeserializeFailed, false},
      {"no resources and no view",
       [](Snapshot& s) {
         // Both are missing, and the resources are reported first.
         s.scenario_resources.reset();
         s.local_view.reset();
       },
       Kind::MissingScenarioResources, true},
      {"resources of another map and no view",
       [](Snapshot& s) {
         // The resources say 0x52 and the header 0x51. The mismatch is reported ahead of the
         // missing view.
         s.scenario_resources->map.map_hash = 0x52;
         s.local_view.reset();
       },
       Kind::MapMismatch, true},
      {"no view", [](Snapshot& s) { s.local_view.reset(); }, Kind::MissingLocalView, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh snapshot with a filled header, so a change cannot carry over
    // into the next one.
    Snapshot s = sample();
    fill_header(s);
    c.change(s);
    const Loaded loaded = load(encode(s));
    // Checked before the split below, because refused loads may have installed the stores as well.
    EXPECT_EQ(loaded.installed.has_value(), c.installs) << c.name;
    if (!c.refused) {
      ASSERT_TRUE(loaded.result) << c.name << ": " << loaded.result.error().message();
      EXPECT_EQ(*loaded.installed, sample().manager_stores);
      // The stores are moved out to the callback, so the returned snapshot holds empty ones and
      // they have a single owner.
      EXPECT_EQ(loaded.result->manager_stores, ManagerStores{});
      continue;
    }
    ASSERT_FALSE(loaded.result) << c.name;
    EXPECT_EQ(loaded.result.error().kind(), *c.refused) << c.name << ": " << loaded.result.error().message();
  }
  // The local view stays in place here, so only the map hash is wrong. The message gives the
  // header's hash first, then that of the resources.
  Snapshot other_map = sample();
  fill_header(other_map);
  other_map.scenario_resources->map.map_hash = 0x52;
  EXPECT_EQ(load(encode(other_map)).result.error().message(),
            "map hash 0x0000000000000051 does not match active map 0x0000000000000052");
}

TEST(GameSnapshot, GeneratorsAndPlanningFollowTheContinuation) {
  // Stock rules: no continuation is built or read, both generators start
  // from seed 0 and the planning is reset.
  int built = 0;
  const Loaded stock = load(save(sample(), &built));
  ASSERT_TRUE(stock.result) << stock.result.error().message();
  // Under stock rules the save does not even call the function that builds a continuation.
  EXPECT_EQ(built, 0);
  EXPECT_FALSE(stock.result->continuation);
  // The sample's generators were advanced from seeds 7 and 9, so matching seed 0 shows that the
  // saved states were replaced.
  EXPECT_TRUE(stock.result->sim.scenario_rng.same_state_as(SimRng(0)));
  EXPECT_TRUE(stock.result->sim.mapgen_rng.same_state_as(SimRng(0)));
  EXPECT_EQ(stock.result->sim.planning_steps, 0u);

  // Control grants: the continuation is built once and read back, the saved
  // generators and the planning are kept.
  Snapshot granted = sample();
  // Delegated control is what makes the save ask for a continuation and the load require one.
  granted.sim.session.control_authority.delegated.emplace();
  const Loaded kept = load(save(granted, &built));
  ASSERT_TRUE(kept.result) << kept.result.error().message();
  // The counter was still 0 after the stock save, so 1 means exactly one call for this save.
  EXPECT_EQ(built, 1);
  ASSERT_TRUE(kept.result->continuation);
  EXPECT_EQ(kept.result->continuation->reservation_mask, 5u);
  EXPECT_TRUE(kept.result->sim.scenario_rng.same_state_as(advanced(7, 3)));
  EXPECT_TRUE(kept.result->sim.mapgen_rng.same_state_as(advanced(9, 1)));
  EXPECT_EQ(kept.result->sim.planning_steps, 4u);
}

TEST(GameSnapshot, LegacyModeWritesAndReadsNoManagerStores) {
  Snapshot s = sample();
  fill_header(s);
  // Has to be encoded before the guard is entered, as the flag changes what serialize writes.
  const Bytes current = encode(s);
  auto stores = sc::serialize(s.manager_stores);
  ASSERT_TRUE(stores);
  // Held until the end of the test, so that the reading below runs in legacy mode too.
  auto guard = sc::HistoricalLayoutGuard::enter(true);
  const Bytes legacy = encode(s);
  // The legacy bytes equal the current ones with the stores cut off the end, so nothing before
  // them moves.
  EXPECT_EQ(legacy, Bytes(current.begin(), current.end() - static_cast<std::ptrdiff_t>(stores->size())));
  auto read = sc::deserialize<Snapshot>(legacy);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  // The sample had a bomb stored, so empty stores show that the reader filled in a default and did
  // not look for more bytes.
  EXPECT_EQ(read->value.manager_stores, ManagerStores{});
}

// A filled-in snapshot that carries a continuation with a wide mask.
Snapshot with_continuation() {
  Snapshot s = sample();
  fill_header(s);
  // Without these grants the load refuses a snapshot that carries a continuation.
  s.sim.session.control_authority.delegated.emplace();
  // Bit 100 is beyond 64 bits, so a form that narrowed the mask would lose it and keep just the 5.
  s.continuation.emplace().reservation_mask = (sc::u128{1} << 100) | 5;
  // Filled in so that the JSON test also covers these options in their present form.
  s.sidebar_order.emplace();
  s.tactical_view.emplace();
  return s;
}

TEST(GameSnapshot, TheJsonFormReadsBackToTheSameBytes) {
  const Bytes bytes = encode(with_continuation());
  auto read = sc::deserialize<Snapshot>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  auto text = sc::to_json_text(read->value);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_TRUE(text->starts_with(R"({"product_magic":[)")) << *text;
  // The text is 2^100 + 5 in decimal. The mask is written as a string, as many JSON readers cannot
  // hold an integer that wide exactly.
  EXPECT_NE(text->find(R"("reservation_mask":"1267650600228229401496703205381")"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"("sinking_waterlines":[[12,-3],[40,7]])"), std::string::npos) << *text;
  auto back = sc::from_json_text<Snapshot>(*text);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(encode(*back), bytes);
  // The snapshot read from JSON also passes the full load checks, with its header, grants and
  // continuation still in agreement.
  EXPECT_EQ(load(encode(*back)).result.has_value(), true);

  // In legacy mode the stores are neither written nor read.
  auto guard = sc::HistoricalLayoutGuard::enter(true);
  auto legacy = sc::to_json(read->value);
  ASSERT_TRUE(legacy);
  EXPECT_FALSE(legacy->contains("manager_stores"));
  (*legacy)["manager_stores"] = 1;
  // The field is refused by its name, before its value 1 matters. The list holds the remaining
  // eighteen fields, as the expected names follow the flag as well.
  EXPECT_EQ(sc::from_json<Snapshot>(*legacy).error().text,
            "unknown field `manager_stores`, expected one of "
            "`product_magic`, `envelope_version`, `layout`, `description`, `map_hash`, `rules_hash`, `tick`, "
            "`save_timestamp`, `map_name`, `compatibility`, `sim`, `sinking_waterlines`, `anim_intensities`, "
            "`sidebar_order`, `tactical_view`, `local_view`, `scenario_resources`, `continuation`");
}

TEST(GameSnapshot, CraftedJsonIsRefused) {
  auto good = sc::to_json(with_continuation());
  ASSERT_TRUE(good) << good.error().message();
  // The unchanged document must be accepted, so that each refusal below can be put down to its one
  // change.
  ASSERT_TRUE(sc::from_json<Snapshot>(*good));
  using Json = sc::Json;
  // Each entry pairs a change with text the result must contain, where "ok" means accepted. The
  // long mask is 2^128, one more than a u128 can hold. Erasing the optional continuation is
  // allowed, while erasing the manager stores is not.
  const std::vector<std::pair<std::function<void(Json&)>, std::string>> cases{
      {[](Json& j) { j["continuation"]["reservation_mask"] = 5; },
       "invalid type: integer `5`, expected a u128 as a string of decimal digits"},
      {[](Json& j) { j["continuation"]["reservation_mask"] = "340282366920938463463374607431768211456"; },
       "invalid value: string \"340282366920938463463374607431768211456\", expected a u128 as a string of decimal "
       "digits"},
      {[](Json& j) { j["product_magic"].erase(7); }, "invalid length 7, expected an array of length 8"},
      {[](Json& j) { j["layout"] = -1; }, "invalid value: integer `-1`, expected u32"},
      {[](Json& j) { j["tick"] = "120"; }, "invalid type: string \"120\", expected u64"},
      {[](Json& j) { j["compatibility"] = "Other"; }, "unknown variant `Other`"},
      {[](Json& j) { j["sinking_waterlines"][0][1] = 40000; }, "invalid value: integer `40000`, expected i16"},
      {[](Json& j) { j["anim_intensities"] = Json::object(); }, "invalid type: map, expected a sequence"},
      {[](Json& j) { j["sim"]["map"]["crate_authority"]["slots"].push_back(Json::object()); },
       "invalid length 257, expected fewer elements in array"},
      {[](Json& j) { j.erase("manager_stores"); }, "missing field `manager_stores`"},
      {[](Json& j) { j.erase("continuation"); }, "ok"},
  };
  for (const auto& [change, expected] : cases) {
    Json crafted = *good;
    change(crafted);
    auto read = sc::from_json<Snapshot>(crafted);
    const std::string got = read ? std::string("ok") : read.error().text;
    // A substring is enough, so an expected text may leave out the rest of a longer message.
    EXPECT_NE(got.find(expected), std::string::npos) << got;
  }
}

TEST(GameSnapshot, CraftedBytesAreRefusedAsDeserializeFailures) {
  Snapshot s = sample();
  fill_header(s);
  const Bytes good = encode(s);
  // The record begins with the header and then the world, so serializing both alone gives the
  // offset of the waterlines.
  auto head = header::write_header(s.header);
  auto world = sc::serialize(s.sim);
  ASSERT_TRUE(head && world);
  // Where the waterlines' count and the sidebar order's tag lie.
  const std::size_t waterlines = head->size() + world->size();
  // Skips an 8-byte count, two waterlines of 10 bytes (u64 and i16), another 8-byte count and one
  // intensity of 12 bytes (u64 and i32): 48 bytes in all. A change to those sample lists must be
  // followed here.
  const std::size_t sidebar_tag = waterlines + 8 + 2 * 10 + 8 + 12;
  // The sample has no sidebar order, so its tag must be 0. This also catches a wrong offset before
  // the bytes are altered.
  ASSERT_EQ(good[sidebar_tag], 0);

  Bytes trailing = good;
  trailing.push_back(0);
  Bytes huge_count = good;
  // Changes the last of the count's eight bytes, so that it claims more waterlines than the input
  // holds. The reader must report the end of the input.
  huge_count[waterlines + 7] = 0x40;
  Bytes bad_tag = good;
  // The tag was 0 for an absent value, and 2 is not a valid tag.
  bad_tag[sidebar_tag] = 2;
  const std::vector<std::pair<Bytes, std::string>> cases{
      {trailing, "deserialization failed: unexpected bytes after the saved world"},
      {huge_count, "deserialization failed: unexpected end of input"},
      {bad_tag, "deserialization failed: invalid Option tag 2"},
  };
  for (const auto& [bytes, expected] : cases) {
    // Calls the decoding step directly, so no stores callback is involved and the failures come
    // from the bytes themselves.
    auto read = gs::read_snapshot<FixtureWorld>(bytes);
    ASSERT_FALSE(read) << expected;
    EXPECT_EQ(read.error().kind(), Kind::DeserializeFailed);
    EXPECT_NE(read.error().message().find(expected), std::string::npos) << read.error().message();
  }
  // Every cut of the body is refused.
  for (std::size_t size = 0; size < good.size(); ++size) {
    auto read = gs::read_snapshot<FixtureWorld>(std::span(good.data(), size));
    ASSERT_FALSE(read) << size;
    ASSERT_EQ(read.error().kind(), Kind::DeserializeFailed) << size;
  }
}

}  // namespace
