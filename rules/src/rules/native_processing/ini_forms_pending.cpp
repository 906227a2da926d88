/*
 * Turns INI sections and files into plain saved records and back. Saving copies a section's four
 * parts out; rebuilding consumes the record and goes through from_saved, which can refuse parts
 * that do not fit together.
 */
#include "rules/native_processing/ini_forms_pending.h"

namespace rules::native_processing::ini_forms_pending {

SavedSection SavedSection::of(const ini_parser::IniSection& section) {
  return SavedSection{section.name(), section.saved_entries(), section.saved_key_order(),
                      section.saved_projected_values()};
}

ini_parser::IniSection SavedSection::rebuild() && {
  // Nothing is moved out here, as the second try needs the same fields.
  if (auto section = ini_parser::IniSection::from_saved(name, entries, key_order, projected_values)) {
    return std::move(*section);
  }
  // The map is sorted, so this order is by key.
  std::vector<std::string> by_entry;
  by_entry.reserve(entries.size());
  for (const auto& entry : entries)
    by_entry.push_back(entry.first);
  if (auto section = ini_parser::IniSection::from_saved(name, entries, by_entry, projected_values)) {
    return std::move(*section);
  }
  // Two refusals leave a section with its name and no entries, so a file keeps its count and order
  // of sections.
  return ini_parser::IniSection(name);
}

SavedIni SavedIni::of(const ini_parser::IniFile& file) {
  SavedIni saved;
  saved.sections.reserve(file.section_count());
  for (const ini_parser::IniSection& section : file.sections())
    saved.sections.push_back(SavedSection::of(section));
  return saved;
}

ini_parser::IniFile SavedIni::rebuild() && {
  std::vector<ini_parser::IniSection> rebuilt;
  rebuilt.reserve(sections.size());
  for (SavedSection& section : sections)
    rebuilt.push_back(std::move(section).rebuild());
  return ini_parser::IniFile::from_sections(std::move(rebuilt));
}

}  // namespace rules::native_processing::ini_forms_pending
