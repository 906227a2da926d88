#pragma once

// Small string tables and language files for the catalog tests.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/csf_file.h"
#include "assets/tests/csf_test_writer.h"
#include "i18n/language.h"

namespace catalog_test {

// A string table of one label per (label, text), as the retail format
// stores it: UTF-16 code units with every bit inverted.
inline assets::csf_file::CsfFile string_table(const std::vector<std::pair<std::string, std::u16string>>& labels) {
  const auto count = static_cast<std::uint32_t>(labels.size());
  csf_test::Bytes bytes = csf_test::header(3, 0, count, count);
  for (const auto& [name, text] : labels) csf_test::add_label(bytes, {name, {text}});
  auto table = assets::csf_file::CsfFile::from_bytes(bytes);
  if (!table) ADD_FAILURE() << table.error().message();
  return std::move(*table);
}

inline std::shared_ptr<const i18n::Language> language(std::string_view tag, std::string_view text) {
  return std::make_shared<const i18n::Language>(i18n::Language::from_file(tag, text));
}

}  // namespace catalog_test
