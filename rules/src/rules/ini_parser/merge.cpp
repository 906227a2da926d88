// Whole-file edits: merging, projecting rules passes, replacing sections and
// comparing files section by section.

#include <algorithm>
#include <map>

#include "rules/ini_parser/file.h"

namespace rules::ini_parser {

void IniFile::merge(const IniFile& other) {
  if (&other == this) {
    // Merge from a copy, so that the sections being read are not the ones being changed.
    const IniFile copy = other;
    merge(copy);
    return;
  }
  // The index is dropped before the empty check, so merging an empty file also removes it.
  section_index_.reset();
  if (other.sections_.empty() || other.section_positions_.size() == 0) return;
  for (std::uint32_t position = 0; position < other.sections_.size(); ++position) {
    const IniSection& source = other.sections_[position];
    // Of several sections with one name, only the one find_position returns is merged; if that is
    // position 0, a namesake at position 3 is skipped.
    if (other.find_position(source.name()) != position) continue;
    if (const auto target = find_position(source.name())) {
      sections_[*target].overlay(source);
    } else {
      IniSection copy = source;
      // A section added here starts without a CRC index, unlike one added by
      // merge_source_sections, which keeps its copy's index.
      copy.drop_crc_index();
      sections_.push_back(std::move(copy));
      // The position is that of the last element, so this must follow the push_back.
      add_position(static_cast<std::uint32_t>(sections_.size() - 1));
    }
  }
}

// Unlike merge, this keeps the section and key indexes of the target and reads and writes through
// them where they exist. An index hit is by CRC alone, so it can reach an entry whose name differs
// from the key.
void IniFile::merge_source_sections(const IniFile& source_file, bool add_missing) {
  if (&source_file == this) {
    const IniFile copy = source_file;
    merge_source_sections(copy, add_missing);
    return;
  }
  for (std::uint32_t position = 0; position < source_file.sections_.size(); ++position) {
    const std::string_view name = source_file.sections_[position].name();
    if (source_file.find_position(name) != position) continue;
    const auto source_position = source_file.section_position(name);
    util::check_invariant(source_position.has_value(), "the name is one of patch's own sections");
    // The data comes from the section that section_position returns, not directly from `position`.
    const IniSection& source = source_file.sections_[*source_position];
    const auto target_position = section_position(name);
    if (!target_position) {
      if (!add_missing) continue;
      sections_.push_back(source);
      const auto added = static_cast<std::uint32_t>(sections_.size() - 1);
      add_position(added);
      // An existing section index must learn of the new section, or lookups through it would miss
      // the name.
      if (section_index_) insert_source_index(*section_index_, ini_name_crc(name), added);
      continue;
    }
    IniSection& target = sections_[*target_position];
    for (std::string_view key : source.keys()) {
      std::optional<std::string_view> value;
      if (source.crc_index_) {
        const auto hit = find_crc(std::span<const CrcPair<PhysicalEntry>>(*source.crc_index_), ini_name_crc(key));
        // With an index the value is the one its hit points to; a key the index does not find is
        // skipped, even though keys() lists it.
        if (!hit) continue;
        const PhysicalEntry entry = (*source.crc_index_)[*hit].payload;
        if (entry.kind == PhysicalEntry::Kind::Key) {
          util::check_invariant(entry.index < source.entry_count(), "no entry found for key");
        }
        value = source.physical_entry(entry).second;
      } else {
        value = source.entry(key);
        if (!value) continue;
      }
      if (!target.crc_index_) {
        target.set(key, *value);
        continue;
      }
      const std::int32_t crc = ini_name_crc(key);
      const auto hit = find_crc(std::span<const CrcPair<PhysicalEntry>>(*target.crc_index_), crc);
      // A hit changes only the value of the entry it points to. The stored key and all positions
      // stay, so the index needs no update.
      if (hit) {
        const PhysicalEntry entry = (*target.crc_index_)[*hit].payload;
        if (entry.kind == PhysicalEntry::Kind::Duplicate) {
          util::check_invariant(entry.index < target.duplicates_.size(),
                                "a physical entry points inside the duplicates");
          target.duplicates_[entry.index].value = target.store(*value);
        } else {
          util::check_invariant(entry.index < target.entry_count(), "every key_order key has its entry");
          // The index counts entries by ordinal, while slots_ is addressed by slot id, so the
          // ordinal is translated first.
          const std::uint32_t id = target.slot_of_ordinal(entry.index);
          target.slots_[id].value = target.store(*value);
        }
        continue;
      }
      // The index pair is made before the entry exists: with 5 entries the new one gets ordinal 5.
      // After insert_initial, entry_count() would no longer give that number.
      insert_source_index(*target.crc_index_, crc,
                          PhysicalEntry::key(static_cast<std::uint32_t>(target.entry_count())));
      target.insert_initial(key, *value);
    }
  }
}

void IniFile::merge_rules_projection(const IniFile& pass_file) {
  if (&pass_file == this) {
    const IniFile copy = pass_file;
    merge_rules_projection(copy);
    return;
  }
  section_index_.reset();
  if (pass_file.sections_.empty() || pass_file.section_positions_.size() == 0) return;
  for (std::uint32_t position = 0; position < pass_file.sections_.size(); ++position) {
    const std::string_view name = pass_file.sections_[position].name();
    if (pass_file.find_position(name) != position) continue;
    const auto pass_position = pass_file.section_position(name);
    util::check_invariant(pass_position.has_value(), "the name is one of patch's own sections");
    const IniSection& pass = pass_file.sections_[*pass_position];
    if (const auto target = find_position(name)) {
      sections_[*target].overlay_rules_pass(pass);
    } else {
      // A missing section starts empty and takes the same overlay as an existing one, so the pass
      // is projected, not copied whole.
      IniSection fresh(name);
      fresh.overlay_rules_pass(pass);
      sections_.push_back(std::move(fresh));
      add_position(static_cast<std::uint32_t>(sections_.size() - 1));
    }
  }
}

void IniFile::replace_first_section(IniSection section) {
  section_index_.reset();
  if (const auto position = find_position(section.name())) {
    // The new section has the same name and place, so the position table stays valid.
    sections_[*position] = std::move(section);
    return;
  }
  sections_.push_back(std::move(section));
  add_position(static_cast<std::uint32_t>(sections_.size() - 1));
}

// For sections that share a name, the last content wins at the first one's place: A1, B, A2
// becomes A2, B.
IniFile IniFile::from_sections(std::vector<IniSection> sections) {
  IniFile file;
  for (IniSection& section : sections) file.replace_first_section(std::move(section));
  return file;
}

// Both files become maps from name to lines, walked side by side in name order, so each differing
// name appears once and sorted. The maps hold views into `a` and `b`; the result owns its strings.
std::vector<std::string> IniFile::differing_sections_without(const IniFile& a, const IniFile& b,
                                                             std::span<const std::string_view> skip_keys) {
  using Lines = std::vector<std::pair<std::string_view, std::string_view>>;
  auto lines_of = [skip_keys](const IniFile& file) {
    std::map<std::string_view, Lines> lines;
    for (const IniSection& section : file.sections_) {
      IniSection::KeptEntries kept = section.kept_entries(skip_keys);
      // A section whose entries are all skipped counts as absent, but one that had none from the
      // start stays, so its presence in just one file is a difference.
      if (kept.had_entries && kept.entries.empty()) continue;
      Lines& list = lines[section.name()];
      // Sections of the same name are joined in file order, and the order of the lines matters in
      // the comparison.
      list.insert(list.end(), kept.entries.begin(), kept.entries.end());
    }
    return lines;
  };
  const std::map<std::string_view, Lines> left = lines_of(a);
  const std::map<std::string_view, Lines> right = lines_of(b);
  std::vector<std::string> differing;
  auto l = left.begin();
  auto r = right.begin();
  while (l != left.end() || r != right.end()) {
    // The smaller name is missing on the other side: for A, C against B, C this reports A, then B,
    // and compares the lines of C.
    if (r == right.end() || (l != left.end() && l->first < r->first)) {
      differing.emplace_back(l->first);
      ++l;
    } else if (l == left.end() || r->first < l->first) {
      differing.emplace_back(r->first);
      ++r;
    } else {
      if (l->second != r->second) differing.emplace_back(l->first);
      ++l;
      ++r;
    }
  }
  return differing;
}

}  // namespace rules::ini_parser
