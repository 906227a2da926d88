// Parses arbitrary bytes as INI in both syntaxes and runs the lookups, the
// readers, the merges, the digests and the directives over the result: no
// crash, no undefined behaviour, and the model's invariants hold.
//
// The first byte chooses the syntax and the forms; the input is then split at
// "\x01" bytes: the first piece is the top file, later pieces are the files
// the loader serves as "1.ini", "2.ini", ...

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_directives.h"
#include "rules/ini_onyx_syntax.h"
#include "rules/ini_parser.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;

// Aborts in every build, where assert would vanish under NDEBUG. The fuzzer sees the abort as a
// crash and keeps the input.
void check(bool holds) {
  if (!holds) std::abort();
}

// Runs on sections from the parsed file, from the rules projection and from the expanded result,
// so the same invariants must hold after merges and directives as after a plain parse.
void exercise(const IniSection& section) {
  const auto keys = section.keys().to_vector();
  check(keys.size() == section.entry_count());
  std::size_t physical = 0;
  for (const auto& item : section.physical_slots()) {
    ++physical;
    check(section.physical_entry(item.entry).first == item.key);
  }
  // Physical slots may repeat a key, while keys() counts it once. With entry_count 2 and
  // duplicate_count 1, at most 3 slots may be seen.
  check(physical <= section.entry_count() + section.duplicate_count());
  for (std::string_view key : keys) {
    check(section.get(key).has_value());
    (void)section.read_int(key, 1);
    (void)section.read_double(key, 1.0);
    (void)section.read_bool(key, true);
    (void)section.read_list(key, 128);
    (void)section.read_color_list(key);
    (void)section.read_rect(key, {1, 2, 3, 4});
    (void)section.read_float_tokens(key, {});
    (void)section.read_onyx_double_bits(key, {});
    (void)section.read_onyx_leptons(key, 0);
    (void)section.read_onyx_nullable_color(key, std::nullopt);
    (void)section.read_helios_double(key, 0.0);
    (void)section.read_helios_color(key, {});
    (void)section.read_campaign_score_time(key, 0);
    (void)section.read_comma_hex_utf16(key, u"", 64);
    (void)section.read_pip_with(key, 0, false);
    (void)section.read_range(key, 0);
  }
  (void)section.read_packed_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> pieces;
  // Each piece is stored before the test for the end, so pieces holds at least one element and
  // pieces[0] exists even for empty input. "a\x01\x01b" gives "a", "" and "b"; without a
  // separator, substr(0, npos) takes the whole text.
  for (;;) {
    const std::size_t cut = input.find('\x01');
    pieces.push_back(input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + 1);
  }

  namespace onyx_switch = rules::onyx_switch;
  // Must be built before the first parse. As a named local it lives until return, so the choice
  // made by bit 0 spans every read and merge below.
  const onyx_switch::OnyxWay way((mode & 1) != 0 ? onyx_switch::kOnyxWay : onyx_switch::kStockWay);
  IniFile file = IniFile::from_bytes(pieces[0]).value();
  for (const IniSection& section : file.sections()) {
    exercise(section);
    check(file.section(section.name()) != nullptr);
  }
  (void)file.native_crc();
  (void)file.content_hash();
  (void)file.verify_digest(true);
  const std::string_view skip[] = {"Picture"};
  (void)file.multiplayer_digest_without(skip);

  IniFile merged = IniFile::load_plain(pieces[0]);
  merged.merge(file);
  merged.merge_source_sections(file, true);
  IniFile projection;
  projection.merge_rules_projection(file);
  projection.merge_rules_projection(merged);
  for (const IniSection& section : projection.sections()) exercise(section);
  (void)IniFile::differing_sections_without(file, merged, skip);
  // A copy, because file itself must stay whole until process_directives takes it by move further
  // down.
  IniFile without_digest = file;
  without_digest.remove_digest_for_checked_load();

  rules::ini_directives::DirectiveOptions options;
  options.hash_includes = (mode & 2) != 0;
  options.dollar_includes = (mode & 4) != 0;
  options.fail_fast = (mode & 8) != 0;
  // The low limit of 3 lets a short chain of pieces reach the depth bound, which 64 would seldom
  // allow.
  options.max_depth = (mode & 16) != 0 ? 3 : 64;
  // Starts at 1 because piece 0 is the top file. With three pieces, "1.ini" and "2.ini" are served
  // and "3.ini" is missing; "fail.ini" gives the failed outcome instead. Pieces may name each
  // other, so include cycles can occur.
  auto loader = [&pieces](std::string_view name) {
    const std::string identity = rules::ini_directives::include_identity(name);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (identity == std::to_string(i) + ".ini") {
        return rules::ini_directives::IncludeOutcome::bytes(
            assets::shared_bytes::SharedBytes::from_vector({pieces[i].begin(), pieces[i].end()}));
      }
    }
    return identity == "fail.ini" ? rules::ini_directives::IncludeOutcome::failed("no")
                                  : rules::ini_directives::IncludeOutcome::missing();
  };
  auto expanded = rules::ini_directives::process_directives(std::move(file), "top.ini", loader, options);
  // A refused expansion is a valid outcome, so only a successful one is examined. file has been
  // moved from and is not read again.
  if (expanded) {
    for (const IniSection& section : expanded->ini.sections()) exercise(section);
  }
  return 0;
}
