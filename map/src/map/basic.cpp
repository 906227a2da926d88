/*
 * Reads a map's [Basic] and [SpecialFlags] sections into records of optional fields and produces
 * the briefing text. The two section parsers work on a parsed IniFile and leave a field unset when
 * its key is missing, so that the resolve methods can later tell "not given" from a given value
 * and fill only the gaps. The briefing takes a separate path over the raw bytes: scan for the
 * value, decode it, swap a string-table label for its table text, then lay out, cut and trim.
 */
#include "map/basic.h"

#include <bit>
#include <vector>

#include "assets/csf_file.h"
#include "util/ascii.h"
#include "util/native_string.h"
#include "util/utf8.h"

namespace map::basic {

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;

// The bit pattern of the double 1.0, which carry_over_money stores for that value and anything
// above it.
constexpr std::uint64_t kOneBits = 0x3FF0'0000'0000'0000;

std::optional<std::string> decoded_name(const IniSection& section, std::string_view key, std::size_t buffer) {
  const auto name = section.read_name(key, buffer);
  if (!name) return std::nullopt;
  return util::native_string::decode_widened_utf8(*name).take();
}

// The presence test comes first because read_string alone would give the empty fallback for a
// missing key, and the field could not then be told from one that was given.
std::optional<std::string> present_string(const IniSection& section, std::string_view key, std::size_t buffer) {
  if (!section.is_present(key)) return std::nullopt;
  return section.read_string(key, "", buffer);
}

// The fallback never stands in for a missing key: without HomeCell the field is unset, not 699.
std::optional<std::int32_t> present_int(const IniSection& section, std::string_view key, std::int32_t fallback) {
  if (!section.is_present(key)) return std::nullopt;
  return section.read_int(key, fallback);
}

// Caps the value from above only: 2.5 is stored as exactly 1.0, while 0.25 or a negative number
// keeps its own bits.
std::optional<NativeF64Bits> carry_over_money(const IniSection& section) {
  if (!section.is_present("CarryOverMoney")) return std::nullopt;
  const double value = section.read_double("CarryOverMoney", 0.0);
  if (value >= 1.0) return NativeF64Bits::from_bits(kOneBits);
  return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value));
}

// The blanks of the briefing scan: space, tab, line feed, form feed and
// carriage return (not vertical tab).
constexpr bool is_scan_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trim_scan(std::string_view text) { return util::ascii::trim_if(text, is_scan_blank); }

constexpr bool is_label_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// An empty part fails, so a label needs text on both sides of its colon.
bool is_label_part(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    if (!is_label_char(c)) return false;
  }
  return true;
}

// The whole text must be one label, split at its first colon. "Brief:ALL01" passes; "Goal: hold
// on" fails on its spaces and "a:b:c" on its second colon, so ordinary prose is not looked up in
// the table.
bool is_string_table_label(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return is_label_part(text.substr(0, colon)) && is_label_part(text.substr(colon + 1));
}

// The first non-empty Briefing value of a [Basic] section, as raw bytes.
std::optional<std::string_view> scan_briefing_value(std::string_view bytes) {
  // The result is a view into the given bytes, which must outlive it. The flag is set anew at each
  // header line, so a [Basic] section that appears again later is scanned too.
  bool in_basic = false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without a line feed leaves nothing to scan, which ends the loop after that line.
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    line = trim_scan(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']', 1);
      // A header without a closing bracket counts as leaving the section. For "[Basic]" the
      // bracket is at 6, so the name is the 5 characters from 1.
      in_basic = close != std::string_view::npos &&
                 util::ascii::equals_ignore_case(trim_scan(line.substr(1, close - 1)), "basic");
      continue;
    }
    if (!in_basic) continue;
    // The comment is cut off before the equals sign is looked for, so a commented-out key is not
    // matched and a value ends at its first semicolon.
    line = line.substr(0, line.find(';'));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!util::ascii::equals_ignore_case(trim_scan(line.substr(0, equals)), "briefing")) continue;
    // Only the first equals sign splits the line; later ones stay in the value. An empty value
    // does not end the scan, so a later Briefing key can still supply the text.
    const std::string_view value = trim_scan(line.substr(equals + 1));
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// A Unicode control character (general category Cc).
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The words of one piece joined by single spaces, control characters that
// are not white space dropped.
std::string collapse_piece(std::string_view piece) {
  std::string out;
  bool pending_space = false;
  std::size_t position = 0;
  while (position < piece.size()) {
    const char32_t c = util::utf8::next_code_point(piece, position);
    // Tested before is_control because tabs and line breaks are control characters as well and
    // must separate words instead of vanishing. A space is only noted here and written before the
    // next kept character, so none appears at either end.
    if (util::utf8::is_white_space(c)) {
      pending_space = !out.empty();
      continue;
    }
    // Dropping the character leaves a noted space standing: a control character between two spaces
    // still gives one space, and one inside a word joins its halves.
    if (is_control(c)) continue;
    if (pending_space) out.push_back(' ');
    pending_space = false;
    util::utf8::append(out, c);
  }
  return out;
}

// Pieces between line feeds and "@" marks, laid out one to a line, with one
// blank line where empty pieces came between two written ones.
std::string lay_out(std::string_view text) {
  std::string out;
  bool written = false;
  bool gap = false;
  while (true) {
    const std::size_t end = text.find_first_of("\n@");
    const std::string piece = collapse_piece(text.substr(0, end));
    if (piece.empty()) {
      // Empty pieces before the first written one leave no gap, and a gap at the end is never
      // written out. "a@b" gives two adjacent lines; "a@@b" and "a@@@b" both give one blank line
      // between them.
      gap = written;
    } else {
      if (written) out.append(gap ? "\n\n" : "\n");
      out.append(piece);
      written = true;
      gap = false;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Applied to the laid-out text, so the line feeds that lay_out inserts count towards it.
constexpr std::size_t kBriefingCharacters = 2000;

}  // namespace

// Only unset fields are filled; a destination that is present but empty counts as set and is kept.
void BasicSection::resolve_retained_destinations(const BasicSection& retained) {
  if (!next_scenario) next_scenario = retained.next_scenario;
  if (!alt_next_scenario) alt_next_scenario = retained.alt_next_scenario;
}

// A flag already set in this section is kept. Afterwards the five flags handled here are all set,
// while mcv_deploy, initial_veteran and fog_of_war are left as they were.
void SpecialFlagsSection::resolve_campaign_defaults(const std::optional<SpecialFlagsSection>& base) {
  // Set in the base wins; otherwise false.
  auto base_or_false = [&](std::optional<bool>& flag, std::optional<bool> SpecialFlagsSection::*member) {
    if (flag) return;
    flag = base && (*base).*member ? *((*base).*member) : false;
  };
  // False only where the base says false.
  auto true_unless_base_false = [&](std::optional<bool>& flag, std::optional<bool> SpecialFlagsSection::*member) {
    if (flag) return;
    // An unset optional does not compare equal to false, so a missing base, an unset flag and a
    // true one all give true.
    flag = !(base && (*base).*member == false);
  };
  base_or_false(inert, &SpecialFlagsSection::inert);
  base_or_false(tiberium_grows, &SpecialFlagsSection::tiberium_grows);
  true_unless_base_false(tiberium_spreads, &SpecialFlagsSection::tiberium_spreads);
  true_unless_base_false(destroyable_bridges, &SpecialFlagsSection::destroyable_bridges);
  base_or_false(harvester_immune, &SpecialFlagsSection::harvester_immune);
}

bool SpecialFlagsSection::effective_destroyable_bridges(std::optional<bool> setting) const {
  if (setting) return *setting;
  return destroyable_bridges.value_or(true);
}

BasicSection parse_basic_section(const IniFile& ini) {
  BasicSection basic;
  const IniSection* found = ini.section("Basic");
  if (found == nullptr) return basic;
  const IniSection& s = *found;
  basic.name = decoded_name(s, "Name", 64);
  basic.author = decoded_name(s, "Author", 128);
  basic.intro = present_string(s, "Intro", 128);
  // This field comes from the key "Brief"; the text under "Briefing" is read by briefing_text
  // instead.
  basic.briefing = present_string(s, "Brief", 128);
  basic.action = present_string(s, "Action", 128);
  basic.win = present_string(s, "Win", 128);
  basic.lose = present_string(s, "Lose", 128);
  basic.home_cell = present_int(s, "HomeCell", 699);
  basic.alt_home_cell = present_int(s, "AltHomeCell", 699);
  // Read with read_name like the name and author, but stored without their decoding step.
  if (const auto theme = s.read_name("Theme", 128)) basic.theme = std::string(*theme);
  basic.new_ini_format = present_int(s, "NewINIFormat", 0);
  basic.tiberium_growth_enabled = s.read_bool_value("TiberiumGrowthEnabled");
  basic.ice_growth_enabled = s.read_bool_value("IceGrowthEnabled");
  basic.vein_growth_enabled = s.read_bool_value("VeinGrowthEnabled");
  basic.tiberium_death_to_visceroid = s.read_bool_value("TiberiumDeathToVisceroid");
  basic.train_crate = s.read_bool_value("TrainCrate");
  basic.truck_crate = s.read_bool_value("TruckCrate");
  basic.free_radar = s.read_bool_value("FreeRadar");
  basic.fill_silos = s.read_bool_value("FillSilos");
  basic.ignore_global_ai_triggers = s.read_bool_value("IgnoreGlobalAITriggers");
  basic.timer_inherit = s.read_bool_value("TimerInherit");
  basic.carry_over_money = carry_over_money(s);
  basic.carry_over_cap = present_int(s, "CarryOverCap", 0);
  basic.skip_score = s.read_bool_value("SkipScore");
  basic.end_of_game = s.read_bool_value("EndOfGame");
  basic.one_time_only = s.read_bool_value("OneTimeOnly");
  basic.skip_map_select = s.read_bool_value("SkipMapSelect");
  basic.next_scenario = present_string(s, "NextScenario", 260);
  basic.alt_next_scenario = present_string(s, "AltNextScenario", 260);
  basic.post_score = present_string(s, "PostScore", 128);
  basic.pre_map_select = present_string(s, "PreMapSelect", 128);
  return basic;
}

SpecialFlagsSection parse_special_flags_section(const IniFile& ini) {
  SpecialFlagsSection flags;
  const IniSection* found = ini.section("SpecialFlags");
  if (found == nullptr) return flags;
  const IniSection& s = *found;
  flags.mcv_deploy = s.read_bool_value("MCVDeploy");
  flags.initial_veteran = s.read_bool_value("InitialVeteran");
  flags.tiberium_grows = s.read_bool_value("TiberiumGrows");
  flags.tiberium_spreads = s.read_bool_value("TiberiumSpreads");
  flags.destroyable_bridges = s.read_bool_value("DestroyableBridges");
  flags.inert = s.read_bool_value("Inert");
  flags.fog_of_war = s.read_bool_value("FogOfWar");
  flags.harvester_immune = s.read_bool_value("HarvesterImmune");
  return flags;
}

std::optional<std::string> briefing_text(std::span<const std::uint8_t> bytes) {
  return briefing_text_with_csf(bytes, nullptr);
}

// Returns none for a missing value, for a label that cannot be looked up and for text that is
// empty once laid out. Plain text needs no table, so csf may be null.
std::optional<std::string> briefing_text_with_csf(std::span<const std::uint8_t> bytes,
                                                  const assets::csf_file::CsfFile* csf) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto value = scan_briefing_value(raw);
  if (!value) return std::nullopt;
  const std::string widened =
      util::native_string::widen_bytes(std::span(reinterpret_cast<const std::uint8_t*>(value->data()), value->size()));
  std::string text = util::native_string::decode_widened_utf8(widened).take();
  // The label test runs on the decoded text before layout, and the table's text then goes through
  // the same layout and cut as text written in the map.
  if (is_string_table_label(text)) {
    const auto entry = csf != nullptr ? csf->get(text) : std::nullopt;
    if (!entry) return std::nullopt;
    text = std::string(*entry);
  }
  const std::string laid = lay_out(text);
  // Trimmed after the cut, because the cut can fall just behind a space or line feed.
  const std::string_view kept = util::utf8::trim_end(util::utf8::first_characters(laid, kBriefingCharacters));
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

}  // namespace map::basic
