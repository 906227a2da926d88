// The file model: loading, section lookups and the saved form.

#include <algorithm>

#include "rules/ini_onyx_syntax.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_parser/name_hash.h"
#include "util/native_string.h"

namespace rules::ini_parser {
namespace {

// The text up to and including its last line feed; nothing without one.
std::string_view through_last_line_feed(std::string_view bytes) {
  // An unterminated last line is dropped: "a=1\nb=2" keeps only "a=1\n".
  const std::size_t last = bytes.rfind('\n');
  return last == std::string_view::npos ? std::string_view{} : bytes.substr(0, last + 1);
}

}  // namespace

// The table holds positions and hashes, not names; the callback reads each candidate's name back
// from sections_. It is therefore only right while the sections keep their places.
std::optional<std::uint32_t> IniFile::find_position(std::string_view name) const {
  return section_positions_.find(name, detail::seeded_hash_name(name),
                                 [this](std::uint32_t id) -> std::string_view { return sections_[id].name(); });
}

// A name already in the table is left alone, so adding positions in rising order makes the first
// section of a name win.
void IniFile::add_position(std::uint32_t position) {
  const std::string_view name = sections_[position].name();
  const std::uint32_t hash = detail::seeded_hash_name(name);
  const auto found = section_positions_.find(
      name, hash, [this](std::uint32_t id) -> std::string_view { return sections_[id].name(); });
  if (!found) section_positions_.insert(position, hash);
}

// Has to run after sections are removed or change places, since the stored positions would then
// point at the wrong names.
void IniFile::rebuild_first_sections() {
  section_positions_.clear();
  section_positions_.reserve(sections_.size());
  for (std::uint32_t position = 0; position < sections_.size(); ++position) add_position(position);
}

// The sections of the retail loader, before empty sections are dropped.
template <class ForEachLine>
std::vector<IniSection> plain_sections(ForEachLine&& for_each_line) {
  std::vector<IniSection> sections;
  // Entries before the first section header have no section to go to and are dropped.
  bool open = false;
  for_each_line([&](std::string_view line) {
    const LexedLine lexed = lex_line(line);
    switch (lexed.kind) {
      case LexedLine::Kind::Section:
        // A repeated header opens a new section of the same name; its lines are not joined to the
        // earlier one.
        sections.emplace_back(lexed.name());
        if (sections.size() > 1) sections.back().reserve_like(sections[sections.size() - 2]);
        open = true;
        break;
      case LexedLine::Kind::Entry:
        if (open) sections.back().insert_initial(lexed.key(), lexed.value());
        break;
      case LexedLine::Kind::Ignored:
        break;
    }
  });
  return sections;
}

// Empty sections go first, so that the positions put into the index are final: if the first of two
// sections is empty, the second is indexed at 0.
IniFile IniFile::finish_plain(std::vector<IniSection> sections) {
  std::erase_if(sections, [](const IniSection& section) { return !section.has_entries(); });
  for (IniSection& section : sections) section.build_fresh_index();
  SectionIndex index;
  index.reserve(sections.size());
  for (std::uint32_t position = 0; position < sections.size(); ++position) {
    index.push_back({ini_name_crc(sections[position].name()), position});
  }
  sort_section_index(index);
  // from_saved builds the name table but leaves the CRC index unset, so the index is attached
  // afterwards. It holds positions rather than pointers, so moving the sections does not disturb
  // it.
  IniFile file = from_saved(std::move(sections));
  file.section_index_ = std::move(index);
  return file;
}

// Text is read to its end, including an unterminated last line, which load_plain_bytes cuts off.
IniFile IniFile::load_plain(std::string_view text) {
  return finish_plain(plain_sections([text](auto&& on_line) { read_lines(text, on_line); }));
}

IniFile IniFile::load_plain_bytes(std::string_view bytes) {
  const std::string_view kept = through_last_line_feed(bytes);
  return finish_plain(plain_sections([kept](auto&& on_line) { read_byte_lines(kept, on_line); }));
}

std::expected<IniFile, RulesError> IniFile::from_str(std::string_view text) {
  if (onyx_switch::onyx_way()) return ini_onyx_syntax::load_fresh(text);
  return load_plain(text);
}

std::expected<IniFile, RulesError> IniFile::from_bytes(std::string_view bytes) {
  if (onyx_switch::onyx_way()) {
    const std::string_view kept = through_last_line_feed(bytes);
    // ASCII bytes are already valid text, so they are parsed in place without a widened copy.
    if (util::native_string::is_ascii(kept)) return ini_onyx_syntax::load_fresh(kept);
    const std::string text =
        util::native_string::widen_bytes(std::span(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()));
    return ini_onyx_syntax::load_fresh(text);
  }
  return load_plain_bytes(bytes);
}

std::expected<IniFile, RulesError> IniFile::from_bytes(std::span<const std::uint8_t> bytes) {
  return from_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// With a section index the CRC alone decides: the name is not compared, and a miss is not retried
// in the name table. Without one the exact name is looked up, and the first section of that name
// is found.
std::optional<std::size_t> IniFile::section_position(std::string_view name) const {
  if (section_index_) {
    const auto hit = find_crc(std::span<const CrcPair<std::uint32_t>>(*section_index_), ini_name_crc(name));
    if (!hit) return std::nullopt;
    return (*section_index_)[*hit].payload;
  }
  const auto found = find_position(name);
  if (!found) return std::nullopt;
  return *found;
}

const IniSection* IniFile::section(std::string_view name) const {
  const auto position = section_position(name);
  // A position past the end of sections_ is answered as no section.
  if (!position || *position >= sections_.size()) return nullptr;
  return &sections_[*position];
}

IniSection* IniFile::section_mut(std::string_view name) {
  // Dropping const is allowed because this method is only callable on a file that is itself not
  // const.
  return const_cast<IniSection*>(static_cast<const IniFile*>(this)->section(name));
}

const IniSection& IniFile::section_or_empty(std::string_view name) const {
  const IniSection* found = section(name);
  return found != nullptr ? *found : IniSection::empty();
}

// The views point into the sections' own names, so they must not be kept across an edit of the
// file.
std::vector<std::string_view> IniFile::section_names() const {
  std::vector<std::string_view> names;
  names.reserve(sections_.size());
  for (const IniSection& section : sections_) names.push_back(section.name());
  return names;
}

// Sections are taken as given, empty ones included. Until a section index is set, lookups on the
// result go by exact name.
IniFile IniFile::from_saved(std::vector<IniSection> sections) {
  IniFile file;
  file.sections_ = std::move(sections);
  file.rebuild_first_sections();
  return file;
}

}  // namespace rules::ini_parser
