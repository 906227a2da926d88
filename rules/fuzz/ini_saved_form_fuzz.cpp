// Reads fuzzer input as the saved and JSON forms of INI sections and files:
// each read fails cleanly or gives a model that holds its invariants, answers
// its lookups and writes back to what was read.
//
// The first byte chooses the type (bit 0: section or file) and the form
// (bit 1: binary or JSON).

#include <cstddef>
#include <cstdint>
#include <span>

#include "rules/ini_parser.h"
#include "saved_round_trip.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules_fuzz::require;

void exercise(const IniSection& section) {
  std::size_t keys = 0;
  for (std::string_view key : section.keys()) {
    ++keys;
    require(section.entry(key).has_value());
    (void)section.get(key);
    (void)section.projected_values(key);
    (void)section.read_int(key, 0);
    (void)section.read_list(key, 128);
  }
  require(keys == section.entry_count());
  (void)section.read_packed_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const bool json = (data[0] & 2) != 0;
  if ((data[0] & 1) == 0) {
    rules_fuzz::read_as<IniSection>(input, json, exercise);
  } else {
    rules_fuzz::read_as<IniFile>(input, json, [](const IniFile& file) {
      for (const IniSection& section : file.sections()) {
        exercise(section);
        require(file.section(section.name()) != nullptr);
      }
      (void)file.native_crc();
      (void)file.content_hash();
    });
  }
  return 0;
}
