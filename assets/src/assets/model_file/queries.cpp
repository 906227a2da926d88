// The read-only queries on a Model: parts, clips, frames, sampling, world
// matrices and bounds.

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/model_file.h"

namespace assets::model_file {
namespace {

// Comparison goes through ModelPart::from_name, so letter case and number spelling don't matter:
// "TURRET" and "turret00" both match turret 0. An unnamed item matches no part.
bool names_part(const std::optional<std::string>& name, const ModelPart& part) {
  if (!name) return false;
  const auto named = ModelPart::from_name(*name);
  return named && *named == part;
}

bool is_part_name(const std::optional<std::string>& name) { return name && ModelPart::from_name(*name); }

// The channel with the most key times, the first of several that tie.
const AnimationChannel* longest_channel(const ModelAnimation& animation) {
  const AnimationChannel* best = nullptr;
  for (const auto& channel : animation.channels) {
    if (!best || channel.times.size() > best->times.size()) best = &channel;
  }
  return best;
}

}  // namespace

// Outside the key times the first or last value is held; between two keys the value is stepped or
// blended. With no values the result is four zeros. With times {0, 1, 3} and t = 2, k is 2, so
// keys 1 and 2 are blended with f = (2 - 1) / 2 = 0.5.
std::array<float, 4> AnimationChannel::sample(float t) const {
  const std::array<float, 4> first = values.empty() ? std::array<float, 4>{} : values.front();
  if (times.empty() || std::isnan(t) || t <= times.front()) return first;
  if (t >= times.back()) return values.empty() ? std::array<float, 4>{} : values.back();
  // Finds the first key time greater than t, which needs the times in ascending order. The two
  // early returns leave t strictly between the first and last time, so k is at least 1 and k - 1
  // cannot wrap.
  const std::size_t k = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  const std::size_t i0 = k - 1;
  const std::size_t i1 = k;
  // A channel may hold fewer values than times; a pair that reaches past the values falls back to
  // the first one.
  if (i1 >= values.size() || i1 >= times.size()) return first;
  if (interpolation == Interpolation::Step) return values[i0];
  const float d = times[i1] - times[i0];
  const float f = d > 0 ? (t - times[i0]) / d : 1.0f;
  // Rotations take the arc so the result stays a unit quaternion; translation and scale blend each
  // component linearly.
  if (path == AnimationPath::Rotation) return model_parts::slerp(values[i0], values[i1], f);
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = values[i0][i] + (values[i1][i] - values[i0][i]) * f;
  return out;
}

// The longest channel sets the count, capped to fit 32 bits. A clip without channels or with a
// single key still counts as one frame.
std::uint32_t ModelAnimation::frame_count() const {
  const AnimationChannel* longest = longest_channel(*this);
  if (!longest || longest->times.size() < 2) return 1;
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(longest->times.size(), std::numeric_limits<std::uint32_t>::max()));
}

float ModelAnimation::frame_time(std::uint32_t frame) const {
  const AnimationChannel* longest = longest_channel(*this);
  if (!longest || longest->times.empty()) return 0;
  // Frame numbers wrap: with 3 key times, frame 4 reads times[1]. The empty check above also keeps
  // the modulo from dividing by zero.
  return longest->times[frame % longest->times.size()];
}

std::optional<std::size_t> Model::part(const ModelPart& wanted) const {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (names_part(nodes[i].name, wanted)) return i;
  }
  return std::nullopt;
}

// Two passes, so a clip named after the wanted part wins wherever it stands. Failing that, the
// first clip that names no part serves, unnamed ones included. A clip named after a different part
// is never borrowed.
std::optional<std::size_t> Model::part_clip(const ModelPart& wanted) const {
  for (std::size_t i = 0; i < animations.size(); ++i) {
    if (names_part(animations[i].name, wanted)) return i;
  }
  for (std::size_t i = 0; i < animations.size(); ++i) {
    if (!is_part_name(animations[i].name)) return i;
  }
  return std::nullopt;
}

// Climbs from the node to its root collecting local matrices, then multiplies them root first. A
// missing time or an animation index out of range gives the rest pose, and a node out of range
// gives the identity.
Matrix Model::world_matrix_at(std::size_t node, std::optional<AnimationTime> at) const {
  const ModelAnimation* animation = at && at->animation < animations.size() ? &animations[at->animation] : nullptr;
  std::vector<Matrix> chain;
  std::optional<std::size_t> current = node;
  // The size limit ends the climb if the parent links form a loop.
  while (current && *current < nodes.size() && chain.size() <= nodes.size()) {
    const ModelNode& n = nodes[*current];
    // A node stored as a plain matrix ignores animation channels; only separate translation,
    // rotation and scale can be overridden.
    if (const auto* matrix = std::get_if<Matrix>(&n.local_transform)) {
      chain.push_back(*matrix);
    } else {
      Trs trs = std::get<Trs>(n.local_transform);
      if (animation) {
        // Each channel replaces just its own component and the others keep their rest values. If
        // two channels drive the same component, the later one wins.
        for (const auto& channel : animation->channels) {
          if (channel.node != *current) continue;
          const auto v = channel.sample(at->time);
          switch (channel.path) {
            case AnimationPath::Translation:
              trs.translation = {v[0], v[1], v[2]};
              break;
            case AnimationPath::Rotation:
              trs.rotation = v;
              break;
            case AnimationPath::Scale:
              trs.scale = {v[0], v[1], v[2]};
              break;
          }
        }
      }
      chain.push_back(model_parts::trs_matrix(trs.translation, trs.rotation, trs.scale));
    }
    current = *current < parents.size() ? parents[*current] : std::nullopt;
  }
  Matrix out = model_parts::kIdentity;
  // The chain runs from node to root, so it is read backwards: the product is root * ... * parent
  // * node, which applies the node's own transform first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out = model_parts::mul_matrix(out, *it);
  return out;
}

std::optional<ModelBounds> Model::mesh_bounds(std::size_t mesh) const {
  if (mesh >= meshes.size()) return std::nullopt;
  model_parts::BoundsBuilder box;
  for (const auto& primitive : meshes[mesh].primitives) {
    for (const auto& p : primitive.positions) box.add(p);
  }
  return box.result();
}

// Boxes the node's subtree in the rest pose, in world space. Nothing is returned when no vertex is
// found.
std::optional<ModelBounds> Model::part_bounds(std::size_t node) const {
  model_parts::BoundsBuilder box;
  std::vector<std::size_t> stack = {node};
  std::size_t processed = 0;
  // Counting visited nodes stops the walk when child links form a loop. Indices out of range are
  // dropped without being counted.
  while (!stack.empty() && processed < nodes.size()) {
    const std::size_t at = stack.back();
    stack.pop_back();
    if (at >= nodes.size()) continue;
    ++processed;
    const ModelNode& n = nodes[at];
    if (n.mesh && *n.mesh < meshes.size()) {
      const Matrix m = rest_world_matrix(at);
      for (const auto& primitive : meshes[*n.mesh].primitives) {
        for (const auto& [x, y, z] : primitive.positions) {
          box.add({m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                   m[2] * x + m[6] * y + m[10] * z + m[14]});
        }
      }
    }
    for (std::size_t child : n.children) {
      // A child that names a part is left out with everything below it, so a turret under the body
      // doesn't enlarge the body's box. The starting node is not tested, so it may itself be a
      // named part.
      if (child < nodes.size() && is_part_name(nodes[child].name)) continue;
      stack.push_back(child);
    }
  }
  return box.result();
}

std::optional<ModelBounds> Model::body_bounds() const {
  const auto body = part(ModelPart::body());
  return body ? part_bounds(*body) : std::nullopt;
}

}  // namespace assets::model_file
