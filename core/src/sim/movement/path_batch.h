#pragma once

// The path batch: foot path searches wait here as requests and are answered
// once a frame in three bounded turns (urgent code-2 ladders, other
// ladders, ordinary requests), computed on the worker pool and filed in
// ready slots keyed by every input the search read. A mover takes a filed
// answer only while its key still matches.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/intern/saved_as.h"
#include "sim/movement/path_finishing.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::movement::path_batch {

using path_finishing::MovePathFailure;

inline constexpr std::string_view kHashTag = "path-batch-v2";
inline constexpr std::size_t kTurnLimit = 256;
// The step budgets of the two ladder classes in one pass, and the steps at
// which one batched search ends AtLimit (the A* core's expansion limit).
inline constexpr std::uint64_t kUrgentLadderStepBudget = 262144;
inline constexpr std::uint64_t kLadderStepBudget = 131072;
inline constexpr std::uint64_t kSearchStepLimit = pathfinding::core::kExpansionLimit;
inline constexpr std::size_t kStatSamples = 64;

// Request kinds; kNoRequest is never stored.
inline constexpr std::uint8_t kNoQueue = 0;
inline constexpr std::uint8_t kCode2Ladder = 1;
inline constexpr std::uint8_t kRetryRecursion = 2;
inline constexpr std::uint8_t kStraightReentry = 3;
inline constexpr std::uint8_t kNoRequest = 255;
inline constexpr std::int8_t kMostUrgent = 2;

struct NoQueue {
  friend bool operator==(NoQueue, NoQueue) = default;
};
struct Code2Ladder {
  std::int8_t urgency = 0;
  friend bool operator==(Code2Ladder, Code2Ladder) = default;
  static constexpr std::string_view kSavedName = "Code2Ladder";
  template <class V>
  void fields(V& v) {
    saved_as::integer_field<std::uint8_t>(v, "urgency", urgency);
  }
};
struct RetryRecursion {
  friend bool operator==(RetryRecursion, RetryRecursion) = default;
};
struct StraightReentry {
  bool allow_retry = false;
  friend bool operator==(StraightReentry, StraightReentry) = default;
  static constexpr std::string_view kSavedName = "StraightReentry";
  template <class V>
  void fields(V& v) {
    v.field("allow_retry", allow_retry);
  }
};

// Variant order is the kind and the saved index.
using WaitingRequest = std::variant<NoQueue, Code2Ladder, RetryRecursion, StraightReentry>;

// The request of a kind and payload byte; none for a kind above 3.
std::optional<WaitingRequest> waiting_request(std::uint8_t kind, std::uint8_t payload);
std::uint8_t request_kind(const WaitingRequest& request);
// The payload byte; 0 for kinds 0 and 2.
std::uint8_t request_payload(const WaitingRequest& request);

// Every input a foot search reads from the mover, its rules and its
// request; filled by the world.
struct FootSearchKey {
  std::uint64_t owner_house = 0;
  std::uint32_t object_type = 0;
  std::uint8_t category = 0;
  std::int32_t mission = -1;  // the current one, else the queued one
  std::optional<std::uint64_t> area_guard_response;
  std::optional<std::uint64_t> attack_target;
  std::optional<std::uint64_t> nav_target;  // only when the search reads its target
  std::int16_t start_x = 0;
  std::int16_t start_y = 0;
  std::int16_t goal_x = 0;
  std::int16_t goal_y = 0;
  std::int32_t fine_x = 0;
  std::int32_t fine_y = 0;
  std::optional<std::uint8_t> facing8;
  std::uint8_t veterancy = 0;  // 0, 100 or 200
  bool on_bridge = false;
  bool in_playfield = false;
  bool may_leave_playfield = false;
  util::native_x87::NativeF64Bits threat_coefficient;
  std::vector<std::uint64_t> radio_contacts;
  std::optional<std::uint64_t> slave_link;
  std::optional<std::uint64_t> parasite_link;
  std::optional<std::int32_t> weapon;
  std::optional<std::int32_t> turret;
  std::int8_t movement_zone = -1;
  bool walk_existing_first = false;
  friend bool operator==(const FootSearchKey&, const FootSearchKey&) = default;
};

using Route = std::vector<std::int32_t>;
using SearchAnswer = std::variant<Route, MovePathFailure>;

enum class SearchEnd : std::uint8_t { Done, PastCut, AtLimit };

struct BatchedSearch {
  FootSearchKey key;
  SearchAnswer answer;
  std::uint64_t steps = 0;
  SearchEnd end = SearchEnd::Done;
};

struct ReadySlot {
  std::optional<FootSearchKey> key;  // none: taken, or no answer
  SearchAnswer answer;
  std::uint8_t kind = 0;
  std::uint8_t urgency = 0;
  bool claimed = false;
};

struct PathBatchStats {
  std::size_t waiting = 0;
  std::size_t searched = 0;
  std::size_t answered = 0;
  std::size_t left_out = 0;
  std::size_t capped = 0;
  std::uint64_t steps = 0;
  std::uint64_t urgency2_steps = 0;
  std::uint64_t urgency1_steps = 0;
  std::uint64_t largest_search = 0;
  double last_ms = 0;  // wall clock, never read by the simulation
  double mean_ms = 0;
  double peak_ms = 0;
  std::size_t samples = 0;
};

struct PathBatch {
  std::vector<std::pair<std::uint64_t, WaitingRequest>> pending;
  std::map<std::uint64_t, std::uint8_t> left_out_code2;
  std::map<std::uint64_t, WaitingRequest> left_out_recursions;
  std::uint64_t next_turn = 0;
  std::array<std::uint64_t, 2> next_repath{};

  // Not saved.
  std::map<std::uint64_t, ReadySlot> ready;
  PathBatchStats stats;
  std::vector<double> samples_ms;  // ring of the last kStatSamples passes
  std::size_t next_sample = 0;

  static constexpr std::string_view kSavedName = "PathBatch";
  template <class V>
  void fields(V& v) {
    v.field("pending", pending);
    v.field("left_out_code2", left_out_code2);
    v.field("left_out_recursions", left_out_recursions);
    v.field("next_turn", next_turn);
    v.field("next_repath", next_repath);
  }
};

// What the batch reads of the world. Contract: heads_for_own_cell,
// foot_search_key and batched_search only read and may run on several
// workers at once; start_blocked_timer runs on the simulation thread.
class PathBatchHost {
 public:
  virtual ~PathBatchHost() = default;
  // False for a mover that does not exist.
  virtual bool heads_for_own_cell(std::uint64_t id, std::uint8_t kind) const = 0;
  virtual std::optional<FootSearchKey> foot_search_key(std::uint64_t id) const = 0;
  // One search for a waiting request, ended AtLimit at the step limit;
  // none when the request calls for no search.
  virtual std::optional<BatchedSearch> batched_search(std::uint64_t id, const WaitingRequest& request,
                                                      std::uint64_t step_limit) const = 0;
  // The mover's blocked timer starts at the current frame for the rules'
  // blockage path delay.
  virtual void start_blocked_timer(std::uint64_t id) = 0;
};

struct DeferredRequest {
  std::uint8_t kind = kNoRequest;
  std::uint8_t payload = 0;
  friend bool operator==(DeferredRequest, DeferredRequest) = default;
};

void batch_path_searches(std::optional<PathBatch>& batch);

bool defer_path_search_in(PathBatch* batch, const PathBatchHost* host, std::uint64_t id, std::uint8_t kind,
                          std::uint8_t payload);
DeferredRequest deferred_path_request(const PathBatch* batch, const PathBatchHost* host, std::uint64_t id,
                                      std::uint8_t kind, std::uint8_t payload);
DeferredRequest deferred_path_request_after_claim(const PathBatch* batch, const PathBatchHost* host, std::uint64_t id,
                                                  std::uint8_t kind, std::uint8_t payload);
void register_deferred_path_search(PathBatch* batch, std::uint64_t id, std::uint8_t kind, std::uint8_t payload);

std::optional<SearchAnswer> take_batched_search(PathBatch* batch, const PathBatchHost& host, std::uint64_t id,
                                                bool walk_existing_first);

struct ReadyRoute {
  std::uint8_t kind = kNoRequest;
  std::uint8_t urgency = 0;
  std::span<const std::int32_t> route;
};
ReadyRoute peek_ready_batched_route(const PathBatch* batch, const PathBatchHost& host, std::uint64_t id,
                                    bool walk_existing_first);
std::optional<Route> claim_and_take_ready_batched_route(PathBatch* batch, std::uint64_t id);
std::uint8_t batched_code2_urgency(const PathBatch* batch, std::uint64_t id, std::uint8_t fallback);

using Requests = std::vector<std::pair<std::uint64_t, WaitingRequest>>;
struct Turn {
  Requests served;
  Requests left_out;
};
// `sorted` by ascending id; serves from the first id at or past the
// cursor, wrapping, and moves the cursor to the first left out.
Turn take_turn(const Requests& sorted, std::uint64_t& cursor, std::size_t limit);

struct PassBudgets {
  std::uint64_t urgent_ladder_steps = kUrgentLadderStepBudget;
  std::uint64_t ladder_steps = kLadderStepBudget;
  std::uint64_t search_step_limit = kSearchStepLimit;
  // A pass that serves at least crowded_threshold urgent ladders limits
  // each of them to crowded_step_limit steps (never above the plain limit).
  std::uint64_t crowded_step_limit = kSearchStepLimit;
  std::size_t crowded_threshold = SIZE_MAX;
};
// The answering pass of one frame; `beside`, when given, runs on the worker
// pool alongside the searches and returns before the answers are filed.
void answer_path_searches(PathBatch& batch, PathBatchHost& host, const PassBudgets& budgets = {},
                          const std::function<void()>& beside = {});

std::optional<PathBatchStats> path_batch_stats(const std::optional<PathBatch>& batch);
std::vector<std::uint64_t> pending_path_search_actor_ids(const std::optional<PathBatch>& batch);

// The "path-batch-v2" section; nothing while batching is off.
void fold_path_batch(util::state_hasher::StateHasher& hasher, const std::optional<PathBatch>& batch);

}  // namespace sim::movement::path_batch

template <>
struct util::save_codec::VariantForm<sim::movement::path_batch::WaitingRequest> {
  static constexpr std::string_view kName = "WaitingRequest";
  static constexpr std::array<VariantInfo, 4> kVariants = {{{"NoQueue", VariantKind::Unit},
                                                            {"Code2Ladder", VariantKind::Struct},
                                                            {"RetryRecursion", VariantKind::Unit},
                                                            {"StraightReentry", VariantKind::Struct}}};
};
