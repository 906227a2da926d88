// Binary glTF models, then the queries on what was read.

#include <cstddef>
#include <cstdint>

#include "assets/model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto model = assets::model_file::Model::from_glb({data, size});
  if (!model) {
    (void)model.error().message();
    return 0;
  }
  const auto& m = **model;
  (void)m.body_bounds();
  (void)m.part_clip(assets::model_parts::ModelPart::turret(0));
  // The caps on meshes, nodes and animations bound the work for one input: at most 8 nodes times 2
  // clips times 2 moments, or 32 matrix queries.
  for (std::size_t i = 0; i < m.meshes.size() && i < 4; ++i) (void)m.mesh_bounds(i);
  for (std::size_t n = 0; n < m.nodes.size() && n < 8; ++n) {
    (void)m.part_bounds(n);
    for (std::size_t a = 0; a < m.animations.size() && a < 2; ++a) {
      // Samples each clip at its middle frame's own time and at 37% of its duration, which usually
      // falls between frames.
      const auto& clip = m.animations[a];
      (void)m.world_matrix_at(n, assets::model_file::AnimationTime{a, clip.frame_time(clip.frame_count() / 2)});
      (void)m.world_matrix_at(n, assets::model_file::AnimationTime{a, clip.duration * 0.37f});
    }
  }
  return 0;
}
