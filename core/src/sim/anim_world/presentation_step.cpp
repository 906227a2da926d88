/*
 * Runs one frame of the presentation animations: first the deletions left from earlier, then a
 * visit or a destruction for each live one. The random generators are exchanged around the visits,
 * so code that draws from scenario_rng leaves the world's own sequence untouched.
 */
#include "sim/anim_world/presentation_step.h"

#include <array>
#include <utility>
#include <vector>

#include "sim/anim_world/ai.h"
#include "sim/anim_world/lifecycle.h"
#include "sim/world/simulation.h"

namespace sim::anim_world::presentation_step {

namespace {

constexpr std::size_t kBatch = 64;

}  // namespace

void advance_presentation_anims(world::Simulation& world, ai::VisitContext& context) {
  auto& anims = world.substrate.anims;
  // A copy, because each delete takes its id out of the queue being walked.
  const std::vector<std::uint64_t> deleted = anims.local_delete_queue();
  for (const std::uint64_t id : deleted) lifecycle::scalar_delete_anim(world, id);
  if (anims.presentation_anims().empty()) return;

  const std::uint64_t limit = anims.next_presentation_id();
  // The world's generator is set aside while presentation animations step.
  std::swap(world.scenario_rng, anims.presentation_rng());
  std::uint64_t from = 0;
  bool first = true;
  while (true) {
    std::array<std::uint64_t, kBatch> batch{};
    std::size_t count = 0;
    const auto& map = anims.presentation_anims();
    // Ids are copied out and the map is searched again by key, so visits may add or remove
    // entries; 70 animations give batches of 64 and 6.
    for (auto it = first ? map.begin() : map.upper_bound(from); it != map.end() && count < kBatch; ++it) {
      if (it->first >= limit) break;
      batch[count++] = it->first;
    }
    if (count == 0) break;
    first = false;
    from = batch[count - 1];
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t id = batch[i];
      if (anims.local_delete_queued(id)) continue;
      if (lifecycle::presentation_anim_orphaned(world, id)) {
        lifecycle::destroy_anim_with_context(world, id);
        continue;
      }
      ai::visit_anim(world, context, id);
    }
  }
  // Must be reached once the first swap is done, or the generators stay exchanged.
  std::swap(world.scenario_rng, anims.presentation_rng());
}

}  // namespace sim::anim_world::presentation_step
