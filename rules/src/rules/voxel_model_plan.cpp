/*
 * Describes which VXL and HVA files fill a type's model slots for each outcome of the file
 * lookups, without reading a file. Conditions form a boolean graph over file presence and
 * validity, and references form a graph of null, allocation and select nodes that slots point into
 * by index. The load functions combine conditions, rewrite slots through replace_pair and clear,
 * and note on allocations when they are released. requests then lists the files whose state the
 * plan depends on. Nodes are shared and appended after their operands, an order that validate
 * checks.
 */
#include "rules/voxel_model_plan.h"

#include <algorithm>
#include <optional>
#include <string>

#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::voxel_model_plan {

namespace {

// The largest value a 32-bit index can hold; a bigger size would wrap in the cast of next_index.
constexpr std::uint64_t kIdentitySpace = 4294967295ull;

using Pair = std::pair<std::uint32_t, std::uint32_t>;
using Select = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// The index of the entry about to be appended equals the present size, so this must run before the
// push_back.
std::uint32_t next_index(std::size_t size, std::string_view sentence) {
  if (size > kIdentitySpace) util::invariant_failed(sentence);
  return static_cast<std::uint32_t>(size);
}

// The result points into the vector, so it must not be used after a condition has been added to
// the same plan.
const Condition& condition_at(const VoxelModelPlan& plan, std::uint32_t c) {
  if (c >= plan.conditions.size()) util::invariant_failed("a voxel condition index lies inside its plan");
  return plan.conditions[c];
}

// As with condition_at, adding a reference can move the vector. Callers that go on to add nodes
// copy the fields out first.
const Reference& reference_at(const VoxelModelPlan& plan, std::uint32_t r) {
  if (r >= plan.references.size()) util::invariant_failed("a voxel reference index lies inside its plan");
  return plan.references[r];
}

// Adds the operands of c flattened under the operator to the set.
void terms(const VoxelModelPlan& plan, std::uint32_t c, bool conjunctive, std::set<std::uint32_t>& set) {
  const std::size_t op = conjunctive ? kAnd : kOr;
  // Only nodes of the chosen operator are opened: for And, And(And(2, 3), 4) gives {2, 3, 4},
  // while an Or inside stays one term. A node of another kind gives just itself. The explicit
  // stack keeps long chains off the call stack.
  std::vector<std::uint32_t> pending{c};
  while (!pending.empty()) {
    const std::uint32_t at = pending.back();
    pending.pop_back();
    const Condition& value = condition_at(plan, at);
    if (value.index() == op) {
      const Pair& operands = op == kAnd ? std::get<kAnd>(value) : std::get<kOr>(value);
      pending.push_back(operands.first);
      pending.push_back(operands.second);
    } else {
      set.insert(at);
    }
  }
}

// Names that differ only in ASCII case become one request, and so share their presence and
// validity conditions.
std::string upper_image(std::string_view image) {
  std::string upper(image);
  for (char& ch : upper) ch = util::ascii::to_upper(ch);
  return upper;
}

}  // namespace

// Gives equal conditions the same index, which is why the rest of the code can compare conditions
// by index alone.
std::uint32_t VoxelModelPlan::condition(VoxelModelPlan& plan, const Condition& value) {
  // The map is only a lookup derived from the vector, and a differing size marks it as stale.
  // Changing an entry in place would keep the size and go unnoticed, so entries must only be
  // appended.
  if (plan.condition_index.size() != plan.conditions.size()) {
    plan.condition_index.clear();
    for (std::size_t i = 0; i < plan.conditions.size(); ++i)
      plan.condition_index.emplace(plan.conditions[i], static_cast<std::uint32_t>(i));
  }
  if (auto it = plan.condition_index.find(value); it != plan.condition_index.end()) return it->second;
  const std::uint32_t index = next_index(plan.conditions.size(), "voxel condition identity space");
  plan.conditions.push_back(value);
  plan.condition_index.emplace(value, index);
  return index;
}

// Works like condition, with the same rebuild of a stale map. Two selects with the same three
// indices become one reference, so equal branches can be found with a plain index comparison.
std::uint32_t VoxelModelPlan::reference(VoxelModelPlan& plan, const Reference& value) {
  if (plan.reference_index.size() != plan.references.size()) {
    plan.reference_index.clear();
    for (std::size_t i = 0; i < plan.references.size(); ++i)
      plan.reference_index.emplace(plan.references[i], static_cast<std::uint32_t>(i));
  }
  if (auto it = plan.reference_index.find(value); it != plan.reference_index.end()) return it->second;
  const std::uint32_t index = next_index(plan.references.size(), "voxel reference identity space");
  plan.references.push_back(value);
  plan.reference_index.emplace(value, index);
  return index;
}

// Constants swap and a double negation unwraps, so no Not built here holds a constant or another
// Not. combine relies on that shape when it looks for a term beside its negation. An And or Or is
// wrapped whole, not pushed inward.
std::uint32_t VoxelModelPlan::negate(VoxelModelPlan& plan, std::uint32_t c) {
  if (c == kFalseCondition) return kTrueCondition;
  if (c == kTrueCondition) return kFalseCondition;
  const Condition& value = condition_at(plan, c);
  if (value.index() == kNot) return std::get<kNot>(value);
  return condition(plan, Condition(std::in_place_index<kNot>, c));
}

// Joins a and b under And or Or and simplifies the result. Both sides are flattened into one
// ordered set, so duplicates vanish and neither order nor nesting matters: 5 with 3 gives the same
// node as 3 with 5. The simplification is structural, so two equivalent formulas can still have
// different indices.
std::uint32_t VoxelModelPlan::combine(VoxelModelPlan& plan, std::uint32_t a, std::uint32_t b, bool conjunctive) {
  const std::uint32_t identity = conjunctive ? kTrueCondition : kFalseCondition;
  const std::uint32_t annihilator = conjunctive ? kFalseCondition : kTrueCondition;
  std::set<std::uint32_t> set;
  terms(plan, a, conjunctive, set);
  terms(plan, b, conjunctive, set);
  // One false term decides an And and one true term decides an Or. The opposite constant has no
  // effect and is dropped.
  if (set.contains(annihilator)) return annihilator;
  set.erase(identity);
  for (std::uint32_t t : set) {
    const Condition& value = condition_at(plan, t);
    // A term next to its own negation makes an And false and an Or true.
    if (value.index() == kNot && set.contains(std::get<kNot>(value))) return annihilator;
  }
  // Absorption: x and (x or y) is just x. With the terms {5, 9} under And, where 9 is Or(5, 7),
  // the operands of 9 contain 5, so 9 is dropped.
  std::vector<std::uint32_t> absorbed;
  for (std::uint32_t t : set) {
    std::set<std::uint32_t> operands;
    terms(plan, t, !conjunctive, operands);
    // A term that isn't of the opposite operator yields only itself, and without this test it
    // would count as absorbed by itself.
    if (operands.size() < 2) continue;
    if (std::ranges::any_of(operands, [&](std::uint32_t o) { return set.contains(o); })) absorbed.push_back(t);
  }
  // Erasing waits until the loop is done, so the iteration stays valid. An absorbing term is never
  // of the opposite operator, so it is not dropped itself.
  for (std::uint32_t t : absorbed) set.erase(t);
  // The terms are chained in ascending order, so {2, 3, 4} becomes And(And(2, 3), 4) whichever way
  // it came about. An empty set leaves the identity.
  std::uint32_t result = identity;
  for (std::uint32_t t : set) {
    if (result == identity) {
      result = t;
    } else {
      result = condition(plan, conjunctive ? Condition(std::in_place_index<kAnd>, Pair{result, t})
                                           : Condition(std::in_place_index<kOr>, Pair{result, t}));
    }
  }
  return result;
}

// Simplifies r for the case that condition c has the given value: every select on c, at any depth,
// gives way to its matching branch. Only the same condition index counts; what c implies about
// other conditions is not used.
std::uint32_t VoxelModelPlan::assuming(VoxelModelPlan& plan, std::uint32_t r, std::uint32_t c, bool value) {
  while (true) {
    const Reference& node = reference_at(plan, r);
    if (node.index() != kSelect) return r;
    const auto [d, then_branch, else_branch] = std::get<kSelect>(node);
    if (d == c) {
      // The chosen branch may itself be a select on c, so the loop looks at it again.
      r = value ? then_branch : else_branch;
      continue;
    }
    const std::uint32_t simplified_then = assuming(plan, then_branch, c, value);
    const std::uint32_t simplified_else = assuming(plan, else_branch, c, value);
    // A select with equal branches decides nothing and is left out. If nothing changed, reference
    // finds the existing node and returns the same index.
    if (simplified_then == simplified_else) return simplified_then;
    return reference(plan, Reference(std::in_place_index<kSelect>, Select{d, simplified_then, simplified_else}));
  }
}

// Each call appends a new allocation, even for an image already in the plan, because each load has
// its own release condition. It starts as false, meaning not released.
std::uint32_t VoxelModelPlan::allocate(VoxelModelPlan& plan, LibraryKind kind, std::string_view image) {
  const std::uint32_t index = next_index(plan.allocations.size(), "voxel allocation identity space");
  plan.allocations.push_back(Allocation{LibraryRequest{kind, upper_image(image)}, kFalseCondition});
  return reference(plan, Reference(std::in_place_index<kAllocation>, index));
}

// Marks the allocations reachable from r as released under c, narrowing c at each select. For
// Select(5, A, B) and a true c, A is released under 5 and B under Not 5.
void VoxelModelPlan::retire(VoxelModelPlan& plan, std::uint32_t r, std::uint32_t c) {
  if (c == kFalseCondition) return;
  const Reference node = reference_at(plan, r);
  switch (node.index()) {
    case kNull:
      return;
    case kAllocation: {
      const std::uint32_t i = std::get<kAllocation>(node);
      if (i >= plan.allocations.size()) util::invariant_failed("a voxel allocation index lies inside its plan");
      // Releases add up with Or, so an earlier release condition is widened and not replaced.
      const std::uint32_t retired = combine(plan, plan.allocations[i].retired, c, false);
      plan.allocations[i].retired = retired;
      return;
    }
    default: {
      const auto [d, then_branch, else_branch] = std::get<kSelect>(node);
      const std::uint32_t g = combine(plan, c, d, true);
      const std::uint32_t n = negate(plan, d);
      const std::uint32_t m = combine(plan, c, n, true);
      retire(plan, then_branch, g);
      retire(plan, else_branch, m);
    }
  }
}

// Rebuilds a condition in the target through negate and combine, so the copy is simplified again
// and shares nodes already there. Constants keep their index, which relies on both plans starting
// with false and true.
std::uint32_t VoxelModelPlan::copy_condition(const VoxelModelPlan& source, std::uint32_t c, VoxelModelPlan& target,
                                             PlanCopies& copies) {
  if (c == kFalseCondition || c == kTrueCondition) return c;
  // Shared operands are copied once; without this lookup a heavily shared graph would be walked
  // again for each path to a node.
  if (auto it = copies.conditions.find(c); it != copies.conditions.end()) return it->second;
  const Condition& value = condition_at(source, c);
  std::uint32_t copied = 0;
  switch (value.index()) {
    case kNot:
      copied = negate(target, copy_condition(source, std::get<kNot>(value), target, copies));
      break;
    case kAnd:
    case kOr: {
      const Pair operands = value.index() == kAnd ? std::get<kAnd>(value) : std::get<kOr>(value);
      const std::uint32_t left = copy_condition(source, operands.first, target, copies);
      const std::uint32_t right = copy_condition(source, operands.second, target, copies);
      copied = combine(target, left, right, value.index() == kAnd);
      break;
    }
    default:
      copied = condition(target, value);
  }
  copies.conditions.emplace(c, copied);
  return copied;
}

// Copies a reference with all it leads to. The result can be simpler than the source, since
// allocations released in every case and selects that no longer decide anything disappear.
std::uint32_t VoxelModelPlan::copy_reference(const VoxelModelPlan& source, std::uint32_t r, VoxelModelPlan& target,
                                             PlanCopies& copies) {
  if (auto it = copies.references.find(r); it != copies.references.end()) return it->second;
  const Reference& node = reference_at(source, r);
  std::uint32_t copied = kNullReference;
  if (node.index() == kAllocation) {
    const std::uint32_t i = std::get<kAllocation>(node);
    if (i >= source.allocations.size()) util::invariant_failed("a voxel allocation index lies inside its plan");
    const Allocation& allocation = source.allocations[i];
    // An allocation released under true is replaced by Null and does not reach the target.
    if (allocation.retired != kTrueCondition) {
      std::uint32_t index = 0;
      // One source allocation stays one target allocation across all calls that share the same
      // copies.
      if (auto it = copies.allocations.find(i); it != copies.allocations.end()) {
        index = it->second;
      } else {
        const std::uint32_t retired = copy_condition(source, allocation.retired, target, copies);
        index = next_index(target.allocations.size(), "voxel allocation identity space");
        target.allocations.push_back(Allocation{allocation.request, retired});
        copies.allocations.emplace(i, index);
      }
      copied = reference(target, Reference(std::in_place_index<kAllocation>, index));
    }
  } else if (node.index() == kSelect) {
    const auto [c, then_branch, else_branch] = std::get<kSelect>(node);
    const std::uint32_t cc = copy_condition(source, c, target, copies);
    const std::uint32_t ct = copy_reference(source, then_branch, target, copies);
    const std::uint32_t cf = copy_reference(source, else_branch, target, copies);
    // Copying may have made the branches equal or the condition constant, and then no select is
    // needed.
    if (ct == cf || cc == kTrueCondition) {
      copied = ct;
    } else if (cc == kFalseCondition) {
      copied = cf;
    } else {
      // Inside the then branch cc is known to be true, and inside the else branch false, so nested
      // selects on cc collapse.
      const std::uint32_t simplified_then = assuming(target, ct, cc, true);
      const std::uint32_t simplified_else = assuming(target, cf, cc, false);
      copied = simplified_then == simplified_else
                   ? simplified_then
                   : reference(target,
                               Reference(std::in_place_index<kSelect>, Select{cc, simplified_then, simplified_else}));
    }
  }
  copies.references.emplace(r, copied);
  return copied;
}

// Rebuilds the plan from just what the visited slots reach, and rewrites those slots to the new
// indices. walk must visit every slots object that uses this plan, each once: a skipped one would
// keep old indices, and one visited twice would have new indices read as old.
void VoxelModelPlan::compact(VoxelModelPlan& plan,
                             const std::function<void(const std::function<void(object_image::ModelSlots&)>&)>& walk) {
  const VoxelModelPlan old = std::exchange(plan, VoxelModelPlan{});
  // One set of copies serves all slots, so nodes shared between them stay shared.
  PlanCopies copies;
  auto pair = [&](object_image::ModelPair& models) {
    models.vxl = copy_reference(old, models.vxl, plan, copies);
    models.hva = copy_reference(old, models.hva, plan, copies);
  };
  walk([&](object_image::ModelSlots& slots) {
    pair(slots.main);
    pair(slots.auxiliary);
    pair(slots.barrel);
    for (object_image::ModelGunSlots& gun : slots.indexed) {
      pair(gun.turret);
      pair(gun.barrel);
    }
  });
}

namespace {

// load_generic caps the turret count at this number, and valid_slots refuses longer lists.
constexpr std::size_t kMaxIndexed = 18;
constexpr std::size_t kMaxImage = 512;

// A name of exactly 512 bytes still passes; 513 bytes or an embedded zero byte do not.
bool valid_request(const LibraryRequest& request) {
  return request.image.size() <= kMaxImage && request.image.find('\0') == std::string::npos;
}

// Under c the pair is released and becomes (Null, Null).
void clear(VoxelModelPlan& plan, object_image::ModelPair& pair, std::uint32_t c) {
  // The release has to come first, because it walks the references that are overwritten below. For
  // Select(c, A, B), A is released under c, B is not released at all, and the slot becomes
  // Select(c, Null, B).
  VoxelModelPlan::retire(plan, pair.vxl, c);
  VoxelModelPlan::retire(plan, pair.hva, c);
  auto cleared = [&](std::uint32_t x) {
    // These cases return early so that no select with two Null branches or a constant condition is
    // made.
    if (x == kNullReference || c == kTrueCondition) return kNullReference;
    if (c == kFalseCondition) return x;
    const std::uint32_t rest = VoxelModelPlan::assuming(plan, x, c, false);
    if (rest == kNullReference) return kNullReference;
    return VoxelModelPlan::reference(plan, Reference(std::in_place_index<kSelect>, Select{c, kNullReference, rest}));
  };
  pair.vxl = cleared(pair.vxl);
  pair.hva = cleared(pair.hva);
}

// The image is stored as given, so it must already be upper-cased to match the requests that
// allocate makes.
std::uint32_t valid_condition(VoxelModelPlan& plan, LibraryKind kind, const std::string& image) {
  return VoxelModelPlan::condition(plan, Condition(std::in_place_index<kValid>, LibraryRequest{kind, image}));
}

// Presence is asked of the VXL only; the HVA enters conditions through its validity.
std::uint32_t present_condition(VoxelModelPlan& plan, const std::string& image) {
  return VoxelModelPlan::condition(plan,
                                   Condition(std::in_place_index<kPresent>, LibraryRequest{LibraryKind::Vxl, image}));
}

// Under c the pair becomes fresh allocations of the image; gives the
// condition that both files are valid.
std::uint32_t replace_pair(VoxelModelPlan& plan, object_image::ModelPair& pair, std::string_view image, std::uint32_t c,
                           bool retire_old) {
  // Without retire_old the earlier allocations keep their release condition, although the slot no
  // longer shows them where c holds.
  if (retire_old) {
    VoxelModelPlan::retire(plan, pair.vxl, c);
    VoxelModelPlan::retire(plan, pair.hva, c);
  }
  // Both allocations are made even when c is false and the slot stays as it is; compact later
  // drops those that no slot reaches.
  const std::uint32_t v = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, image);
  const std::uint32_t h = VoxelModelPlan::allocate(plan, LibraryKind::Hva, image);
  // The fresh file shows where c holds and the old one elsewhere, each simplified for its own side
  // of the select.
  auto replaced = [&](std::uint32_t fresh, std::uint32_t old) {
    const std::uint32_t then_branch = VoxelModelPlan::assuming(plan, fresh, c, true);
    const std::uint32_t else_branch = VoxelModelPlan::assuming(plan, old, c, false);
    if (then_branch == else_branch) return then_branch;
    return VoxelModelPlan::reference(plan,
                                     Reference(std::in_place_index<kSelect>, Select{c, then_branch, else_branch}));
  };
  if (c == kTrueCondition) {
    pair = object_image::ModelPair{v, h};
  } else if (c != kFalseCondition) {
    pair.vxl = replaced(v, pair.vxl);
    pair.hva = replaced(h, pair.hva);
  }
  const std::string upper = upper_image(image);
  // The result says nothing about c, so callers combine it with their own guard.
  const std::uint32_t vxl = valid_condition(plan, LibraryKind::Vxl, upper);
  const std::uint32_t hva = valid_condition(plan, LibraryKind::Hva, upper);
  return VoxelModelPlan::combine(plan, vxl, hva, true);
}

// An attempt made only where the image's VXL file is present; gives the
// condition that it was made and failed.
std::uint32_t attempt_pair(VoxelModelPlan& plan, object_image::ModelPair& pair, std::string_view image, std::uint32_t c,
                           bool retire_old) {
  // An absent VXL makes p false, so the slot keeps its content and the attempt doesn't count as
  // failed. Failure means that c holds, the VXL is present, and the VXL or the HVA is not valid.
  const std::uint32_t present = present_condition(plan, upper_image(image));
  const std::uint32_t p = VoxelModelPlan::combine(plan, c, present, true);
  const std::uint32_t ok = replace_pair(plan, pair, image, p, retire_old);
  const std::uint32_t failed = VoxelModelPlan::negate(plan, ok);
  return VoxelModelPlan::combine(plan, p, failed, true);
}

std::uint32_t conj(VoxelModelPlan& plan, std::uint32_t a, std::uint32_t b) {
  return VoxelModelPlan::combine(plan, a, b, true);
}

std::uint32_t disj(VoxelModelPlan& plan, std::uint32_t a, std::uint32_t b) {
  return VoxelModelPlan::combine(plan, a, b, false);
}

// The first gun has no number: image "ABC" with suffix "TUR" gives "ABCTUR" for 0 and "ABCTUR2"
// for 2.
std::string indexed_name(std::string_view image, std::string_view suffix, std::size_t i) {
  std::string name = std::string(image) + std::string(suffix);
  if (i != 0) name += std::to_string(i);
  return name;
}

// Follows both branches of each select and requires every allocation reached to be of the given
// kind. Null fits either kind. The conditions of selects are not looked at here; validate checks
// those.
bool valid_slot_reference(const VoxelModelPlan& plan, std::uint32_t r, LibraryKind kind) {
  std::vector<std::uint32_t> pending{r};
  std::set<std::uint32_t> visited;
  while (!pending.empty()) {
    const std::uint32_t at = pending.back();
    pending.pop_back();
    if (at >= plan.references.size()) return false;
    // Shared nodes are visited once, which also ends the walk if references form a cycle.
    if (!visited.insert(at).second) continue;
    const Reference& node = plan.references[at];
    if (node.index() == kAllocation) {
      const std::uint32_t i = std::get<kAllocation>(node);
      if (i >= plan.allocations.size() || plan.allocations[i].request.kind != kind) return false;
    } else if (node.index() == kSelect) {
      const auto [c, then_branch, else_branch] = std::get<kSelect>(node);
      pending.push_back(then_branch);
      pending.push_back(else_branch);
    }
  }
  return true;
}

}  // namespace

// The list can name the same file several times, since allocations and the presence and validity
// conditions each add their own entry.
std::vector<LibraryRequest> VoxelModelPlan::requests(const VoxelModelPlan& plan) {
  std::vector<LibraryRequest> result;
  for (const Allocation& allocation : plan.allocations) result.push_back(allocation.request);
  for (const Condition& value : plan.conditions) {
    if (value.index() == kPresent) result.push_back(std::get<kPresent>(value));
    if (value.index() == kValid) result.push_back(std::get<kValid>(value));
  }
  return result;
}

// Covers the three tables in their stored order, so the same graph built in another order hashes
// differently. The lookup maps are left out, as they follow from the tables.
void VoxelModelPlan::hash(util::state_hasher::StateHasher& h) const {
  const auto request = [&h](const LibraryRequest& r) {
    h.write_i64(static_cast<std::int64_t>(r.kind));
    util::state_hasher::hash_value(h, std::string_view(r.image));
  };
  h.write_u64(conditions.size());
  for (const Condition& value : conditions) {
    // The kind goes in before the operands, so that an And and an Or of the same operands hash
    // differently.
    h.write_i64(static_cast<std::int64_t>(value.index()));
    switch (value.index()) {
      case kPresent:
        request(std::get<kPresent>(value));
        break;
      case kValid:
        request(std::get<kValid>(value));
        break;
      case kNot:
        h.write_u32(std::get<kNot>(value));
        break;
      case kAnd:
        h.write_u32(std::get<kAnd>(value).first);
        h.write_u32(std::get<kAnd>(value).second);
        break;
      case kOr:
        h.write_u32(std::get<kOr>(value).first);
        h.write_u32(std::get<kOr>(value).second);
        break;
      default:
        break;
    }
  }
  h.write_u64(references.size());
  for (const Reference& value : references) {
    h.write_i64(static_cast<std::int64_t>(value.index()));
    if (value.index() == kAllocation) h.write_u32(std::get<kAllocation>(value));
    if (value.index() == kSelect) {
      const auto& [condition, then, otherwise] = std::get<kSelect>(value);
      h.write_u32(condition);
      h.write_u32(then);
      h.write_u32(otherwise);
    }
  }
  h.write_u64(allocations.size());
  for (const Allocation& allocation : allocations) {
    request(allocation.request);
    h.write_u32(allocation.retired);
  }
}

// Checks the plan's own tables; slots are checked separately by valid_slots. The fixed first
// entries matter because code throughout uses the constant indices for false, true and Null
// without looking at the tables.
bool VoxelModelPlan::validate(const VoxelModelPlan& plan) {
  if (plan.conditions.size() < 2 || plan.conditions[0].index() != kFalse || plan.conditions[1].index() != kTrue)
    return false;
  if (plan.references.empty() || plan.references[0].index() != kNull) return false;
  if (plan.conditions.size() > kIdentitySpace || plan.references.size() > kIdentitySpace ||
      plan.allocations.size() > kIdentitySpace)
    return false;
  for (const Allocation& allocation : plan.allocations) {
    if (!valid_request(allocation.request)) return false;
  }
  for (std::size_t i = 0; i < plan.conditions.size(); ++i) {
    const Condition& value = plan.conditions[i];
    switch (value.index()) {
      case kPresent:
      case kValid:
        if (!valid_request(value.index() == kPresent ? std::get<kPresent>(value) : std::get<kValid>(value)))
          return false;
        break;
      case kNot:
        // Operands must come before their user: an And at index 5 may use 2 and 4, but not 5 or 6.
        // This rules out cycles, so the recursive copy and the term walk come to an end.
        if (std::get<kNot>(value) >= i) return false;
        break;
      case kAnd:
      case kOr: {
        const Pair operands = value.index() == kAnd ? std::get<kAnd>(value) : std::get<kOr>(value);
        if (operands.first >= i || operands.second >= i) return false;
        break;
      }
      default:
        break;
    }
  }
  for (std::size_t i = 0; i < plan.references.size(); ++i) {
    const Reference& node = plan.references[i];
    if (node.index() == kAllocation && std::get<kAllocation>(node) >= plan.allocations.size()) return false;
    if (node.index() == kSelect) {
      const auto [c, then_branch, else_branch] = std::get<kSelect>(node);
      // Branches obey the same order as operands, while the condition lies in another table and
      // only has to exist there.
      if (c >= plan.conditions.size() || then_branch >= i || else_branch >= i) return false;
    }
  }
  return std::ranges::all_of(plan.allocations,
                             [&](const Allocation& allocation) { return allocation.retired < plan.conditions.size(); });
}

// Besides index ranges this checks the kinds, so a VXL slot can't lead to an HVA allocation or the
// reverse.
bool VoxelModelPlan::valid_slots(const VoxelModelPlan& plan, const object_image::ModelSlots& slots) {
  if (slots.indexed.size() > kMaxIndexed) return false;
  auto pair = [&](const object_image::ModelPair& models) {
    return valid_slot_reference(plan, models.vxl, LibraryKind::Vxl) &&
           valid_slot_reference(plan, models.hva, LibraryKind::Hva);
  };
  if (!pair(slots.main) || !pair(slots.auxiliary) || !pair(slots.barrel)) return false;
  return std::ranges::all_of(
      slots.indexed, [&](const object_image::ModelGunSlots& gun) { return pair(gun.turret) && pair(gun.barrel); });
}

// Plans the load of a body and its turret parts, collecting in fail the conditions under which a
// step goes wrong. Each branch ends by clearing slots under fail, so a failed part also takes the
// body away. Clearing must come last, when fail is complete.
void VoxelModelPlan::load_generic(VoxelModelPlan& plan, object_image::ModelSlots& slots,
                                  const GenericVoxelRequest& request) {
  const std::string& image = request.name;
  // The old body is released in every case, so the new one starts from an empty pair and nothing
  // old shows through when the VXL is absent.
  retire(plan, slots.main.vxl, kTrueCondition);
  retire(plan, slots.main.hva, kTrueCondition);
  slots.main = object_image::ModelPair{};
  const std::uint32_t body = present_condition(plan, upper_image(image));
  const std::uint32_t body_ok = replace_pair(plan, slots.main, image, body, true);
  // Unlike in attempt_pair, an absent body VXL is a failure here.
  std::uint32_t fail = negate(plan, conj(plan, body, body_ok));
  const bool multi = request.vehicle && request.turret_count > 0 && !request.gattling;
  // Read once, so the two places that handle the "WO" image can't disagree within a call.
  const bool onyx = onyx_switch::onyx_way();
  if (request.vehicle && request.no_spawn_alt && onyx) {
    const std::string name = upper_image(image + "WO");
    const std::uint32_t p = present_condition(plan, name);
    const std::uint32_t v = valid_condition(plan, LibraryKind::Vxl, name);
    const std::uint32_t h = valid_condition(plan, LibraryKind::Hva, name);
    const std::uint32_t x = conj(plan, v, h);
    const std::uint32_t y = conj(plan, p, x);
    // In this mode the "WO" pair is only a requirement: it fills no slot, but if it is absent or
    // not valid the load fails.
    fail = disj(plan, fail, negate(plan, y));
  }
  if (request.vehicle && !request.turret) {
    // Both attempts below aim at the auxiliary slot. Where the "W" and the "WO" VXL are both
    // present, the later pair replaces the earlier one and releases it.
    if (request.apc) fail = disj(plan, fail, attempt_pair(plan, slots.auxiliary, image + "W", kTrueCondition, true));
    if (request.no_spawn_alt && !onyx)
      fail = disj(plan, fail, attempt_pair(plan, slots.auxiliary, image + "WO", kTrueCondition, true));
    clear(plan, slots.main, fail);
    if (multi) {
      for (object_image::ModelGunSlots& gun : slots.indexed) {
        clear(plan, gun.turret, fail);
        clear(plan, gun.barrel, fail);
      }
    } else {
      clear(plan, slots.auxiliary, fail);
    }
    return;
  }
  if (multi) {
    // multi guarantees a positive count, so the cast can't wrap. A count of 25 is cut to 18.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(request.turret_count), kMaxIndexed);
    // The list only grows; guns beyond n from an earlier load stay in it and are still cleared
    // under fail below.
    if (slots.indexed.size() < n) slots.indexed.resize(n);
    // acc is the condition that all turrets so far have loaded, so a turret is only tried when
    // those before it succeeded.
    std::uint32_t acc = kTrueCondition;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string name = indexed_name(image, "TUR", i);
      const std::uint32_t p = present_condition(plan, upper_image(name));
      const std::uint32_t guard = conj(plan, acc, p);
      const std::uint32_t loaded = replace_pair(plan, slots.indexed[i].turret, name, guard, true);
      const std::uint32_t ok = conj(plan, p, loaded);
      // An absent turret VXL counts as a failure. Joining with acc limits each step to the case
      // where this turret is the first to fail.
      fail = disj(plan, fail, conj(plan, acc, negate(plan, ok)));
      acc = conj(plan, acc, ok);
    }
    // The barrels start afresh and do not depend on the turrets. An absent barrel VXL is skipped
    // without failing, and only a barrel that is present but not valid stops those after it.
    acc = kTrueCondition;
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint32_t k = attempt_pair(plan, slots.indexed[j].barrel, indexed_name(image, "BARL", j), acc, false);
      fail = disj(plan, fail, k);
      acc = conj(plan, acc, negate(plan, k));
    }
    clear(plan, slots.main, fail);
    for (object_image::ModelGunSlots& gun : slots.indexed) {
      clear(plan, gun.turret, fail);
      clear(plan, gun.barrel, fail);
    }
    return;
  }
  // Turret and barrel are both optional: an absent VXL leaves its slot alone, while a broken pair
  // adds to fail.
  fail = disj(plan, fail, attempt_pair(plan, slots.auxiliary, image + "TUR", kTrueCondition, true));
  fail = disj(plan, fail, attempt_pair(plan, slots.barrel, image + "BARL", kTrueCondition, true));
  clear(plan, slots.main, fail);
  clear(plan, slots.auxiliary, fail);
}

// The failure conditions are not used, so a broken turret neither clears a slot nor keeps the
// barrel from being tried. The main slot is left untouched.
void VoxelModelPlan::load_building(VoxelModelPlan& plan, object_image::ModelSlots& slots,
                                   std::optional<std::string_view> turret, std::optional<std::string_view> barrel) {
  if (turret) attempt_pair(plan, slots.auxiliary, *turret, kTrueCondition, true);
  if (barrel) attempt_pair(plan, slots.barrel, *barrel, kTrueCondition, true);
}

void VoxelModelPlan::optional_pair(VoxelModelPlan& plan, object_image::ModelSlots& slots, PairSlot slot,
                                   std::string_view name, bool first_flag, bool second_flag) {
  object_image::ModelPair& pair = slot == PairSlot::Main        ? slots.main
                                  : slot == PairSlot::Auxiliary ? slots.auxiliary
                                                                : slots.barrel;
  // first_flag decides whether the attempt is made, and second_flag whether the old pair is
  // released. With first_flag false the slot keeps its references, yet the plan still gains the
  // allocations and conditions, so requests will list those files.
  attempt_pair(plan, pair, name, first_flag ? kTrueCondition : kFalseCondition, second_flag);
}

}  // namespace rules::voxel_model_plan
