#pragma once

// The saved forms of INI sections and files. Neither type saves its
// in-memory form: a section writes five of its members under the record
// name "IniSection" and is read back through the record "SavedSection",
// whose key order is checked before the section is rebuilt (by exact name,
// without CRC index); a file writes its sections under
// "IniFile" and is read back through "SavedIni". Readers and the layout
// describer see the "Saved..." records.

#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser/file.h"
#include "rules/ini_parser/section.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser::saved {

// The five saved fields of a section, under either record name; the last,
// the repeated lines, keeps both values of a key written twice.
template <const char* Name>
struct SectionFields {
  std::string name;
  std::map<std::string, std::string> entries;
  std::vector<std::string> key_order;
  std::map<std::string, std::vector<std::string>> projected_values;
  std::vector<IniSection::SavedDuplicate> duplicates;

  static constexpr std::string_view kSavedName = Name;
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("entries", entries);
    v.field("key_order", key_order);
    v.field("projected_values", projected_values);
    v.field("duplicates", duplicates);
  }
};

inline constexpr char kWrittenSection[] = "IniSection";
inline constexpr char kReadSection[] = "SavedSection";
using WrittenSection = SectionFields<kWrittenSection>;
using SavedSection = SectionFields<kReadSection>;

// A file as written: its sections, borrowed.
struct WrittenIni {
  std::span<const IniSection> sections;

  static constexpr std::string_view kSavedName = "IniFile";
  template <class V>
  void fields(V& v) {
    v.field("sections", sections);
  }
};

struct SavedIni {
  std::vector<IniSection> sections;

  static constexpr std::string_view kSavedName = "SavedIni";
  template <class V>
  void fields(V& v) {
    v.field("sections", sections);
  }
};

}  // namespace rules::ini_parser::saved

template <>
struct util::save_codec::ProxyForm<rules::ini_parser::IniSection> {
  using Proxy = rules::ini_parser::saved::SavedSection;

  static rules::ini_parser::saved::WrittenSection to_proxy(const rules::ini_parser::IniSection& section) {
    return {section.name(), section.saved_entries(), section.saved_key_order(), section.saved_projected_values(),
            section.saved_duplicates()};
  }
  // Refuses a key order that does not agree with the entries.
  static std::expected<void, rules::ini_parser::IniSection::SavedKeyOrderError> from_proxy(
      rules::ini_parser::IniSection& section, Proxy&& saved) {
    auto rebuilt = rules::ini_parser::IniSection::from_saved(std::move(saved.name), saved.entries, saved.key_order,
                                                             saved.projected_values, saved.duplicates);
    if (!rebuilt) return std::unexpected(rebuilt.error());
    section = std::move(*rebuilt);
    return {};
  }
};

template <>
struct util::save_codec::ProxyForm<rules::ini_parser::IniFile> {
  using Proxy = rules::ini_parser::saved::SavedIni;

  static rules::ini_parser::saved::WrittenIni to_proxy(const rules::ini_parser::IniFile& file) {
    return {file.sections()};
  }
  static void from_proxy(rules::ini_parser::IniFile& file, Proxy&& saved) {
    file = rules::ini_parser::IniFile::from_saved(std::move(saved.sections));
  }
};
