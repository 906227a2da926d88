#pragma once

// The label order of ordered string tables: keys compared byte by byte as
// unsigned values. The sort follows the standard sort of the retail engine's
// toolchain step by step (median-of-three partitions into a run of equal
// keys, heap sort when the depth budget runs out, insertion sort for 32
// elements or fewer), so that duplicate keys land where the retail engine
// puts them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace assets::onyx_labels {

using Label = std::pair<std::string, std::optional<std::string>>;

// Sorts with the given depth budget.
void sort(std::span<Label> labels, std::size_t budget);

// Sorts with the budget equal to the element count.
inline void sort_labels(std::vector<Label>& labels) { sort(labels, labels.size()); }

}  // namespace assets::onyx_labels
