#include "rules/ruleset/lookup.h"

namespace rules::ruleset {

void visit_alpha_image_names(const AlphaImageNameSources& sources, const NameVisitor& visit) {
  const NameVisitor non_empty = [&](std::string_view name) {
    if (!name.empty()) visit(name);
  };
  sources.object_types(non_empty);
  sources.projectiles(non_empty);
  sources.particles(non_empty);
  sources.particle_systems(non_empty);
  sources.smudges(non_empty);
  sources.terrain_objects(non_empty);
  sources.voxel_animations(non_empty);
  sources.overlays(non_empty);
  sources.flagged_animations([&](std::string_view name) {
    if (const auto alpha = sources.animation_alpha_image(util::ascii::uppercase(name))) non_empty(*alpha);
  });
}

}  // namespace rules::ruleset
