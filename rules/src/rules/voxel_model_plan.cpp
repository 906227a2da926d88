#include "rules/voxel_model_plan.h"

#include <algorithm>

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::voxel_model_plan {

namespace {

constexpr std::uint64_t kIdentitySpace = 4294967295ull;

using Pair = std::pair<std::uint32_t, std::uint32_t>;
using Select = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

std::uint32_t next_index(std::size_t size, std::string_view sentence) {
  if (size > kIdentitySpace) util::invariant_failed(sentence);
  return static_cast<std::uint32_t>(size);
}

const Condition& condition_at(const VoxelModelPlan& plan, std::uint32_t c) {
  if (c >= plan.conditions.size()) util::invariant_failed("a voxel condition index lies inside its plan");
  return plan.conditions[c];
}

const Reference& reference_at(const VoxelModelPlan& plan, std::uint32_t r) {
  if (r >= plan.references.size()) util::invariant_failed("a voxel reference index lies inside its plan");
  return plan.references[r];
}

// Adds the operands of c flattened under the operator to the set.
void terms(const VoxelModelPlan& plan, std::uint32_t c, bool conjunctive, std::set<std::uint32_t>& set) {
  const std::size_t op = conjunctive ? kAnd : kOr;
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

std::string upper_image(std::string_view image) {
  std::string upper(image);
  for (char& ch : upper) ch = util::ascii::to_upper(ch);
  return upper;
}

}  // namespace

std::uint32_t VoxelModelPlan::condition(VoxelModelPlan& plan, const Condition& value) {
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

std::uint32_t VoxelModelPlan::negate(VoxelModelPlan& plan, std::uint32_t c) {
  if (c == kFalseCondition) return kTrueCondition;
  if (c == kTrueCondition) return kFalseCondition;
  const Condition& value = condition_at(plan, c);
  if (value.index() == kNot) return std::get<kNot>(value);
  return condition(plan, Condition(std::in_place_index<kNot>, c));
}

std::uint32_t VoxelModelPlan::combine(VoxelModelPlan& plan, std::uint32_t a, std::uint32_t b, bool conjunctive) {
  const std::uint32_t identity = conjunctive ? kTrueCondition : kFalseCondition;
  const std::uint32_t annihilator = conjunctive ? kFalseCondition : kTrueCondition;
  std::set<std::uint32_t> set;
  terms(plan, a, conjunctive, set);
  terms(plan, b, conjunctive, set);
  if (set.contains(annihilator)) return annihilator;
  set.erase(identity);
  for (std::uint32_t t : set) {
    const Condition& value = condition_at(plan, t);
    if (value.index() == kNot && set.contains(std::get<kNot>(value))) return annihilator;
  }
  std::vector<std::uint32_t> absorbed;
  for (std::uint32_t t : set) {
    std::set<std::uint32_t> operands;
    terms(plan, t, !conjunctive, operands);
    if (operands.size() < 2) continue;
    if (std::ranges::any_of(operands, [&](std::uint32_t o) { return set.contains(o); })) absorbed.push_back(t);
  }
  for (std::uint32_t t : absorbed) set.erase(t);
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

std::uint32_t VoxelModelPlan::assuming(VoxelModelPlan& plan, std::uint32_t r, std::uint32_t c, bool value) {
  while (true) {
    const Reference& node = reference_at(plan, r);
    if (node.index() != kSelect) return r;
    const auto [d, then_branch, else_branch] = std::get<kSelect>(node);
    if (d == c) {
      r = value ? then_branch : else_branch;
      continue;
    }
    const std::uint32_t simplified_then = assuming(plan, then_branch, c, value);
    const std::uint32_t simplified_else = assuming(plan, else_branch, c, value);
    if (simplified_then == simplified_else) return simplified_then;
    return reference(plan, Reference(std::in_place_index<kSelect>, Select{d, simplified_then, simplified_else}));
  }
}

std::uint32_t VoxelModelPlan::allocate(VoxelModelPlan& plan, LibraryKind kind, std::string_view image) {
  const std::uint32_t index = next_index(plan.allocations.size(), "voxel allocation identity space");
  plan.allocations.push_back(Allocation{LibraryRequest{kind, upper_image(image)}, kFalseCondition});
  return reference(plan, Reference(std::in_place_index<kAllocation>, index));
}

void VoxelModelPlan::retire(VoxelModelPlan& plan, std::uint32_t r, std::uint32_t c) {
  if (c == kFalseCondition) return;
  const Reference node = reference_at(plan, r);
  switch (node.index()) {
    case kNull:
      return;
    case kAllocation: {
      const std::uint32_t i = std::get<kAllocation>(node);
      if (i >= plan.allocations.size()) util::invariant_failed("a voxel allocation index lies inside its plan");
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

std::uint32_t VoxelModelPlan::copy_condition(const VoxelModelPlan& source, std::uint32_t c, VoxelModelPlan& target,
                                             PlanCopies& copies) {
  if (c == kFalseCondition || c == kTrueCondition) return c;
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

std::uint32_t VoxelModelPlan::copy_reference(const VoxelModelPlan& source, std::uint32_t r, VoxelModelPlan& target,
                                             PlanCopies& copies) {
  if (auto it = copies.references.find(r); it != copies.references.end()) return it->second;
  const Reference& node = reference_at(source, r);
  std::uint32_t copied = kNullReference;
  if (node.index() == kAllocation) {
    const std::uint32_t i = std::get<kAllocation>(node);
    if (i >= source.allocations.size()) util::invariant_failed("a voxel allocation index lies inside its plan");
    const Allocation& allocation = source.allocations[i];
    if (allocation.retired != kTrueCondition) {
      std::uint32_t index = 0;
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
    if (ct == cf || cc == kTrueCondition) {
      copied = ct;
    } else if (cc == kFalseCondition) {
      copied = cf;
    } else {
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

void VoxelModelPlan::compact(VoxelModelPlan& plan,
                             const std::function<void(const std::function<void(object_image::ModelSlots&)>&)>& walk) {
  const VoxelModelPlan old = std::exchange(plan, VoxelModelPlan{});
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

bool VoxelModelPlan::validate(const VoxelModelPlan&) {
  util::invariant_failed("VoxelModelPlan::validate is not built yet");
}

bool VoxelModelPlan::valid_slots(const VoxelModelPlan&, const object_image::ModelSlots&) {
  util::invariant_failed("VoxelModelPlan::valid_slots is not built yet");
}

void VoxelModelPlan::load_generic(VoxelModelPlan&, object_image::ModelSlots&, const GenericVoxelRequest&) {
  util::invariant_failed("VoxelModelPlan::load_generic is not built yet");
}

void VoxelModelPlan::optional_pair(VoxelModelPlan&, object_image::ModelSlots&, PairSlot, std::string_view, bool, bool) {
  util::invariant_failed("VoxelModelPlan::optional_pair is not built yet");
}

}  // namespace rules::voxel_model_plan
