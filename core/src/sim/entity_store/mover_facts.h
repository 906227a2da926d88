#pragma once

// Per-entity copies of the type values that placement and movement read,
// kept below the entity store and the world so both can hold them.

#include <string_view>

namespace sim::mover_facts {

struct MoverFacts {
  bool omni_crusher = false;
  bool regular_crusher = false;
  bool drive_accelerates = true;
  bool omni_crush_resistant = false;
  bool immune_to_radiation = false;
  friend constexpr bool operator==(const MoverFacts&, const MoverFacts&) = default;

  static constexpr std::string_view kSavedName = "MoverFacts";
  template <class V>
  void fields(V& v) {
    v.field("omni_crusher", omni_crusher);
    v.field("regular_crusher", regular_crusher);
    v.field("drive_accelerates", drive_accelerates);
    v.field("omni_crush_resistant", omni_crush_resistant);
    v.field("immune_to_radiation", immune_to_radiation);
  }
};

}  // namespace sim::mover_facts
