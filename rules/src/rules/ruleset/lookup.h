#pragma once

// The rule set's lookup of weapon, warhead and projectile handles by name
// (the exact name first, then the first key in the map's order that equals
// it without regard to ASCII case), and the walk over the alpha-image names
// its types carry.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/ascii.h"
#include "util/lookup_hasher.h"

namespace rules::ruleset {

template <class Handle>
std::optional<Handle> lookup_ci(const util::lookup_hasher::LookupMap<std::string, Handle>& map, std::string_view name) {
  if (map.empty()) return std::nullopt;
  if (auto exact = map.find(name); exact != map.end()) return exact->second;
  for (const auto& [key, handle] : map) {
    if (util::ascii::equals_ignore_case(key, name)) return handle;
  }
  return std::nullopt;
}

// What a weapon's warhead or projectile is in the rule set of `serial`: the
// handle of the weapon's binding when that rule set bound it (none without
// one, whatever name the weapon read), else the lookup of the name it read.
template <class Handle>
std::optional<Handle> bound_or_named(std::optional<std::uint64_t> bound_by, std::uint64_t serial,
                                     std::optional<Handle> bound, const std::optional<std::string>& name,
                                     const util::lookup_hasher::LookupMap<std::string, Handle>& by_name) {
  if (bound_by == serial) return bound;
  if (!name) return std::nullopt;
  return lookup_ci(by_name, *name);
}

using NameVisitor = std::function<void(std::string_view)>;

// Where the rule set's alpha-image names are. Each group calls the visitor
// with the alpha-image name of each of its types in the rule set's order,
// empty names included.
class AlphaImageNameSources {
 public:
  virtual ~AlphaImageNameSources() = default;
  virtual void object_types(const NameVisitor& visit) const = 0;
  // Through the projectile name map, each entry's position naming the type.
  virtual void projectiles(const NameVisitor& visit) const = 0;
  virtual void particles(const NameVisitor& visit) const = 0;
  virtual void particle_systems(const NameVisitor& visit) const = 0;
  virtual void smudges(const NameVisitor& visit) const = 0;
  // In the terrain object map's order.
  virtual void terrain_objects(const NameVisitor& visit) const = 0;
  virtual void voxel_animations(const NameVisitor& visit) const = 0;
  virtual void overlays(const NameVisitor& visit) const = 0;
  // The names of the animation list's entries that carry their flag.
  virtual void flagged_animations(const NameVisitor& visit) const = 0;
  // The alpha-image name of an animation's runtime art configuration, found
  // by the ASCII-upper-cased name; none without one.
  virtual std::optional<std::string> animation_alpha_image(std::string_view upper_name) const = 0;
};

// Every non-empty alpha-image name, group by group in the order above.
void visit_alpha_image_names(const AlphaImageNameSources& sources, const NameVisitor& visit);

}  // namespace rules::ruleset
