/*
 * Exercises a batch that collects path requests, answers them in one pass and hands the results
 * back mover by mover. Requests enter pending through defer_path_search_in or
 * register_deferred_path_search; answer_path_searches empties that list, asks the host for
 * searches and files the answers in ready, where the take, peek and claim calls find them.
 * Requests a pass cannot serve go to the left-out maps, and cursors record where the next pass
 * resumes. The tests use a fake host that derives its answers from mover ids, and also pin the
 * saved form and the state hash.
 */
#include "sim/movement/path_batch.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

#include "sim/world/world_hash.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace sim::movement::path_batch;

// Answers from the id sets and maps below, which a test may fill before or between passes. A mover
// in none of them does not head for its own cell, faces 0 and gets a route after 10 steps.
class FakeHost final : public PathBatchHost {
 public:
  bool heads_for_own_cell(std::uint64_t id, std::uint8_t) const override { return own_cell.contains(id); }
  // The id goes into object_type so that different movers get unequal keys, and the facing is read
  // afresh on every call. Editing facing after a pass therefore makes a mover's current key differ
  // from the one filed with its answer.
  std::optional<FootSearchKey> foot_search_key(std::uint64_t id) const override {
    FootSearchKey key;
    key.object_type = static_cast<std::uint32_t>(id);
    key.facing8 = facing.contains(id) ? facing.at(id) : std::uint8_t{0};
    return key;
  }
  // Three outcomes are possible: no search at all for ids in nothing, a search carrying a failure
  // for ids in failing, and a route otherwise. The key and step count are filled in for failures
  // too, so a failure can be filed in a slot just as a route can.
  std::optional<BatchedSearch> batched_search(std::uint64_t id, const WaitingRequest& request,
                                              std::uint64_t step_limit) const override {
    if (nothing.contains(id)) return std::nullopt;
    BatchedSearch search;
    search.key = *foot_search_key(id);
    if (failing.contains(id)) {
      search.answer = MovePathFailure::of(MovePathFailure::Kind::NoPath);
    } else {
      // The route names the request, so tests can tell which one was served.
      search.answer = Route{static_cast<std::int32_t>(id % 8), request_kind(request), request_payload(request)};
    }
    search.steps = steps.contains(id) ? steps.at(id) : 10;
    // Reaching the limit exactly already counts as stopped: with a limit of 65527, 65527 steps
    // give AtLimit and 65526 give Done.
    search.end = search.steps >= step_limit ? SearchEnd::AtLimit : SearchEnd::Done;
    return search;
  }
  void start_blocked_timer(std::uint64_t id) override { blocked.push_back(id); }

  std::set<std::uint64_t> own_cell;
  std::set<std::uint64_t> nothing;
  std::set<std::uint64_t> failing;
  std::map<std::uint64_t, std::uint8_t> facing;
  std::map<std::uint64_t, std::uint64_t> steps;
  std::vector<std::uint64_t> blocked;
};

// Keeps the order of the requests and any repeated ids, because the turn tests compare the order
// of service and not just the set of movers.
std::vector<std::uint64_t> ids_of(const Requests& requests) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : requests) ids.push_back(entry.first);
  return ids;
}

// Both ends are included, so range(257, 300) has 44 ids.
std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> ids;
  for (std::uint64_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// Follows the iteration order of ready, which the tests expect to ascend by id whatever order the
// movers were served in.
std::vector<std::uint64_t> ready_ids(const PathBatch& batch) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : batch.ready) ids.push_back(entry.first);
  return ids;
}

TEST(PathBatch, BatchingOffDeclinesEverything) {
  FakeHost host;
  EXPECT_FALSE(defer_path_search_in(nullptr, &host, 1, kNoQueue, 0));
  EXPECT_EQ(deferred_path_request(nullptr, &host, 1, kNoQueue, 0).kind, kNoRequest);
  EXPECT_FALSE(take_batched_search(nullptr, host, 1, false).has_value());
  EXPECT_EQ(peek_ready_batched_route(nullptr, host, 1, false).kind, kNoRequest);
  EXPECT_EQ(batched_code2_urgency(nullptr, 1, 9), 9);
  const std::optional<PathBatch> off;
  EXPECT_FALSE(path_batch_stats(off).has_value());
  util::state_hasher::StateHasher folded;
  // Without a batch the fold must add nothing, not even its tag, so the digest equals that of an
  // untouched hasher.
  fold_path_batch(folded, off);
  EXPECT_EQ(folded.finish(), util::state_hasher::StateHasher{}.finish());

  std::optional<PathBatch> on;
  batch_path_searches(on);
  ASSERT_TRUE(on.has_value());
  // Marks the batch so that a second call which built a new one would be noticed.
  on->next_turn = 5;
  batch_path_searches(on);
  EXPECT_EQ(on->next_turn, 5u);  // an existing batch is kept
}

TEST(PathBatch, TurnsServeEveryMoverInIdOrder) {
  Requests all;
  for (const auto id : range(1, 300)) all.emplace_back(id, NoQueue{});
  std::uint64_t cursor = 0;
  // With 300 requests and room for 256, the cursor ends on 257, the first id left out, and not on
  // the last one served.
  auto turn = take_turn(all, cursor, 256);
  EXPECT_EQ(ids_of(turn.served), range(1, 256));
  EXPECT_EQ(ids_of(turn.left_out), range(257, 300));
  EXPECT_EQ(cursor, 257u);
  // Serving resumes at 257: ids 257 to 300 fill 44 places, the other 256 - 44 = 212 wrap round to
  // ids 1 to 212, and the cursor moves to 213.
  turn = take_turn(all, cursor, 256);
  auto expected = range(257, 300);
  const auto wrapped = range(1, 212);
  expected.insert(expected.end(), wrapped.begin(), wrapped.end());
  EXPECT_EQ(ids_of(turn.served), expected);
  EXPECT_EQ(cursor, 213u);
  // A cursor past the largest id wraps to the first entry and stays when
  // nothing is left out.
  cursor = 1000;
  turn = take_turn({{4, NoQueue{}}, {9, NoQueue{}}}, cursor, 256);
  EXPECT_EQ(ids_of(turn.served), (std::vector<std::uint64_t>{4, 9}));
  EXPECT_EQ(cursor, 1000u);
}

// The same two turns as above, but with the cursor kept in the batch between passes and the
// requests registered anew for each pass.
TEST(PathBatch, TheAnsweringPassTakesTurnsAcrossFrames) {
  FakeHost host;
  PathBatch batch;
  for (const auto id : range(1, 300)) register_deferred_path_search(&batch, id, kNoQueue, 0);
  answer_path_searches(batch, host);
  EXPECT_EQ(ready_ids(batch), range(1, 256));
  EXPECT_EQ(batch.next_turn, 257u);
  // Ordinary requests that miss their turn are kept here by id; ladder requests go to
  // left_out_code2 instead.
  EXPECT_EQ(batch.left_out_recursions.size(), 44u);
  EXPECT_EQ(batch.stats.waiting, 300u);
  EXPECT_EQ(batch.stats.answered, 256u);
  EXPECT_EQ(batch.stats.left_out, 44u);
  EXPECT_TRUE(batch.pending.empty());
  for (const auto id : range(1, 300)) register_deferred_path_search(&batch, id, kNoQueue, 0);
  answer_path_searches(batch, host);
  // The second pass replaces the ready slots of the first: ids 213 to 256 were answered before but
  // are not served now, so they are gone. Ids 257 to 300 were served first yet are listed last, as
  // ready is ordered by id.
  auto expected = range(1, 212);
  const auto late = range(257, 300);
  expected.insert(expected.end(), late.begin(), late.end());
  EXPECT_EQ(ready_ids(batch), expected);
  EXPECT_EQ(batch.next_turn, 213u);
}

TEST(PathBatch, AMoverAskingTwiceIsSearchedOnceForItsLastRequest) {
  FakeHost host;
  PathBatch batch;
  ASSERT_TRUE(defer_path_search_in(&batch, &host, 7, kNoQueue, 0));
  ASSERT_TRUE(defer_path_search_in(&batch, &host, 3, kNoQueue, 0));
  ASSERT_TRUE(defer_path_search_in(&batch, &host, 7, kStraightReentry, 1));
  // Repeated requests are not merged on entry. Both of mover 7's stay in pending in order of
  // arrival, and the pass picks the later one.
  EXPECT_EQ(pending_path_search_actor_ids(batch), (std::vector<std::uint64_t>{7, 3, 7}));
  answer_path_searches(batch, host);
  EXPECT_EQ(batch.stats.searched, 2u);
  EXPECT_EQ(batch.ready.at(7).kind, kStraightReentry);
  // The route spells out 7 % 8, the request kind and its payload, which proves that the second
  // request was searched and not the first.
  EXPECT_EQ(std::get<Route>(batch.ready.at(7).answer), (Route{7, kStraightReentry, 1}));
}

TEST(PathBatch, AReadySlotIsClaimedByTheFirstDeferral) {
  FakeHost host;
  PathBatch batch;
  register_deferred_path_search(&batch, 5, kNoQueue, 0);
  answer_path_searches(batch, host);
  // An unclaimed ready slot means the mover has an answer waiting, so there is nothing to defer.
  // The after_claim variant on the next line tells what would be requested once that slot is used
  // up.
  EXPECT_EQ(deferred_path_request(&batch, &host, 5, kNoQueue, 0).kind, kNoRequest);
  EXPECT_EQ(deferred_path_request_after_claim(&batch, &host, 5, kNoQueue, 0), (DeferredRequest{kNoQueue, 0}));
  // The first call claims the slot and returns false without adding to pending. The second finds
  // the slot claimed and defers, which is why pending holds one request afterwards and not two.
  EXPECT_FALSE(defer_path_search_in(&batch, &host, 5, kNoQueue, 0));
  EXPECT_TRUE(batch.ready.at(5).claimed);
  EXPECT_TRUE(defer_path_search_in(&batch, &host, 5, kNoQueue, 0));
  EXPECT_EQ(batch.pending.size(), 1u);
  // A mover heading for its own cell is never deferred.
  host.own_cell.insert(6);
  EXPECT_FALSE(defer_path_search_in(&batch, &host, 6, kNoQueue, 0));
  EXPECT_EQ(deferred_path_request(&batch, &host, 6, kNoQueue, 0).kind, kNoRequest);
}

TEST(PathBatch, FiledAnswersNeedAnEqualKey) {
  FakeHost host;
  PathBatch batch;
  for (const std::uint64_t id : {1, 2, 3}) register_deferred_path_search(&batch, id, kNoQueue, 0);
  answer_path_searches(batch, host);
  // Mover 2's answer was filed under facing 0. With facing 3 the keys no longer match, so both
  // take and peek must decline while the slot keeps its old key.
  host.facing[2] = 3;  // its quantised facing changed since the pass
  EXPECT_FALSE(take_batched_search(&batch, host, 2, false).has_value());
  EXPECT_EQ(peek_ready_batched_route(&batch, host, 2, false).kind, kNoRequest);
  EXPECT_TRUE(batch.ready.at(2).key.has_value());  // left, not repaired
  // walk_existing_first never takes a filed answer.
  EXPECT_FALSE(take_batched_search(&batch, host, 1, true).has_value());
  const auto taken = take_batched_search(&batch, host, 1, false);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(std::get<Route>(*taken), (Route{1, 0, 0}));
  // A filed answer can be taken once; the second take finds the slot used up although the key
  // still matches.
  EXPECT_FALSE(take_batched_search(&batch, host, 1, false).has_value());
  // Peek, then claim and take.
  const auto peeked = peek_ready_batched_route(&batch, host, 3, false);
  EXPECT_EQ(peeked.kind, kNoQueue);
  EXPECT_EQ(std::vector<std::int32_t>(peeked.route.begin(), peeked.route.end()), (Route{3, 0, 0}));
  // This call gets no host and so cannot work out the mover's current key. The comparison is done
  // by the peek before it, so keep the two in that order.
  EXPECT_EQ(claim_and_take_ready_batched_route(&batch, 3), (Route{3, 0, 0}));
  EXPECT_FALSE(claim_and_take_ready_batched_route(&batch, 3).has_value());
  EXPECT_EQ(peek_ready_batched_route(&batch, host, 3, false).kind, kNoRequest);
}

TEST(PathBatch, FailuresAndEmptyAnswers) {
  FakeHost host;
  host.failing = {1};
  host.nothing = {2};
  PathBatch batch;
  for (const std::uint64_t id : {1, 2}) register_deferred_path_search(&batch, id, kNoQueue, 0);
  answer_path_searches(batch, host);
  // A failure is taken by the serial path but never peeked or claimed as a route.
  EXPECT_EQ(peek_ready_batched_route(&batch, host, 1, false).kind, kNoRequest);
  // The claim yields no route for a failure, yet it still marks the slot as claimed.
  EXPECT_FALSE(claim_and_take_ready_batched_route(&batch, 1).has_value());
  EXPECT_TRUE(batch.ready.at(1).claimed);
  // A search that gave nothing files a taken slot.
  ASSERT_TRUE(batch.ready.contains(2));
  // The slot exists but has no key, so no current key can equal it and the take declines.
  EXPECT_FALSE(batch.ready.at(2).key.has_value());
  EXPECT_FALSE(take_batched_search(&batch, host, 2, false).has_value());
}

TEST(PathBatch, LadderRequestsKeepTheirUrgency) {
  FakeHost host;
  PathBatch batch;
  // 300 ladder requests of urgency 1: 44 are left out and keep it.
  for (const auto id : range(1, 300)) register_deferred_path_search(&batch, id, kCode2Ladder, 1);
  answer_path_searches(batch, host);
  EXPECT_EQ(batch.left_out_code2.size(), 44u);
  // The second cursor serves ladder requests below urgency 2 and stops at 257, the first one left
  // out. The first cursor belongs to urgency 2 and stays at 0, as there were no such requests.
  EXPECT_EQ(batch.next_repath, (std::array<std::uint64_t, 2>{0, 257}));
  // Mover 3 was served with urgency 1, and that value wins over the 9 passed in as the fallback.
  EXPECT_EQ(batched_code2_urgency(&batch, 3, 9), 1);
  // Mover 280 is among the 44 left out with urgency 1. Asking again with urgency 2 does not raise
  // it: the stored value replaces the new one in the pending request.
  ASSERT_TRUE(defer_path_search_in(&batch, &host, 280, kCode2Ladder, 2));
  EXPECT_EQ(std::get<Code2Ladder>(batch.pending.back().second).urgency, 1);
  // A plain request of a left-out ordinary mover takes over its request.
  batch.left_out_recursions[400] = StraightReentry{true};
  EXPECT_EQ(deferred_path_request(&batch, &host, 400, kNoQueue, 0), (DeferredRequest{kStraightReentry, 1}));
  // A request that is itself a recursion keeps its own kind; only the plain one above picks up the
  // stored StraightReentry.
  EXPECT_EQ(deferred_path_request(&batch, &host, 400, kRetryRecursion, 0), (DeferredRequest{kRetryRecursion, 0}));
}

TEST(PathBatch, LadderBudgetsCutTheRest) {
  FakeHost host;
  PathBatch batch;
  for (const std::uint64_t id : {11, 12, 13}) register_deferred_path_search(&batch, id, kCode2Ladder, 2);
  for (const std::uint64_t id : {21, 22}) register_deferred_path_search(&batch, id, kCode2Ladder, 0);
  register_deferred_path_search(&batch, 31, kNoQueue, 0);
  for (const std::uint64_t id : {11, 12, 13, 21, 22, 31}) host.steps[id] = 100;
  // The budget is compared with the steps counted before a search, so the last search let in may
  // overshoot it: urgent ladders end at 200 steps against a budget of 150.
  answer_path_searches(batch, host, PassBudgets{150, 100, kSearchStepLimit});
  // Urgent: 0 and 100 are below 150, so 11 and 12 count and 13 is cut;
  // other ladders: 21 reaches 100, so 22 is cut. Ordinary requests are never cut.
  EXPECT_EQ(ready_ids(batch), (std::vector<std::uint64_t>{11, 12, 21, 31}));
  EXPECT_EQ(batch.left_out_code2, (std::map<std::uint64_t, std::uint8_t>{{13, 2}, {22, 0}}));
  // Each ladder cursor points at the first request its budget cut, 13 for urgency 2 and 22 for the
  // others, so the next pass starts with it.
  EXPECT_EQ(batch.next_repath, (std::array<std::uint64_t, 2>{13, 22}));
  EXPECT_EQ(batch.stats.urgency2_steps, 200u);
  // Despite its name this counter also takes urgency 0, the urgency of movers 21 and 22. The total
  // of 400 adds the ordinary mover 31 to the 200 and 100 ladder steps.
  EXPECT_EQ(batch.stats.urgency1_steps, 100u);
  EXPECT_EQ(batch.stats.steps, 400u);
}

TEST(PathBatch, ASearchAtItsLimitStartsTheBlockedTimer) {
  FakeHost host;
  host.steps[4] = kSearchStepLimit;
  PathBatch batch;
  for (const std::uint64_t id : {4, 5}) register_deferred_path_search(&batch, id, kNoQueue, 0);
  answer_path_searches(batch, host);
  // A capped search starts the mover's blocked timer and files no ready slot, though its steps
  // still count towards largest_search.
  EXPECT_EQ(host.blocked, (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(ready_ids(batch), (std::vector<std::uint64_t>{5}));
  EXPECT_EQ(batch.stats.capped, 1u);
  EXPECT_EQ(batch.stats.largest_search, kSearchStepLimit);
  EXPECT_EQ(kSearchStepLimit, 65527u);
  EXPECT_EQ(kUrgentLadderStepBudget, 262144u);
  EXPECT_EQ(kLadderStepBudget, 131072u);
}

// Runs all four request kinds through one pass and compares every filed slot with a direct call to
// the host for the same request. A slot filed under the wrong mover or with the wrong request
// would show up in the key or in the route.
TEST(PathBatch, BatchedAnswersEqualSerialOnes) {
  FakeHost host;
  for (std::uint64_t id = 1; id <= 768; ++id) {
    // Step counts stay below 50, so no search reaches its limit and all 768 together stay under
    // 38,400 steps, below both ladder budgets.
    host.steps[id] = id * 7 % 50;
    host.facing[id] = static_cast<std::uint8_t>(id % 8);
  }
  PathBatch batch;
  for (std::uint64_t id = 1; id <= 768; ++id) {
    const std::uint8_t kind = static_cast<std::uint8_t>(id % 4);
    register_deferred_path_search(&batch, id, kind, kind == kCode2Ladder ? static_cast<std::uint8_t>(id % 3) : 0);
  }
  const auto registered = batch.pending;
  answer_path_searches(batch, host);
  for (const auto& [id, request] : registered) {
    const auto serial = host.batched_search(id, request, kSearchStepLimit);
    const auto it = batch.ready.find(id);
    if (it == batch.ready.end()) continue;  // left out this frame
    ASSERT_TRUE(serial.has_value());
    EXPECT_EQ(it->second.key, serial->key);
    EXPECT_EQ(std::get<Route>(it->second.answer), std::get<Route>(serial->answer));
  }
  // Holds because every search here yields a route below the limit; a capped search would be
  // counted without leaving a slot.
  EXPECT_EQ(batch.stats.searched, batch.ready.size());
}

TEST(PathBatch, SavedForm) {
  PathBatch batch;
  // Mover 7 appears twice and one urgency is negative, so the round trip must keep order,
  // duplicates and the sign.
  batch.pending = {{7, Code2Ladder{-3}}, {2, StraightReentry{true}}, {7, NoQueue{}}};
  batch.left_out_code2 = {{4, 2}};
  batch.left_out_recursions = {{9, RetryRecursion{}}};
  batch.next_turn = 12;
  batch.next_repath = {3, 8};
  batch.ready[1] = ReadySlot{};
  const auto bytes = util::save_codec::serialize(batch);
  ASSERT_TRUE(bytes);
  const auto read = util::save_codec::deserialize<PathBatch>(*bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value.pending, batch.pending);
  EXPECT_EQ(read->value.left_out_code2, batch.left_out_code2);
  EXPECT_EQ(read->value.left_out_recursions, batch.left_out_recursions);
  EXPECT_EQ(read->value.next_turn, 12u);
  EXPECT_EQ(read->value.next_repath, batch.next_repath);
  EXPECT_TRUE(read->value.ready.empty());  // ready slots are not saved

  // A variant number past the last, and an allow_retry byte other than 0
  // or 1, are refused. The pending entry's request ends the first field:
  // its variant number, then the payload byte.
  PathBatch one;
  one.pending = {{1, StraightReentry{true}}};
  const auto good = *util::save_codec::serialize(one);
  PathBatch none;
  none.pending = {{1, NoQueue{}}};
  const auto plain = *util::save_codec::serialize(none);
  // The two batches differ only in the request: StraightReentry has a payload byte and NoQueue has
  // none, hence one byte more.
  ASSERT_EQ(good.size(), plain.size() + 1);
  // Ends up at the request's variant number, the first place where the two encodings differ, and
  // not at its payload.
  std::size_t payload_at = 0;
  while (payload_at < plain.size() && good[payload_at] == plain[payload_at]) ++payload_at;
  // The first differing byte is the variant number's low byte (3 against 0).
  ASSERT_EQ(good[payload_at], 3);
  const auto refused = [](const std::vector<std::uint8_t>& b) { return !util::save_codec::deserialize<PathBatch>(b); };
  // The unchanged bytes must be accepted, or the refusals below would prove nothing about the
  // altered byte.
  EXPECT_FALSE(refused(good));
  auto variant = good;
  variant[payload_at] = 4;
  EXPECT_TRUE(refused(variant));
  // Walks on from the variant number to the next byte equal to 1, which is allow_retry set to
  // true; the bytes in between are passed over.
  std::size_t bool_at = payload_at;
  while (good[bool_at] != 1 || bool_at == payload_at) ++bool_at;
  auto payload = good;
  payload[bool_at] = 2;
  EXPECT_TRUE(refused(payload));
}

// Rebuilds the hashed byte sequence by hand. A change to the order, widths or tag of the section
// changes the state hash and must show up here.
TEST(PathBatch, StateHashSection) {
  using util::state_hasher::StateHasher;
  std::optional<PathBatch> batch{PathBatch{}};
  StateHasher empty;
  fold_path_batch(empty, batch);
  StateHasher expected;
  sim::world::world_hash::write_tag(expected, "path-batch-v2");
  // An empty batch adds the tag and a pending count of 0 and stops there; the left-out map and the
  // cursors add nothing.
  expected.write_usize(0);
  EXPECT_EQ(empty.finish(), expected.finish());

  batch->pending = {{7, Code2Ladder{2}}, {8, NoQueue{}}};
  batch->left_out_code2 = {{5, 1}};
  batch->next_repath = {0, 9};
  StateHasher full;
  fold_path_batch(full, batch);
  StateHasher manual;
  sim::world::world_hash::write_tag(manual, "path-batch-v2");
  manual.write_usize(2);
  for (const auto& [id, kind, payload] :
       std::vector<std::tuple<std::uint64_t, std::uint8_t, std::uint8_t>>{{7, 1, 2}, {8, 0, 0}}) {
    manual.write_usize(id);
    // The two request bytes are preceded by their count. Mover 7 gives kind 1 (ladder) with
    // urgency 2, and mover 8 gives kind 0 with payload 0.
    manual.write_usize(2);
    const std::array<std::uint8_t, 2> request = {kind, payload};
    manual.write(request);
  }
  // The left-out ladder map follows as its size, then id 5 and its urgency 1 as a single byte.
  // After it comes the number of cursors, 2.
  manual.write_usize(1);
  manual.write_usize(5);
  manual.write_u8(1);
  manual.write_usize(2);
  // The cursors 0 and 9 as two 8-byte little-endian numbers, so the 9 is the first byte of the
  // second half.
  const std::array<std::uint8_t, 16> cursors = {0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  manual.write(cursors);
  EXPECT_EQ(full.finish(), manual.finish());
}

}  // namespace
