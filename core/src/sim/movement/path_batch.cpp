/*
 * Collects foot path searches as waiting requests and answers them together in one pass. Deferring
 * a search adds an entry to the pending list; the pass sorts, limits and searches those entries,
 * then files results in ready slots by mover id. On its next attempt a mover claims its slot,
 * which lets it go on instead of deferring again, and takes the answer if its search key still
 * matches. Requests that a pass leaves out or cuts are remembered by id, so that a later deferral
 * restores their urgency or kind. Each pass clears the slots and left-out records of the one
 * before, so both last until the next pass.
 */
#include "sim/movement/path_batch.h"

#include <algorithm>
#include <chrono>

#include "sim/parallel/operations.h"
#include "util/panic.h"
#include "util/state_hasher.h"

namespace sim::movement::path_batch {

namespace {

// The settled request of a deferral: a left-out ladder keeps its urgency,
// a plain request takes over a left-out ordinary request.
DeferredRequest settled(const PathBatch& batch, std::uint64_t id, std::uint8_t kind, std::uint8_t payload) {
  // The remembered urgency wins over the new payload: a ladder left out at urgency 2 and deferred
  // again with payload 0 waits at 2.
  if (kind == kCode2Ladder) {
    const auto it = batch.left_out_code2.find(id);
    return {kind, it != batch.left_out_code2.end() ? it->second : payload};
  }
  // Only a plain request is replaced. With a retry recursion left out under this id, kind 0 comes
  // back as kind 2 with payload 0.
  if (kind == kNoQueue) {
    const auto it = batch.left_out_recursions.find(id);
    if (it != batch.left_out_recursions.end()) return {request_kind(it->second), request_payload(it->second)};
  }
  return {kind, payload};
}

// The read-only counterpart of defer_path_search_in: it gives the request that call would
// register, or kNoRequest where it would return false. With after_claim set, the unclaimed slot is
// passed over, as if the mover had already used its one claim.
DeferredRequest preview(const PathBatch* batch, const PathBatchHost* host, std::uint64_t id, std::uint8_t kind,
                        std::uint8_t payload, bool after_claim) {
  if (batch == nullptr || host == nullptr) return {};
  if (!after_claim) {
    const auto slot = batch->ready.find(id);
    if (slot != batch->ready.end() && !slot->second.claimed) return {};
  }
  if (host->heads_for_own_cell(id, kind)) return {};
  return settled(*batch, id, kind, payload);
}

bool is_urgent(const WaitingRequest& request) {
  const auto* ladder = std::get_if<Code2Ladder>(&request);
  return ladder != nullptr && ladder->urgency == kMostUrgent;
}

void hash_request(util::state_hasher::StateHasher& hasher, const WaitingRequest& request) {
  // Two plain bytes: their count, then one write.
  const std::array<std::uint8_t, 2> bytes = {request_kind(request), request_payload(request)};
  hasher.write_usize(bytes.size());
  hasher.write(bytes);
}

}  // namespace

// The payload byte is reinterpreted as signed for a ladder, so 255 becomes urgency -1, and
// request_payload turns it back into 255.
std::optional<WaitingRequest> waiting_request(std::uint8_t kind, std::uint8_t payload) {
  switch (kind) {
    case kNoQueue:
      return NoQueue{};
    case kCode2Ladder:
      return Code2Ladder{static_cast<std::int8_t>(payload)};
    case kRetryRecursion:
      return RetryRecursion{};
    case kStraightReentry:
      return StraightReentry{payload != 0};
    default:
      return std::nullopt;
  }
}

std::uint8_t request_kind(const WaitingRequest& request) { return static_cast<std::uint8_t>(request.index()); }

std::uint8_t request_payload(const WaitingRequest& request) {
  if (const auto* ladder = std::get_if<Code2Ladder>(&request)) return static_cast<std::uint8_t>(ladder->urgency);
  if (const auto* reentry = std::get_if<StraightReentry>(&request)) return reentry->allow_retry ? 1 : 0;
  return 0;
}

// A second call leaves an existing batch and its waiting requests untouched.
void batch_path_searches(std::optional<PathBatch>& batch) {
  if (!batch) batch.emplace();
}

// True means the request now waits and the caller has no answer yet; false means the caller goes
// on by itself. A filed slot grants one false: the first call claims it, and a second call before
// the next pass defers again.
bool defer_path_search_in(PathBatch* batch, const PathBatchHost* host, std::uint64_t id, std::uint8_t kind,
                          std::uint8_t payload) {
  if (batch == nullptr || host == nullptr) return false;
  const auto slot = batch->ready.find(id);
  if (slot != batch->ready.end() && !slot->second.claimed) {
    slot->second.claimed = true;
    return false;
  }
  if (host->heads_for_own_cell(id, kind)) return false;
  const DeferredRequest request = settled(*batch, id, kind, payload);
  register_deferred_path_search(batch, id, request.kind, request.payload);
  return true;
}

DeferredRequest deferred_path_request(const PathBatch* batch, const PathBatchHost* host, std::uint64_t id,
                                      std::uint8_t kind, std::uint8_t payload) {
  return preview(batch, host, id, kind, payload, false);
}

DeferredRequest deferred_path_request_after_claim(const PathBatch* batch, const PathBatchHost* host, std::uint64_t id,
                                                  std::uint8_t kind, std::uint8_t payload) {
  return preview(batch, host, id, kind, payload, true);
}

// Repeated ids are accepted here, because the pass keeps the latest one. A kind such as kNoRequest
// must be filtered out by the caller, since it fails the invariant.
void register_deferred_path_search(PathBatch* batch, std::uint64_t id, std::uint8_t kind, std::uint8_t payload) {
  if (batch == nullptr) return;
  const auto request = waiting_request(kind, payload);
  if (!request) util::invariant_failed("a registered path request has a kind from 0 to 3");
  batch->pending.emplace_back(id, *request);
}

// Hands out a slot's answer, route or failure, at most once: resetting the key marks it taken. A
// key mismatch leaves the slot as it is. The claimed flag is not consulted, because the mover
// normally claims through defer_path_search_in first.
std::optional<SearchAnswer> take_batched_search(PathBatch* batch, const PathBatchHost& host, std::uint64_t id,
                                                bool walk_existing_first) {
  if (walk_existing_first || batch == nullptr) return std::nullopt;
  const auto slot = batch->ready.find(id);
  if (slot == batch->ready.end() || !slot->second.key) return std::nullopt;
  const auto key = host.foot_search_key(id);
  if (!key || *key != *slot->second.key) return std::nullopt;
  slot->second.key.reset();
  return slot->second.answer;
}

// The returned span points into the slot's own route, so it must not be kept past the next pass,
// which clears the slots. Failures and empty routes give the default result, and nothing is
// claimed.
ReadyRoute peek_ready_batched_route(const PathBatch* batch, const PathBatchHost& host, std::uint64_t id,
                                    bool walk_existing_first) {
  if (walk_existing_first || batch == nullptr) return {};
  const auto slot = batch->ready.find(id);
  if (slot == batch->ready.end() || slot->second.claimed || !slot->second.key) return {};
  const auto* route = std::get_if<Route>(&slot->second.answer);
  if (route == nullptr || route->empty()) return {};
  const auto key = host.foot_search_key(id);
  if (!key || *key != *slot->second.key) return {};
  return ReadyRoute{slot->second.kind, slot->second.urgency, *route};
}

// Does not compare the key with the mover's present state; peek_ready_batched_route does that. The
// slot ends up claimed even when it holds a failure or no key.
std::optional<Route> claim_and_take_ready_batched_route(PathBatch* batch, std::uint64_t id) {
  if (batch == nullptr) return std::nullopt;
  const auto slot = batch->ready.find(id);
  if (slot == batch->ready.end() || slot->second.claimed) return std::nullopt;
  slot->second.claimed = true;
  if (!slot->second.key) return std::nullopt;
  slot->second.key.reset();
  auto* route = std::get_if<Route>(&slot->second.answer);
  if (route == nullptr) return std::nullopt;
  // A taken slot's answer is never read again.
  return std::move(*route);
}

// Reads the slot whether or not it was claimed or taken, so the urgency stays available until the
// next pass.
std::uint8_t batched_code2_urgency(const PathBatch* batch, std::uint64_t id, std::uint8_t fallback) {
  if (batch == nullptr) return fallback;
  const auto slot = batch->ready.find(id);
  if (slot == batch->ready.end() || slot->second.kind != kCode2Ladder) return fallback;
  return slot->second.urgency;
}

// With ids 1, 4, 7, 9, cursor 5 and limit 3, the order becomes 7, 9, 1, 4: the first three are
// served, 4 is left out and the cursor becomes 4. When everyone is served the cursor stays where
// it was.
Turn take_turn(const Requests& sorted, std::uint64_t& cursor, std::size_t limit) {
  const auto start = std::ranges::lower_bound(sorted, cursor, {}, [](const auto& entry) { return entry.first; });
  Requests rotated(start, sorted.end());
  rotated.insert(rotated.end(), sorted.begin(), start);
  const std::size_t served = std::min(limit, rotated.size());
  Turn turn;
  turn.served.assign(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(served));
  turn.left_out.assign(rotated.begin() + static_cast<std::ptrdiff_t>(served), rotated.end());
  if (!turn.left_out.empty()) cursor = turn.left_out.front().first;
  return turn;
}

void answer_path_searches(PathBatch& batch, PathBatchHost& host, const PassBudgets& budgets,
                          const std::function<void()>& beside) {
  const auto started = std::chrono::steady_clock::now();
  // Unused answers expire here. The left-out records can go too, because settled already copied
  // what it needed from them into the pending requests.
  batch.ready.clear();
  batch.left_out_code2.clear();
  batch.left_out_recursions.clear();
  PathBatchStats stats;
  stats.waiting = batch.pending.size();

  std::array<Requests, 3> served;  // urgent ladders, other ladders, ordinary
  if (!batch.pending.empty()) {
    Requests requests = std::move(batch.pending);
    batch.pending.clear();
    // Stability matters: entries of one id stay in registration order, so the last of each run is
    // the newest.
    std::ranges::stable_sort(requests, {}, [](const auto& entry) { return entry.first; });
    // One entry per id, the one registered last.
    Requests unique;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (i + 1 < requests.size() && requests[i + 1].first == requests[i].first) continue;
      unique.push_back(requests[i]);
    }
    std::array<Requests, 3> classes;
    for (const auto& entry : unique) {
      const std::size_t c = is_urgent(entry.second) ? 0 : std::holds_alternative<Code2Ladder>(entry.second) ? 1 : 2;
      classes[c].push_back(entry);
    }
    // Each class has its own cursor, so a crowd in one class does not shift the turn of another.
    std::array<std::uint64_t*, 3> cursors = {&batch.next_repath[0], &batch.next_repath[1], &batch.next_turn};
    for (std::size_t c = 0; c < 3; ++c) {
      Turn turn = take_turn(classes[c], *cursors[c], kTurnLimit);
      for (const auto& [id, request] : turn.left_out) {
        if (c < 2) {
          batch.left_out_code2[id] = request_payload(request);
        } else {
          batch.left_out_recursions[id] = request;
        }
      }
      served[c] = std::move(turn.served);
    }
  }

  Requests list;
  // Urgent ladders come first, then other ladders, then ordinary requests. The crowded limit and
  // the cut loop below both index by this order.
  for (const auto& part : served) list.insert(list.end(), part.begin(), part.end());
  const std::uint64_t limit = budgets.search_step_limit;
  // The number of leading entries under the tighter limit: with a threshold of 100, 120 urgent
  // ladders give 120, while 80 give 0.
  const std::size_t crowded = served[0].size() >= budgets.crowded_threshold ? served[0].size() : 0;
  const std::uint64_t crowded_limit = std::min(limit, budgets.crowded_step_limit);
  std::vector<std::optional<BatchedSearch>> results;
  const auto search = [&] {
    results = parallel::map_indices(list.size(), [&](std::size_t i) {
      return host.batched_search(list[i].first, list[i].second, i < crowded ? crowded_limit : limit);
    });
  };
  if (beside) {
    parallel::alongside(beside, search);
  } else {
    search();
  }

  // The ladder cuts: a class's requests count until their steps reach its
  // budget; the rest are cut and go back to wait.
  std::vector<bool> cut(list.size(), false);
  // Ordinary requests have no class budget; only the turn limit and the step limit of each search
  // bound them.
  const std::array<std::uint64_t, 2> class_budgets = {budgets.urgent_ladder_steps, budgets.ladder_steps};
  std::size_t at = 0;
  for (std::size_t c = 0; c < 2; ++c) {
    std::uint64_t sum = 0;
    bool cursor_moved = false;
    for (std::size_t i = 0; i < served[c].size(); ++i, ++at) {
      // The sum is tested before a search is added, so the one that crosses the budget still
      // counts. With budget 100 and steps 60, 70 and 10, the first two stay and the third is cut.
      if (sum < class_budgets[c]) {
        if (!results[at]) continue;  // no search was called for
        if (results[at]->end == SearchEnd::PastCut) {
          util::invariant_failed("a re-path before the cut searched to its end or its limit");
        }
        sum += results[at]->steps;
        (c == 0 ? stats.urgency2_steps : stats.urgency1_steps) += results[at]->steps;
        continue;
      }
      cut[at] = true;
      batch.left_out_code2[served[c][i].first] = request_payload(served[c][i].second);
      // Overrides the cursor set by take_turn, because a cut request comes before those left out.
      // If 7, 9, 1 were served, 4 was left out and 1 is cut, the next turn starts at 1, not 4.
      if (!cursor_moved) {
        batch.next_repath[c] = served[c][i].first;
        cursor_moved = true;
      }
    }
  }

  for (std::size_t i = 0; i < list.size(); ++i) {
    if (cut[i]) continue;
    const auto& [id, request] = list[i];
    ++stats.searched;
    ReadySlot slot;
    slot.kind = request_kind(request);
    slot.urgency = request_payload(request);
    if (const auto& result = results[i]) {
      stats.steps += result->steps;
      stats.largest_search = std::max(stats.largest_search, result->steps);
      // A capped search files no slot, so its steps count but the mover finds no answer. The timer
      // is started here, after the workers are done, because it changes the world.
      if (result->end == SearchEnd::AtLimit) {
        ++stats.capped;
        host.start_blocked_timer(id);
        continue;
      }
      slot.key = result->key;
      slot.answer = result->answer;
    }
    // A request that called for no search still gets a slot, without a key: the mover can claim it
    // and go on, but there is no answer to take.
    batch.ready.insert_or_assign(id, std::move(slot));
  }
  stats.answered = batch.ready.size();
  // Also counts replaced duplicates and capped searches: 10 waiting and 7 answered give 3.
  stats.left_out = stats.waiting > stats.answered ? stats.waiting - stats.answered : 0;

  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // While the ring fills, next_sample follows its size and wraps to 0 when full, so later writes
  // replace the oldest sample.
  if (batch.samples_ms.size() < kStatSamples) {
    batch.samples_ms.push_back(ms);
  } else {
    batch.samples_ms[batch.next_sample] = ms;
  }
  batch.next_sample = (batch.next_sample + 1) % kStatSamples;
  stats.last_ms = ms;
  stats.samples = batch.samples_ms.size();
  double total = 0;
  for (const double sample : batch.samples_ms) {
    total += sample;
    stats.peak_ms = std::max(stats.peak_ms, sample);
  }
  stats.mean_ms = total / static_cast<double>(stats.samples);
  batch.stats = stats;
}

std::optional<PathBatchStats> path_batch_stats(const std::optional<PathBatch>& batch) {
  if (!batch) return std::nullopt;
  return batch->stats;
}

// Ids come in registration order, and an id registered twice appears twice.
std::vector<std::uint64_t> pending_path_search_actor_ids(const std::optional<PathBatch>& batch) {
  std::vector<std::uint64_t> ids;
  if (!batch) return ids;
  for (const auto& entry : batch->pending) ids.push_back(entry.first);
  return ids;
}

// Pending entries are hashed in registration order, so the same requests registered in another
// order hash differently. The maps iterate by ascending id. Empty maps and zero cursors write
// nothing, and the wall-clock figures stay out.
void fold_path_batch(util::state_hasher::StateHasher& hasher, const std::optional<PathBatch>& batch) {
  if (!batch) return;
  util::state_hasher::write_tag(hasher, kHashTag);
  hasher.write_usize(batch->pending.size());
  for (const auto& [id, request] : batch->pending) {
    hasher.write_usize(id);
    hash_request(hasher, request);
  }
  if (!batch->left_out_code2.empty()) {
    hasher.write_usize(batch->left_out_code2.size());
    for (const auto& [id, urgency] : batch->left_out_code2) {
      hasher.write_usize(id);
      hasher.write_u8(urgency);
    }
  }
  if (!batch->left_out_recursions.empty()) {
    hasher.write_usize(batch->left_out_recursions.size());
    for (const auto& [id, request] : batch->left_out_recursions) {
      hasher.write_usize(id);
      hash_request(hasher, request);
    }
  }
  if (batch->next_turn != 0) hasher.write_usize(batch->next_turn);
  if (batch->next_repath[0] != 0 || batch->next_repath[1] != 0) {
    hasher.write_usize(batch->next_repath.size());
    hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(batch->next_repath.data()),
                           batch->next_repath.size() * sizeof(batch->next_repath[0])));
  }
}

}  // namespace sim::movement::path_batch
