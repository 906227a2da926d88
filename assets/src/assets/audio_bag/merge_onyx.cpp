// The Onyx merge of several sound indexes, built on the index's parts so the
// index itself stays immutable.

#include <algorithm>

#include "assets/audio_bag.h"

namespace assets::audio_bag {

AudioIndex AudioIndex::merge_onyx(std::vector<AudioIndex> indexes) {
  struct Placed {
    AudioBagEntry entry;
    std::size_t bag = 0;
  };
  std::size_t total = 0;
  for (const AudioIndex& index : indexes) total += index.entries().size();

  AudioIndexParts merged;
  merged.exact_only = true;
  std::vector<Placed> placed;
  placed.reserve(total);
  for (AudioIndex& index : indexes) {
    AudioIndexParts parts = std::move(index).into_parts();
    const std::size_t earlier_bags = merged.bags.size();
    for (std::size_t i = 0; i < parts.entries.size(); ++i) {
      placed.push_back({std::move(parts.entries[i]), parts.entry_bags[i] + earlier_bags});
    }
    for (shared_bytes::SharedBytes& bag : parts.bags) merged.bags.push_back(std::move(bag));
  }

  // A stable sort keeps equal names in input order, so the last of each run
  // is the one a later index (or a later record of one file) gives.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.entry.name < b.entry.name; });
  merged.entries.reserve(placed.size());
  merged.entry_bags.reserve(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (i + 1 < placed.size() && placed[i + 1].entry.name == placed[i].entry.name) continue;
    merged.entries.push_back(std::move(placed[i].entry));
    merged.entry_bags.push_back(placed[i].bag);
  }
  return from_parts(std::move(merged));
}

}  // namespace assets::audio_bag
