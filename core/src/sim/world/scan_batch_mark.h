#pragma once

// The saved form of a present scan batch: an empty record. The batch's
// answers live in the object pass and are never saved.

#include <string_view>

namespace sim::world {

struct ScanBatchMark {
  static constexpr std::string_view kSavedName = "ScanBatch";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const ScanBatchMark&, const ScanBatchMark&) = default;
};

}  // namespace sim::world
