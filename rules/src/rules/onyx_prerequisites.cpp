/*
 * Keeps the catalog of named prerequisite groups, fills it from INI passes and feeds it to a state
 * hash. The built-in groups come first in a fixed order; apply_pass appends newly declared ones,
 * then reads members and alternates for the whole catalog. A group's position is its identity in
 * stored prerequisites, so groups are appended and not moved. `index_` speeds up lookups by name
 * and is used only while its size equals that of `groups`.
 */
#include "rules/onyx_prerequisites.h"

#include <span>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::onyx_prerequisites {

namespace {

constexpr std::size_t kValueBuffer = 2048;
constexpr std::size_t kNameLength = 31;

// The pieces are views, so the characters behind `text` must outlive the returned vector.
std::vector<std::string_view> comma_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  auto split = ini_value::strtok(text, ",");
  while (auto piece = split.next()) pieces.push_back(*piece);
  return pieces;
}

// "POWER" gives "Power", "myGroup" gives "Mygroup".
std::string display_word(std::string_view name) {
  std::string word = util::ascii::lowercase(name);
  if (!word.empty()) word.front() = util::ascii::to_upper(word.front());
  return word;
}

void write_text(util::state_hasher::StateHasher& hasher, std::string_view text) {
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // The end mark keeps neighbouring texts apart: without it "ab" then "c" would hash like "a" then
  // "bc". The byte 0xFF does not occur in UTF-8 text.
  hasher.write_u8(0xFF);
}

}  // namespace

// Counts go in ahead of each list so that members and alternates cannot run into each other. Order
// and integer widths are part of the result; changing either changes the hash of an unchanged
// catalog.
void hash_groups(util::state_hasher::StateHasher& hasher, const std::vector<GenericPrerequisite>& groups) {
  for (const GenericPrerequisite& group : groups) {
    write_text(hasher, group.name);
    hasher.write_u64(group.members.size());
    for (const prerequisite::Prerequisite& member : group.members) {
      // The variant's index goes first, so a type and a generic group with the same number hash
      // differently.
      hasher.write_i64(static_cast<std::int64_t>(member.index()));
      switch (member.index()) {
        case prerequisite::kGroupPrerequisite:
          hasher.write_i64(static_cast<std::int64_t>(std::get<prerequisite::kGroupPrerequisite>(member)));
          break;
        case prerequisite::kTypePrerequisite:
          hasher.write_i32(std::get<prerequisite::kTypePrerequisite>(member));
          break;
        default:
          hasher.write_u32(std::get<prerequisite::kGenericPrerequisite>(member));
          break;
      }
    }
    hasher.write_u64(group.alternates.size());
    for (const PrerequisiteAlternate& alternate : group.alternates) {
      hasher.write_i64(static_cast<std::int64_t>(alternate.category));
      write_text(hasher, alternate.id);
    }
  }
}

// Position i must be the group with enum value i, because group_entry casts one to the other. The
// lookup index is left empty until refresh_index runs; position_of scans until then.
GenericPrerequisites builtin_generic_prerequisites() {
  GenericPrerequisites catalog;
  catalog.groups.reserve(prerequisite::kGroupNames.size());
  for (std::string_view name : prerequisite::kGroupNames)
    catalog.groups.push_back(GenericPrerequisite{std::string(name), {}, {}});
  return catalog;
}

void GenericPrerequisites::refresh_index() {
  // Size is the only sign of staleness: added groups are noticed, but a group renamed in place is
  // not.
  if (index_.size() == groups.size()) return;
  index_.clear();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    index_.emplace(util::ascii::uppercase(groups[i].name), static_cast<std::uint32_t>(i));
  }
}

std::optional<std::uint32_t> GenericPrerequisites::position_of(std::string_view name) const {
  if (index_.size() == groups.size()) {
    const auto found = index_.find(util::ascii::uppercase(name));
    if (found == index_.end()) return std::nullopt;
    return found->second;
  }
  // A const method cannot rebuild the index, so it scans when the sizes differ. Both ways give the
  // first group of that name.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (util::ascii::equals_ignore_case(groups[i].name, name)) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

std::optional<prerequisite::Prerequisite> GenericPrerequisites::group_entry(std::string_view name) const {
  const auto position = position_of(name);
  if (!position) return std::nullopt;
  // Positions below the number of built-in names become enum values; the first declared group sits
  // exactly at that number and is stored by position.
  if (*position < prerequisite::kGroupNames.size()) {
    return prerequisite::Prerequisite(static_cast<prerequisite::PrerequisiteGroup>(*position));
  }
  return prerequisite::Prerequisite(std::in_place_index<prerequisite::kGenericPrerequisite>, *position);
}

void GenericPrerequisites::apply_pass(const ini_parser::IniFile& pass, const PrerequisiteListParser& parse_list,
                                      const AlternateResolver& alternate) {
  onyx_switch::OnyxReads onyx;
  const ini_parser::IniSection& declared = pass.section_or_empty("GenericPrerequisites");
  const ini_parser::IniSection& general = pass.section_or_empty("General");
  refresh_index();
  // The first key of this pass that named each group: keys are looked up
  // by their exact text, group names ignoring case.
  std::vector<std::optional<std::string_view>> naming_key(groups.size());
  for (std::string_view key : declared.keys()) {
    if (const auto position = position_of(key)) {
      if (!naming_key[*position]) naming_key[*position] = key;
      continue;
    }
    // The lookup above used the whole key, while the stored name is cut to 31 bytes.
    const std::string name(ini_value::truncate_native_bytes(key, kNameLength));
    // A cut name may equal an earlier group; the first keeps its position.
    index_.emplace(util::ascii::uppercase(name), static_cast<std::uint32_t>(groups.size()));
    groups.push_back(GenericPrerequisite{name, {}, {}});
    // Grows in step with `groups`, since the loop below indexes both with the same i.
    naming_key.emplace_back(key);
  }
  refresh_index();
  // Starts only after all keys are declared, so parse_list is called with the pass's groups
  // already in the catalog.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string member_key = "Prerequisite" + display_word(groups[i].name);
    auto members = declared.read_name(groups[i].name, kValueBuffer);
    // Covers a key spelled unlike the stored name, by case or because the name was cut. [General]
    // is asked only when both reads of the declaring section give nothing, with a key such as
    // "PrerequisitePower".
    if (!members && naming_key[i]) members = declared.read_name(*naming_key[i], kValueBuffer);
    if (!members) members = general.read_name(member_key, kValueBuffer);
    if (members) {
      std::vector<prerequisite::Prerequisite> parsed = parse_list(comma_pieces(*members));
      // Replaces the earlier members instead of adding to them; with no value found in any of the
      // three places they stay.
      groups[i].members = std::move(parsed);
    }
    if (const auto alternates = general.read_name(member_key + "Alternate", kValueBuffer)) {
      std::vector<PrerequisiteAlternate> resolved;
      for (std::string_view piece : comma_pieces(*alternates)) {
        // Pieces that do not resolve are dropped. If none resolve, the empty list still replaces
        // the earlier alternates.
        if (auto found = alternate(piece)) resolved.push_back(std::move(*found));
      }
      groups[i].alternates = std::move(resolved);
    }
  }
}

}  // namespace rules::onyx_prerequisites
