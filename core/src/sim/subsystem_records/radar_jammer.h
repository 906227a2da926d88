#pragma once

// Radar jamming of an object.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim::radar_jammer {

// An object's own jammer.
struct RadarJammer {
  std::int32_t last_scan = 0;
  bool registered = false;
  friend bool operator==(const RadarJammer&, const RadarJammer&) = default;

  static constexpr std::string_view kSavedName = "RadarJammer";
  template <class V>
  void fields(V& v) {
    v.field("last_scan", last_scan);
    v.field("registered", registered);
  }
};

struct RadarJamState {
  // The object's jammer, when it jams.
  std::optional<RadarJammer> jammer;
  // The jammers registered on the object.
  std::vector<std::uint64_t> registered_jammers;
  friend bool operator==(const RadarJamState&, const RadarJamState&) = default;

  static constexpr std::string_view kSavedName = "RadarJamState";
  template <class V>
  void fields(V& v) {
    v.field("jammer", jammer);
    v.field("registered_jammers", registered_jammers);
  }
};

}  // namespace sim::radar_jammer
