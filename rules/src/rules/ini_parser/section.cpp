// The section model: entries, key order, duplicates, the CRC index and the
// physical order.

#include <limits>
#include <set>
#include <tuple>

#include "rules/ini_parser/name_hash.h"
#include "rules/ini_parser/section.h"

namespace rules::ini_parser {

// Keeps one INI section's keys, values and repeated lines in a single growing text arena, with
// small records pointing into it by offset. Lines enter through insert_initial or set; the name
// table maps a key to its slot, and slot order is key order. Repeats carry their line position,
// from which the physical iterator weaves both back into written order. Lookups go by name until
// build_fresh_index creates a CRC index, which then answers get until it is dropped. Removed keys
// leave dead slots until compact renumbers the rest. Returned views borrow the arena, so a change
// that grows it can invalidate them.
IniSection::IniSection(std::string_view name) : name_(name) {}

// The function-local static is built on first use and shared by every caller, hence the const
// reference.
const IniSection& IniSection::empty() {
  static const IniSection kEmpty;
  return kEmpty;
}

// Appends the text and returns where it begins. Offsets survive a reallocation of the arena, where
// pointers would not. Equal texts are not shared: each call adds a new copy.
IniSection::TextRef IniSection::store(std::string_view text) {
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
  // A TextRef holds 32-bit numbers, so the arena must not outgrow what they can address.
  util::check_invariant(arena_.size() <= kLimit - text.size(), "an INI section holds less than 4 GiB of text");
  const bool aliases = !text.empty() && text.data() >= arena_.data() && text.data() < arena_.data() + arena_.size();
  const TextRef ref{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size())};
  // The text may be a view into this same arena, such as a value read from the section and set
  // again. It is turned into an offset before reserve, which may move the buffer and leave the
  // view dangling.
  if (aliases) {
    const std::size_t offset = static_cast<std::size_t>(text.data() - arena_.data());
    arena_.reserve(arena_.size() + text.size());
    arena_.append(arena_, offset, text.size());
  } else {
    arena_.append(text);
  }
  return ref;
}

std::pair<IniSection::TextRef, IniSection::TextRef> IniSection::store_two(std::string_view first,
                                                                          std::string_view second) {
  auto offset_in_arena = [this](std::string_view text) -> std::optional<std::size_t> {
    if (text.empty() || text.data() < arena_.data() || text.data() >= arena_.data() + arena_.size())
      return std::nullopt;
    return static_cast<std::size_t>(text.data() - arena_.data());
  };
  // A key and value of one line outside the arena, a few bytes apart: one
  // copy of the whole run (the arena's layout is its own).
  constexpr std::size_t kMaxGap = 16;
  // For "Speed = 5" the key has 5 characters and the value starts at 8, a gap of 3, so the run is
  // 9 long. Stored at offset 100, it gives the key {100, 5} and the value {108, 1}; the " = "
  // between them stays in the arena unreferenced.
  if (!first.empty() && !second.empty() && second.data() >= first.data() + first.size() &&
      static_cast<std::size_t>(second.data() - (first.data() + first.size())) <= kMaxGap) {
    const std::size_t run = static_cast<std::size_t>(second.data() - first.data()) + second.size();
    const std::string_view whole(first.data(), run);
    const bool whole_outside =
        whole.data() + whole.size() <= arena_.data() || whole.data() >= arena_.data() + arena_.size();
    if (whole_outside) {
      const TextRef all = store(whole);
      return {TextRef{all.offset, static_cast<std::uint32_t>(first.size())},
              TextRef{static_cast<std::uint32_t>(all.offset + run - second.size()),
                      static_cast<std::uint32_t>(second.size())}};
    }
  }
  // Must be worked out before the first store, which may move the arena and leave `second`
  // pointing at freed memory. The view is then rebuilt from this offset.
  const std::optional<std::size_t> second_offset = offset_in_arena(second);
  const TextRef a = store(first);
  if (second_offset) second = std::string_view(arena_.data() + *second_offset, second.size());
  return {a, store(second)};
}

// Matches live keys only, since remove_key takes a key out of the table. The callback gives the
// table the text behind a slot id for its comparison.
std::optional<std::uint32_t> IniSection::find_slot(std::string_view key) const {
  return table_.find(key, detail::seeded_hash_name(key), [this](std::uint32_t id) { return text(slots_[id].key); });
}

// The caller must already know that the key is absent and pass its seeded hash; nothing here
// checks for a repeat. The returned id is the slot's index, valid until compact moves the slots.
std::uint32_t IniSection::append_slot(std::string_view key, std::uint32_t hash, std::string_view value) {
  util::check_invariant(slots_.size() < std::numeric_limits<std::uint32_t>::max() - 1,
                        "an INI section holds fewer than 4 billion keys");
  if (slots_.empty()) {
    // Sections usually hold a few dozen keys; start with room for some.
    slots_.reserve(8);
    arena_.reserve(arena_.size() + 256);
  }
  KeySlot slot;
  std::tie(slot.key, slot.value) = store_two(key, value);
  slot.hash = hash;
  const auto id = static_cast<std::uint32_t>(slots_.size());
  slots_.push_back(slot);
  table_.insert(id, hash);
  return id;
}

// Ordinals count live slots only. With slots A, B (dead), C, ordinal 1 gives id 2. An ordinal past
// the end gives slots_.size(), which physical_entry rejects. The walk is linear once any slot is
// dead.
std::uint32_t IniSection::slot_of_ordinal(std::uint32_t ordinal) const {
  if (dead_ == 0) return ordinal;
  std::uint32_t seen = 0;
  for (std::uint32_t id = 0; id < slots_.size(); ++id) {
    if (!slots_[id].live) continue;
    if (seen == ordinal) return id;
    ++seen;
  }
  return static_cast<std::uint32_t>(slots_.size());
}

std::optional<std::string_view> IniSection::get(std::string_view key) const {
  if (crc_index_) {
    const std::optional<std::size_t> hit =
        find_crc(std::span<const CrcPair<PhysicalEntry>>(*crc_index_), ini_name_crc(key));
    // A miss in the index is final: the name table is not tried, so a key added without renewing
    // the index would stay hidden.
    if (!hit) return std::nullopt;
    // The hit may be a repeated line, so the value can differ from the one entry() gives for the
    // same key.
    return physical_entry((*crc_index_)[*hit].payload).second;
  }
  return entry(key);
}

std::optional<std::string_view> IniSection::entry(std::string_view key) const {
  const auto id = find_slot(key);
  if (!id) return std::nullopt;
  return text(slots_[*id].value);
}

std::optional<std::string_view> IniSection::value(std::string_view key) const {
  auto found = get(key);
  if (found) onyx_switch::note_found(name_, key);
  return found;
}

std::optional<std::string_view> IniSection::raw_value(std::string_view key) const { return value(key); }

bool IniSection::is_present(std::string_view key) const { return value(key).has_value(); }

IniSection::Duplicate IniSection::duplicate(std::size_t index) const {
  // at() throws std::out_of_range for a bad index.
  const StoredDuplicate& d = duplicates_.at(index);
  return Duplicate{d.slot, text(d.key), text(d.value)};
}

std::pair<std::string_view, std::string_view> IniSection::physical_entry(PhysicalEntry entry) const {
  if (entry.kind == PhysicalEntry::Kind::Duplicate) {
    util::check_invariant(entry.index < duplicates_.size(), "a physical entry points inside the duplicates");
    const StoredDuplicate& d = duplicates_[entry.index];
    return {text(d.key), text(d.value)};
  }
  util::check_invariant(entry.index < entry_count(), "a physical entry points inside the key order");
  const std::uint32_t id = slot_of_ordinal(entry.index);
  util::check_invariant(id < slots_.size() && slots_[id].live, "a key of the key order has its entry");
  return {text(slots_[id].key), text(slots_[id].value)};
}

IniSection::PhysicalRange::iterator::iterator(const IniSection* section, bool at_end) : section_(section) {
  if (at_end) return;
  total_ = section->entry_count() + section->duplicates_.size();
  done_ = false;
  // Moves to the first item at once, so begin() of an empty section is already done and equals
  // end().
  advance();
}

void IniSection::PhysicalRange::iterator::advance() {
  const IniSection& s = *section_;
  while (slot_ < total_) {
    const std::size_t slot = slot_++;
    // Relies on duplicates being stored in ascending slot order, as only the next one is compared.
    // For the lines A=1, A=2, B=3 the repeat has slot 1: slot 0 gives key A, slot 1 the repeat,
    // slot 2 key B as ordinal 1.
    if (next_duplicate_ < s.duplicates_.size() && s.duplicates_[next_duplicate_].slot == slot) {
      const StoredDuplicate& d = s.duplicates_[next_duplicate_];
      current_ = PhysicalItem{PhysicalEntry::duplicate(static_cast<std::uint32_t>(next_duplicate_)), s.text(d.key),
                              s.text(d.value)};
      ++next_duplicate_;
      return;
    }
    while (next_raw_ < s.slots_.size() && !s.slots_[next_raw_].live) ++next_raw_;
    if (next_raw_ < s.slots_.size()) {
      const KeySlot& k = s.slots_[next_raw_];
      // The entry carries the ordinal among live keys, not the raw slot id, because physical_entry
      // resolves it through slot_of_ordinal.
      current_ = PhysicalItem{PhysicalEntry::key(next_ordinal_), s.text(k.key), s.text(k.value)};
      ++next_raw_;
      ++next_ordinal_;
      return;
    }
  }
  done_ = true;
}

std::vector<std::string_view> IniSection::physical_keys() const {
  std::vector<std::string_view> out;
  out.reserve(entry_count() + duplicates_.size());
  for (const PhysicalItem& item : physical_slots()) out.push_back(item.key);
  return out;
}

std::vector<std::pair<std::string_view, std::string_view>> IniSection::physical_entries() const {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  out.reserve(entry_count() + duplicates_.size());
  for (const PhysicalItem& item : physical_slots()) out.emplace_back(item.key, item.value);
  return out;
}

IniSection::KeptEntries IniSection::kept_entries(std::span<const std::string_view> skip_keys) const {
  KeptEntries kept;
  for (const PhysicalItem& item : physical_slots()) {
    // Set before the skip test, so a section whose keys are all skipped still differs from one
    // with no lines.
    kept.had_entries = true;
    bool skipped = false;
    for (std::string_view skip : skip_keys) {
      // Exact comparison: a key in another letter case is kept.
      if (skip == item.key) {
        skipped = true;
        break;
      }
    }
    if (!skipped) kept.entries.emplace_back(item.key, item.value);
  }
  return kept;
}

void IniSection::set(std::string_view key, std::string_view value) {
  // The index knows only the entries present when it was built, so it goes before the change; get
  // then works by exact name until the next build.
  crc_index_.reset();
  const auto id = find_slot(key);
  if (!id) {
    append_slot(key, detail::seeded_hash_name(key), value);
    return;
  }
  KeySlot& slot = slots_[*id];
  // The new text is appended and the old one stays unused in the arena. `slot` remains valid
  // because store touches only the arena.
  slot.value = store(value);
  remove_projected(slot);
}

void IniSection::insert_initial(std::string_view key, std::string_view value) {
  const std::uint32_t hash = detail::seeded_hash_name(key);
  const auto id = table_.find(key, hash, [this](std::uint32_t i) { return text(slots_[i].key); });
  if (id) {
    // The count of lines so far is this line's position. It grows with each insert, which gives
    // the ascending order the physical iterator needs. The key's first value stays as it is.
    const std::size_t slot = entry_count() + duplicates_.size();
    const auto [stored_key, stored_value] = store_two(key, value);
    duplicates_.push_back(StoredDuplicate{slot, stored_key, stored_value});
    return;
  }
  append_slot(key, hash, value);
}

void IniSection::reserve_like(const IniSection& model) {
  // Counts the model's dead slots and repeats too, so this is only a capacity estimate; no content
  // is copied.
  const std::size_t lines = model.slots_.size() + model.duplicates_.size();
  slots_.reserve(lines);
  table_.reserve(lines);
  arena_.reserve(model.arena_.size());
}

void IniSection::build_fresh_index() {
  // Without dead slots a slot id equals its ordinal, so the loop below can use ids directly as
  // entry positions.
  if (dead_ != 0) compact();
  KeyIndex index;
  index.reserve(entry_count() + duplicates_.size());
  if (duplicates_.empty()) {
    // The physical order is the key order.
    for (std::uint32_t id = 0; id < slots_.size(); ++id)
      index.push_back({ini_name_crc(text(slots_[id].key)), PhysicalEntry::key(id)});
  } else {
    for (const PhysicalItem& item : physical_slots()) index.push_back({ini_name_crc(item.key), item.entry});
  }
  sort_key_index(index);
  crc_index_ = std::move(index);
}

void IniSection::remove_projected(KeySlot& slot) {
  if (slot.projected == 0) return;
  // `projected` is the list position plus one, so 3 means list 2. The list is emptied but not
  // erased, since erasing would shift the positions held by other slots.
  projected_lists_[slot.projected - 1].clear();
  projected_lists_[slot.projected - 1].shrink_to_fit();
  slot.projected = 0;
  --projected_keys_;
}

void IniSection::append_projected(KeySlot& slot, TextRef value) {
  if (slot.projected == 0) {
    projected_lists_.emplace_back();
    // Taken after the new list is added, so the size is already position plus one and 0 stays free
    // for "no list".
    slot.projected = static_cast<std::uint32_t>(projected_lists_.size());
    ++projected_keys_;
  }
  projected_lists_[slot.projected - 1].push_back(value);
}

void IniSection::remove_key(std::string_view key) {
  const auto id = find_slot(key);
  if (!id) return;
  KeySlot& slot = slots_[*id];
  table_.erase(*id, slot.hash);
  remove_projected(slot);
  // The slot stays in place, so the ids in the table for later keys remain correct.
  slot.live = false;
  // With 16 live keys the 17th dead slot triggers compact. It replaces the slot vector, so `slot`
  // must not be used afterwards.
  ++dead_;
  // Removed slots are reclaimed once they outnumber the live ones.
  if (dead_ > 16 && dead_ > entry_count()) compact();
}

// Closes the gaps while keeping key order: with A, B (dead), C, the id of C drops from 2 to 1.
// That makes every id in the table suspect, so it is refilled from the stored hashes. Arena text
// and projected lists are untouched, and the offsets and list numbers copied with the slots still
// hold.
void IniSection::compact() {
  if (dead_ == 0) return;
  std::vector<KeySlot> live;
  live.reserve(entry_count());
  for (const KeySlot& slot : slots_) {
    if (slot.live) live.push_back(slot);
  }
  slots_ = std::move(live);
  dead_ = 0;
  table_.clear();
  table_.reserve(slots_.size());
  for (std::uint32_t id = 0; id < slots_.size(); ++id) table_.insert(id, slots_[id].hash);
}

// ---------------------------------------------------------------------------
// Saved form

std::map<std::string, std::string> IniSection::saved_entries() const {
  // The map sorts by key, so the written order is lost here and saved_key_order has to carry it.
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : raw_entries()) out.emplace(key, value);
  return out;
}

std::vector<std::string> IniSection::saved_key_order() const {
  std::vector<std::string> out;
  out.reserve(entry_count());
  for (std::string_view key : keys()) out.emplace_back(key);
  return out;
}

std::map<std::string, std::vector<std::string>> IniSection::saved_projected_values() const {
  std::map<std::string, std::vector<std::string>> out;
  for (const KeySlot& slot : slots_) {
    if (!slot.live || slot.projected == 0) continue;
    std::vector<std::string> values;
    for (const TextRef ref : projected_lists_[slot.projected - 1]) values.emplace_back(text(ref));
    out.emplace(std::string(text(slot.key)), std::move(values));
  }
  return out;
}

std::expected<IniSection, IniSection::SavedKeyOrderError> IniSection::from_saved(
    std::string name, const std::map<std::string, std::string>& entries, const std::vector<std::string>& key_order,
    const std::map<std::string, std::vector<std::string>>& projected_values) {
  // Equal sizes, together with the checks below that each key exists and is new, make the order
  // name every entry exactly once. For entries A and B, the order A, A passes here but fails at
  // the second A.
  if (key_order.size() != entries.size()) return std::unexpected(SavedKeyOrderError{});
  IniSection section(name);
  for (const std::string& key : key_order) {
    auto found = entries.find(key);
    if (found == entries.end() || section.find_slot(key)) return std::unexpected(SavedKeyOrderError{});
    section.append_slot(key, detail::seeded_hash_name(key), found->second);
  }
  for (const auto& [key, values] : projected_values) {
    const auto id = section.find_slot(key);
    if (!id) return std::unexpected(SavedKeyOrderError{});
    KeySlot& slot = section.slots_[*id];
    // No slots are added in this loop, so the `slot` reference stays good while the arena grows.
    // An empty list leaves the key without a projection.
    for (const std::string& value : values) section.append_projected(slot, section.store(value));
  }
  return section;
}

}  // namespace rules::ini_parser
