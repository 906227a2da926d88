/*
 * Builds the lobby's list of extra colours and maps lobby priorities to colour scheme indexes. The
 * names come from the rules INI or, when it has no such section, from a built-in text, and
 * from_ini resolves each to an entry of the caller's scheme list, appending built-in colours that
 * the list lacks. The stored entry numbers therefore hold only for that extended list. Halving a
 * scheme index gives its entry. The JSON functions write a mode as text and check its shape when
 * reading it back.
 */
#include "rules/skirmish_colors.h"

#include <algorithm>
#include <limits>
#include <set>

#include "rules/room_inis/json.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::skirmish_colors {

namespace {

constexpr std::string_view kTarget = "rules::skirmish_colors";
constexpr std::string_view kSection = "SkirmishColors";

// A name listed under [SkirmishColors] needs its [Colors] line here too, or from_ini skips it with
// a warning when the rules do not define it either.
constexpr std::string_view kBuiltinText =
    "; [SkirmishColors] is the list a lobby offers after the eight retail colours, in order, at most 22\n"
    "; names. A rules INI with its own [SkirmishColors] replaces the list. Each name is a [Colors] entry\n"
    "; of hue, saturation and value 0-255; a name the rules' [Colors] defines takes the rules' values,\n"
    "; the values here serving only for names the rules leave out.\n"
    "[Colors]\n"
    "TilmBurgundy=250,255,120\n"
    "TilmRose=249,135,252\n"
    "TilmHotPink=227,255,255\n"
    "TilmPlum=229,255,170\n"
    "TilmBrown=23,255,144\n"
    "TilmTan=18,150,195\n"
    "TilmBronze=41,240,190\n"
    "TilmLime=54,255,235\n"
    "TilmOlive=49,159,140\n"
    "TilmNeonGreen=84,255,255\n"
    "TilmForest=86,251,120\n"
    "TilmMint=107,120,255\n"
    "TilmSeaGreen=113,210,200\n"
    "TilmTeal=123,255,145\n"
    "TilmAzure=138,255,215\n"
    "TilmRoyalBlue=168,255,215\n"
    "TilmNavy=165,210,125\n"
    "TilmSteelBlue=139,240,125\n"
    "TilmPeriwinkle=166,120,255\n"
    "TilmViolet=188,255,255\n"
    "TilmLavender=185,120,175\n"
    "TilmOrchid=204,165,255\n"
    "\n"
    "[SkirmishColors]\n"
    "1=TilmBurgundy\n"
    "2=TilmRose\n"
    "3=TilmHotPink\n"
    "4=TilmPlum\n"
    "5=TilmBrown\n"
    "6=TilmTan\n"
    "7=TilmBronze\n"
    "8=TilmLime\n"
    "9=TilmOlive\n"
    "10=TilmNeonGreen\n"
    "11=TilmForest\n"
    "12=TilmMint\n"
    "13=TilmSeaGreen\n"
    "14=TilmTeal\n"
    "15=TilmAzure\n"
    "16=TilmRoyalBlue\n"
    "17=TilmNavy\n"
    "18=TilmSteelBlue\n"
    "19=TilmPeriwinkle\n"
    "20=TilmViolet\n"
    "21=TilmLavender\n"
    "22=TilmOrchid\n"
    "\n";
}  // namespace

// The result follows the order in which the section gives its keys, not the numbers the keys
// spell. Repeated names stay in; from_ini drops them once it knows their entries.
std::vector<std::string> listed_names(const ini_parser::IniSection& section) {
  std::vector<std::string> names;
  for (std::string_view key : section.keys()) {
    const std::optional<std::string_view> name = section.read_name(key, 64);
    if (name && !name->empty()) names.emplace_back(*name);
  }
  return names;
}

// Parsed once on the first call and kept until the program ends, so from_ini can hold views of its
// keys. The text is compiled in, so a failed parse is a programming error, not bad input.
const ini_parser::IniFile& builtin_colors_ini() {
  static const ini_parser::IniFile ini = [] {
    auto parsed = ini_parser::IniFile::from_str(kBuiltinText);
    if (!parsed) util::invariant_failed("the built-in colour INI does not parse");
    return std::move(*parsed);
  }();
  return ini;
}

SkirmishColorMode SkirmishColorMode::from_ini(const ini_parser::IniFile& rules,
                                              std::vector<color_scheme::ColorSchemeEntry>& schemes) {
  // A section that is present but empty still replaces the built-in list, and the lobby then gets
  // no extra colours.
  const ini_parser::IniSection* listed = rules.section(kSection);
  const std::vector<std::string> names =
      listed_names(listed != nullptr ? *listed : builtin_colors_ini().section_or_empty(kSection));

  SkirmishColorMode mode;
  std::set<std::size_t> used;
  // Entries of the eight retail colours count as taken from the start, so a listed name that
  // resolves to one of them is not offered twice.
  for (std::size_t i = 0; i < 8; ++i) used.insert(static_cast<std::size_t>(kRetailSchemeIndices[i] / 2));
  // Counted before the loop appends anything, so that colours added here do not help reach the 15
  // schemes required below.
  const std::size_t listed_schemes = schemes.size();

  for (const std::string& name : names) {
    if (util::ascii::equals_ignore_case(name, "<none>") || util::ascii::equals_ignore_case(name, "none")) continue;
    // Only accepted colours count towards the limit; placeholders, unknown names and repeats
    // before this point use up no place.
    if (mode.extra_count == kMaxExtraColors) {
      util::log::warn(kTarget, "[{}] lists more than {} colours; {} and later are ignored", kSection, kMaxExtraColors,
                      name);
      break;
    }
    const std::optional<std::size_t> found = color_scheme::scheme_entry_by_name(schemes, name);
    // A missing name would be appended, so its entry is the current size. Testing the limit before
    // the append leaves the scheme list untouched when the name is refused.
    std::size_t entry = found.value_or(schemes.size());
    if (entry > 254) {
      util::log::warn(kTarget, "[{}] {}: [Colors] entry {} is past the last house colour", kSection, name, entry);
      continue;
    }
    if (!found) {
      const ini_parser::IniSection& builtin = builtin_colors_ini().section_or_empty("Colors");
      const std::string_view wanted = util::ascii::trim(name);
      std::optional<std::string_view> key;
      for (std::string_view candidate : builtin.keys()) {
        if (util::ascii::equals_ignore_case(candidate, wanted)) {
          key = candidate;
          break;
        }
      }
      if (!key || listed_schemes < 15) {
        util::log::warn(kTarget, "[{}] names {}, but [Colors] has no such entry", kSection, name);
        continue;
      }
      const std::array<std::int32_t, 3> hsv = builtin.read_int_fields<3>(*key, 64, {0, 0, 0});
      // The new scheme takes the built-in spelling of the name and lands exactly at index entry,
      // since nothing has been added since that was computed.
      schemes.push_back(
          {std::string(*key),
           {static_cast<std::uint8_t>(hsv[0]), static_cast<std::uint8_t>(hsv[1]), static_cast<std::uint8_t>(hsv[2])}});
    }
    // Two names can lead to one entry; the first keeps its place and the later one is skipped
    // without a warning.
    if (!used.insert(entry).second) continue;
    mode.extra_entries[mode.extra_count++] = static_cast<std::uint8_t>(entry);
  }
  return mode;
}

// Priority 8 is left out, so three extra colours give 0 to 7, then 9, 10 and 11. is_lobby_priority
// has to accept exactly this set.
std::vector<std::int32_t> SkirmishColorMode::lobby_priorities() const {
  std::vector<std::int32_t> out;
  for (std::int32_t p = 0; p < 8; ++p) out.push_back(p);
  for (std::int32_t i = 0; i < extra_count; ++i) out.push_back(9 + i);
  return out;
}

bool SkirmishColorMode::is_lobby_priority(std::int32_t priority) const {
  return (priority >= 0 && priority <= 7) || (priority >= 9 && priority < 9 + static_cast<std::int32_t>(extra_count));
}

std::int32_t SkirmishColorMode::scheme_index_for_priority(std::int32_t priority) const {
  if (unlimited) {
    // The sum is taken in 64 bits so that a large priority cannot overflow. Priority 3 gives 7 and
    // goes through the retail table, priority 4 gives 9 and is returned as it is, and negative
    // results become 0.
    const std::int64_t s = 2 * static_cast<std::int64_t>(priority) + 1;
    if (s >= 0 && s <= 8) return kRetailSchemeIndices[static_cast<std::size_t>(s)];
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(s, 0, std::numeric_limits<std::int32_t>::max()));
  }
  // Extra colours map to odd indexes: entry 20 gives 41, and entry_for_priority gets 20 back
  // because the integer division drops the one. A priority outside the known ranges is returned
  // unchanged, or as 0 when negative.
  if (priority >= 9 && priority < 9 + static_cast<std::int32_t>(extra_count)) {
    return 2 * extra_entries[static_cast<std::size_t>(priority - 9)] + 1;
  }
  if (priority == -2) return 5;
  if (priority >= 0 && priority <= 8) return kRetailSchemeIndices[static_cast<std::size_t>(priority)];
  return std::max(priority, 0);
}

std::int32_t SkirmishColorMode::entry_for_priority(std::int32_t priority) const {
  return scheme_index_for_priority(priority) / 2;
}

namespace json = room_inis::json;

std::string to_json(const SkirmishColorMode& mode) {
  json::Writer writer;
  writer.begin_object();
  writer.key("unlimited");
  writer.boolean(mode.unlimited);
  writer.key("extra_entries");
  writer.begin_array();
  // Unused slots are written as well, because from_json accepts only an array of the full length.
  for (std::uint8_t entry : mode.extra_entries) writer.unsigned_number(entry);
  writer.end_array();
  writer.key("extra_count");
  writer.unsigned_number(mode.extra_count);
  writer.end_object();
  return writer.take();
}

util::Result<SkirmishColorMode> from_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error());
  // The order of these names fixes the positions used with at() below: 0 for unlimited, 1 for
  // extra_entries and 2 for extra_count.
  static constexpr std::array<std::string_view, 3> kNames{"unlimited", "extra_entries", "extra_count"};
  auto fields = json::Fields::read(*value, "struct SkirmishColorMode", kNames);
  if (!fields) return std::unexpected(fields.error());
  SkirmishColorMode mode;
  auto unlimited = json::read_bool(*fields->at(0));
  if (!unlimited) return std::unexpected(unlimited.error());
  mode.unlimited = *unlimited;
  const json::Value& entries = *fields->at(1);
  if (entries.kind != json::Value::Kind::Array) return util::fail("{}", json::invalid_type(entries, "an array"));
  // The message spells the length out, so it has to change together with kMaxExtraColors.
  if (entries.items.size() != kMaxExtraColors) {
    return util::fail("{}", json::invalid_length(entries.items.size(), "an array of length 22"));
  }
  for (std::size_t i = 0; i < kMaxExtraColors; ++i) {
    auto entry = json::read_u8(entries.items[i]);
    if (!entry) return std::unexpected(entry.error());
    mode.extra_entries[i] = *entry;
  }
  auto count = json::read_u8(*fields->at(2));
  if (!count) return std::unexpected(count.error());
  // scheme_index_for_priority uses the count as its bound when indexing extra_entries, so a larger
  // count would let it read past the array.
  if (*count > kMaxExtraColors) return util::fail("extra_count {} is above {}", *count, kMaxExtraColors);
  mode.extra_count = *count;
  return mode;
}

}  // namespace rules::skirmish_colors
