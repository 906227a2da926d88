/*
 * Works out which voxel files a plan ends up showing once facts about those files are known.
 * slot_requests walks from a set of references to every file whose facts could affect them, and
 * gather_references supplies such a set from a type's model slots. With those facts in a lookup,
 * resolve turns every condition of the plan into a bool, and library then follows one reference
 * through these bools to an allocation or to null. Resolving and following stop on a malformed
 * index, whereas the gathering walk skips it.
 */
#include "rules/voxel_plan_resolution.h"

#include <utility>

#include "util/panic.h"

namespace rules::voxel_plan_resolution {

namespace plan_ = voxel_model_plan;

namespace {

// A request that has no entry in the lookup counts as false, the same as a file that was not found
// or not parsed.
bool fact(const FileLookup& lookup, const voxel_model_plan::LibraryRequest& request, bool FileFacts::*which) {
  const auto it = lookup.find(request);
  return it != lookup.end() && it->second.*which;
}

}  // namespace

// One forward pass suffices because operands come before the conditions that use them, so
// values[i] is the result of condition i. For False, True, Present(A), Not(2) with A not found,
// the values become false, true, false, true.
ResolvedPlan ResolvedPlan::resolve(const voxel_model_plan::VoxelModelPlan& plan, const FileLookup& lookup) {
  std::vector<bool> values;
  values.reserve(plan.conditions.size());
  auto operand = [&](std::uint32_t at) {
    // Only earlier conditions have a value here, so this rejects a condition that names itself or
    // a later one as well as an index beyond the list.
    if (at >= values.size()) util::invariant_failed("a voxel condition's operands precede it");
    return static_cast<bool>(values[at]);
  };
  for (const plan_::Condition& c : plan.conditions) {
    bool value = false;
    switch (c.index()) {
      case plan_::kFalse:
        break;
      case plan_::kTrue:
        value = true;
        break;
      case plan_::kPresent:
        value = fact(lookup, std::get<plan_::kPresent>(c), &FileFacts::found);
        break;
      case plan_::kValid:
        value = fact(lookup, std::get<plan_::kValid>(c), &FileFacts::parsed);
        break;
      case plan_::kNot:
        value = !operand(std::get<plan_::kNot>(c));
        break;
      case plan_::kAnd: {
        const auto [left, right] = std::get<plan_::kAnd>(c);
        value = operand(left) && operand(right);
        break;
      }
      // Only Or is left at this point; std::get would throw for any other alternative.
      default: {
        const auto [left, right] = std::get<plan_::kOr>(c);
        value = operand(left) || operand(right);
      }
    }
    values.push_back(value);
  }
  return ResolvedPlan(plan, std::move(values));
}

// Given references Null, Allocation(0), Select(2, 1, 0), reference 2 leads to allocation 0 when
// condition 2 holds and to null otherwise. The returned pointer points into the plan's allocation
// list, so it must not be used after that list changes or goes away.
const voxel_model_plan::Allocation* ResolvedPlan::library(std::uint32_t reference) const {
  // Before :: only namespaces and types are looked up, so plan_:: is the namespace alias while
  // *plan_ is the member.
  const plan_::VoxelModelPlan& plan = *plan_;
  auto condition = [&](std::uint32_t c) {
    if (c >= values_.size()) util::invariant_failed("a voxel condition index lies inside its plan");
    return static_cast<bool>(values_[c]);
  };
  // Select branches precede the Select, so the walk ends.
  while (true) {
    if (reference >= plan.references.size()) util::invariant_failed("a voxel reference index lies inside its plan");
    const plan_::Reference& node = plan.references[reference];
    switch (node.index()) {
      case plan_::kNull:
        return nullptr;
      case plan_::kAllocation: {
        const std::uint32_t i = std::get<plan_::kAllocation>(node);
        if (i >= plan.allocations.size()) util::invariant_failed("a voxel allocation index lies inside its plan");
        const plan_::Allocation& allocation = plan.allocations[i];
        // A slot released under a condition that holds shows nothing, even though the reference
        // reached it.
        return condition(allocation.retired) ? nullptr : &allocation;
      }
      default: {
        const auto [c, then_branch, else_branch] = std::get<plan_::kSelect>(node);
        const std::uint32_t next = condition(c) ? then_branch : else_branch;
        // The index must strictly fall at each step, which rules out an endless loop.
        if (next >= reference) util::invariant_failed("a voxel Select's branches precede it");
        reference = next;
      }
    }
  }
}

void gather_references(const object_image::ModelPair& pair, std::vector<std::uint32_t>& references) {
  references.push_back(pair.vxl);
  references.push_back(pair.hva);
}

// Appends without clearing, so several slot sets can share one vector; null references and repeats
// are kept.
void gather_references(const object_image::ModelSlots& slots, std::vector<std::uint32_t>& references) {
  gather_references(slots.main, references);
  gather_references(slots.auxiliary, references);
  gather_references(slots.barrel, references);
  for (const object_image::ModelGunSlots& gun : slots.indexed) {
    gather_references(gun.turret, references);
    gather_references(gun.barrel, references);
  }
}

// Follows both branches of each Select, since no facts are known yet, so the result may name files
// that the resolved plan does not show.
std::set<voxel_model_plan::LibraryRequest> slot_requests(const voxel_model_plan::VoxelModelPlan& plan,
                                                         std::span<const std::uint32_t> references) {
  std::set<plan_::LibraryRequest> result;
  std::vector<std::uint32_t> reference_stack(references.rbegin(), references.rend());
  std::vector<std::uint32_t> condition_stack;
  // Entries are shared between formulas, so the seen flags keep each from being expanded twice and
  // also end the walk if indices form a cycle.
  std::vector<bool> reference_seen(plan.references.size());
  std::vector<bool> condition_seen(plan.conditions.size());
  while (!reference_stack.empty() || !condition_stack.empty()) {
    // References are drained first; conditions never push references, so this stack stays empty
    // once the conditions start.
    if (!reference_stack.empty()) {
      const std::uint32_t r = reference_stack.back();
      reference_stack.pop_back();
      if (r >= plan.references.size() || reference_seen[r]) continue;
      reference_seen[r] = true;
      const plan_::Reference& node = plan.references[r];
      if (node.index() == plan_::kSelect) {
        const auto [c, then_branch, else_branch] = std::get<plan_::kSelect>(node);
        condition_stack.push_back(c);
        reference_stack.push_back(then_branch);
        reference_stack.push_back(else_branch);
      } else if (node.index() == plan_::kAllocation) {
        const std::uint32_t i = std::get<plan_::kAllocation>(node);
        if (i < plan.allocations.size()) {
          result.insert(plan.allocations[i].request);
          // Whether the slot is still shown depends on this condition, so the files it tests are
          // needed too.
          condition_stack.push_back(plan.allocations[i].retired);
        }
      }
      continue;
    }
    const std::uint32_t c = condition_stack.back();
    condition_stack.pop_back();
    if (c >= plan.conditions.size() || condition_seen[c]) continue;
    condition_seen[c] = true;
    const plan_::Condition& value = plan.conditions[c];
    switch (value.index()) {
      case plan_::kPresent:
        result.insert(std::get<plan_::kPresent>(value));
        break;
      case plan_::kValid:
        result.insert(std::get<plan_::kValid>(value));
        break;
      case plan_::kNot:
        condition_stack.push_back(std::get<plan_::kNot>(value));
        break;
      case plan_::kAnd:
      case plan_::kOr: {
        const auto [left, right] =
            value.index() == plan_::kAnd ? std::get<plan_::kAnd>(value) : std::get<plan_::kOr>(value);
        condition_stack.push_back(left);
        condition_stack.push_back(right);
        break;
      }
      // False and True depend on no file.
      default:
        break;
    }
  }
  return result;
}

}  // namespace rules::voxel_plan_resolution
