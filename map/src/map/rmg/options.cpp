/*
 * Moves the generator's options between three forms: the fields in memory, the keys of an INI
 * section, and a short text code that can be typed by hand. The INI side works by key name, so a
 * missing key has a defined fallback. The code side packs the fields into bytes at fixed
 * positions, appends optional tail bytes and a checksum, and spells the result in base 32.
 * share_code and from_share_code must agree byte for byte, so a change to one needs its match in
 * the other. normalize pulls fields into the ranges the code can carry.
 */
#include "map/rmg/options.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "fmt/format.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_parser/section.h"
#include "rules/ini_value.h"
#include "util/ini_writer.h"
#include "util/panic.h"

namespace map::rmg::options {

namespace {

using extras::Extra;
using extras::kExtraCount;

constexpr std::string_view kSection = "RandomMap";
constexpr std::size_t kDescriptionUnits = 128;

// Extras keys in entry order.
constexpr std::array<std::string_view, kExtraCount> kExtraKeys = {
    "TilmOreVariant", "TilmTownVariant", "TilmMood",     "TilmRuins", "TilmCountryside", "TilmLandmark",
    "TilmFences",     "TilmCentreGems",  "TilmFairTech", "TilmRoads", "TilmBaseRoom",    "TilmSeaAccess"};
// The largest value [RandomMap] keeps for the counted extras; 0 marks the
// flags, which are true for any value above 0.
constexpr std::array<std::uint32_t, kExtraCount> kSedMaximum = {9, 9, 5, 2, 2, 0, 0, 2, 0, 0, 0, 0};

// Base 32 without I, L, O and U. The position of a character is its value, so the order is part of
// the code format.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// Three version bytes, fifteen option bytes, one flag byte and two seed bytes.
constexpr std::size_t kFixedBytes = 21;  // the bytes before the extras
// These bits are stored inside share codes, so renumbering them would change the meaning of codes
// already handed out.
constexpr std::uint8_t kFlagTilmUrban = 1u << 0;
constexpr std::uint8_t kFlagFair = 1u << 1;
constexpr std::uint8_t kFlagUrbanAreas = 1u << 2;
constexpr std::uint8_t kFlagSliders = 1u << 3;
constexpr std::uint8_t kFlagPopulation = 1u << 4;

std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::min(std::max(v, lo), hi); }
std::uint8_t clamp_byte(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return static_cast<std::uint8_t>(clamp(v, lo, hi));
}

// The rotation makes the order of the bytes count, so swapped bytes are usually noticed too. For
// the single byte 0x01, the start value 0x5A rotates to 0xD2 and the result is 0xD3.
std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
  std::uint8_t h = 0x5A;
  for (std::uint8_t b : bytes) h = static_cast<std::uint8_t>(b ^ std::rotl(h, 3));
  return h;
}

// The Crockford value of a character, or nothing.
std::optional<std::uint32_t> symbol_value(char c) {
  // Case is folded first, so that a small o, i or l is also read as the digit it resembles. U is
  // not in the alphabet and gives nothing.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') c = '0';
  if (c == 'I' || c == 'L') c = '1';
  const std::size_t at = kAlphabet.find(c);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint32_t>(at);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text and must not outlive it. Text made of blanks alone
// comes back empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// The limits match those share_code applies, so these fields survive a trip through a code
// unchanged afterwards. The theater and the extras are left as they are.
void RmgOptions::normalize() {
  map_type = clamp(map_type, 0, 4);
  resources = clamp(resources, 0, 3);
  ruggedness = clamp(ruggedness, 0, 100);
  time = clamp(time, 0, 3);
  water_amount = clamp(water_amount, 0, 100);
  num_players = clamp(num_players, 2, 120);
  tiberium = clamp(tiberium, 1, 100);
  tiberium_layout = clamp(tiberium_layout, 0, 100);
  vegetation = clamp(vegetation, 0, 100);
  urban_presence = clamp(urban_presence, 0, 100);
  width = clamp(width, 0, 7);
  height = clamp(height, 0, 7);
  accessibility = clamp(accessibility, 0, 100);
  region_size = clamp(region_size, 0, 100);
  seed = clamp(seed, 0, 65535);
  tech_buildings = clamp(tech_buildings, 0, 100);
  derelicts = clamp(derelicts, 0, 100);
  damage = clamp(damage, 0, 100);
  civilians = clamp(civilians, 0, 100);
  animals = clamp(animals, 0, 100);
  wild = clamp(wild, 0, 100);
}

// Clamps instead of wrapping: a seed of 70000 gives 65535, not 4464.
std::uint16_t RmgOptions::seed_u16() const { return static_cast<std::uint16_t>(clamp(seed, 0, 65535)); }

// The tech building and damage settings do not ask for the catalogue by themselves.
bool RmgOptions::wants_tilm_catalog() const {
  return tilm_urban || derelicts > 0 || civilians > 0 || animals > 0 || wild > 0 ||
         extras.get(Extra::Countryside) != 0 || extras.get(Extra::Landmark) != 0;
}

// Overlays the section on the current options; without the section nothing changes. A missing key
// keeps the present value for the numbers and the description, but turns the two Tilm flags off
// and the extras to 0. Nothing is clamped here apart from the extras, so out-of-range numbers stay
// until normalize runs.
void RmgOptions::apply_sed(const rules::ini_parser::IniFile& ini, bool read_urban_areas) {
  const rules::ini_parser::IniSection* section = ini.section(kSection);
  if (section == nullptr) return;
  const auto& s = *section;
  description = s.read_comma_hex_utf16("Description", description, kDescriptionUnits);
  for (auto [key, field] : {std::pair<std::string_view, std::int32_t*>{"Width", &width},
                            {"Height", &height},
                            {"NumPlayers", &num_players},
                            {"Seed", &seed},
                            {"MapType", &map_type},
                            {"Theater", &theater},
                            {"Time", &time},
                            {"RegionSize", &region_size},
                            {"Ruggedness", &ruggedness},
                            {"Accessibility", &accessibility},
                            {"WaterAmount", &water_amount},
                            {"Tiberium", &tiberium},
                            {"TiberiumLayout", &tiberium_layout},
                            {"Vegetation", &vegetation},
                            {"UrbanPresence", &urban_presence},
                            {"Resources", &resources}})
    *field = s.read_int(key, *field);
  tilm_urban = s.read_bool("TilmUrban", false);
  tilm_fair = s.read_bool("TilmFair", false);
  for (auto [key, field] : {std::pair<std::string_view, std::int32_t*>{"TilmTechBuildings", &tech_buildings},
                            {"TilmDerelicts", &derelicts},
                            {"TilmDamage", &damage},
                            {"TilmCivilians", &civilians},
                            {"TilmAnimals", &animals},
                            {"TilmWild", &wild}})
    *field = s.read_int(key, *field);
  for (std::size_t i = 0; i < kExtraCount; ++i) {
    const std::int32_t value = s.read_int(kExtraKeys[i], 0);
    // Flags are tested as signed numbers, so a negative value switches them off, unlike the
    // counted extras below. For those, 12 with a maximum of 9 is stored as 9.
    if (kSedMaximum[i] == 0) {
      extras.values[i] = value > 0 ? 1 : 0;
    } else {
      // A negative value, read unsigned, takes the maximum.
      extras.values[i] = static_cast<std::uint8_t>(std::min(static_cast<std::uint32_t>(value), kSedMaximum[i]));
    }
  }
  if (read_urban_areas) urban_areas = s.read_bool("UrbanAreas", urban_areas);
}

// Writes the main settings whatever their value, but the Tilm sliders just when they are not 0. As
// apply_sed keeps the present value of a missing slider, the text restores these options exactly
// when the receiving sliders are 0.
std::string RmgOptions::to_sed_bytes(bool write_urban_areas) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.emplace_back("Description", rules::ini_value::encode_comma_hex_utf16(description, description.size()));
  for (auto [key, value] : {std::pair<std::string_view, std::int32_t>{"Width", width},
                            {"Height", height},
                            {"NumPlayers", num_players},
                            {"Seed", seed},
                            {"MapType", map_type},
                            {"Theater", theater},
                            {"Time", time},
                            {"RegionSize", region_size},
                            {"Ruggedness", ruggedness},
                            {"Accessibility", accessibility},
                            {"WaterAmount", water_amount},
                            {"Tiberium", tiberium},
                            {"TiberiumLayout", tiberium_layout},
                            {"Vegetation", vegetation},
                            {"UrbanPresence", urban_presence},
                            {"Resources", resources}})
    pairs.emplace_back(key, fmt::format("{}", value));
  // False can be left out because apply_sed reads a missing flag as false. The same holds for
  // extras of 0 below.
  if (tilm_urban) pairs.emplace_back("TilmUrban", "yes");
  if (tilm_fair) pairs.emplace_back("TilmFair", "yes");
  for (auto [key, value] : {std::pair<std::string_view, std::int32_t>{"TilmTechBuildings", tech_buildings},
                            {"TilmDerelicts", derelicts},
                            {"TilmDamage", damage},
                            {"TilmCivilians", civilians},
                            {"TilmAnimals", animals},
                            {"TilmWild", wild}})
    if (value != 0) pairs.emplace_back(key, fmt::format("{}", value));
  for (std::size_t i = 0; i < kExtraCount; ++i)
    if (extras.values[i] != 0) pairs.emplace_back(kExtraKeys[i], fmt::format("{}", extras.values[i]));
  // Written as yes or no, since a missing key would leave the reader's own setting in force.
  if (write_urban_areas) pairs.emplace_back("UrbanAreas", urban_areas ? "yes" : "no");

  util::ini_writer::Values values;
  values.reserve(pairs.size());
  for (const auto& [key, value] : pairs) values.emplace_back(key, value);
  auto text = util::ini_writer::set_ini_values("", kSection, values);
  if (!text) util::invariant_failed("the [RandomMap] keys and values are writable INI text");
  return std::move(*text);
}

// Lays out the fixed bytes, then the extras, the slider block, the population block and the
// checksum, and spells them in base 32. Values are clamped on the way, so options that were not
// normalized still give a code that decodes. The description is not carried.
std::string RmgOptions::share_code(bool include_urban_areas) const {
  const ShareVersion version = ShareVersion::this_build();
  const auto percent = [](std::int32_t v) { return clamp_byte(v, 0, 100); };
  // from_share_code reads these by index: the version at 0 to 2, the options at 3 to 17, the flags
  // at 18 and the seed at 19 and 20.
  std::vector<std::uint8_t> bytes = {version.major,
                                     version.minor,
                                     version.patch,
                                     clamp_byte(theater, 0, 255),
                                     clamp_byte(map_type, 0, 4),
                                     clamp_byte(resources, 0, 3),
                                     clamp_byte(time, 0, 3),
                                     clamp_byte(num_players, 2, 120),
                                     clamp_byte(width, 0, 7),
                                     clamp_byte(height, 0, 7),
                                     percent(ruggedness),
                                     percent(water_amount),
                                     clamp_byte(tiberium, 1, 100),
                                     percent(tiberium_layout),
                                     percent(vegetation),
                                     percent(urban_presence),
                                     percent(accessibility),
                                     percent(region_size)};
  const std::array<std::uint8_t, 3> sliders = {percent(tech_buildings), percent(derelicts), percent(damage)};
  const std::array<std::uint8_t, 3> population = {percent(civilians), percent(animals), percent(wild)};
  const bool any_population = population != std::array<std::uint8_t, 3>{};
  // Population bytes are written just together with the slider bytes, even if those are all 0,
  // because the decoder refuses the population flag on its own.
  const bool any_slider = any_population || sliders != std::array<std::uint8_t, 3>{};
  std::uint8_t flags = 0;
  if (tilm_urban) flags |= kFlagTilmUrban;
  if (tilm_fair) flags |= kFlagFair;
  if (include_urban_areas && urban_areas) flags |= kFlagUrbanAreas;
  if (any_slider) flags |= kFlagSliders;
  if (any_population) flags |= kFlagPopulation;
  bytes.push_back(flags);
  const std::uint16_t seed16 = seed_u16();
  bytes.push_back(static_cast<std::uint8_t>(seed16 & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(seed16 >> 8));
  // Trailing zeros are dropped, so values 3, 0, 2 followed by zeros take three bytes. The last
  // extra written is therefore not 0, a fact the decoder uses to tell the two block sizes apart.
  std::size_t extras_count = kExtraCount;
  while (extras_count > 0 && extras.values[extras_count - 1] == 0) --extras_count;
  bytes.insert(bytes.end(), extras.values.begin(), extras.values.begin() + static_cast<std::ptrdiff_t>(extras_count));
  if (any_slider) bytes.insert(bytes.end(), sliders.begin(), sliders.end());
  if (any_population) bytes.insert(bytes.end(), population.begin(), population.end());
  // Covers the version, flags and tail as well, so it has to be the last byte added.
  bytes.push_back(checksum(bytes));

  std::string text = "QR1";
  std::uint32_t pending = 0;
  unsigned bits = 0;
  std::size_t written = 0;
  const auto put = [&](std::uint32_t value) {
    if (written % 5 == 0) text.push_back('-');
    text.push_back(kAlphabet[value & 31u]);
    ++written;
  };
  // Between bytes at most four bits wait in pending. For 0xFF followed by 0x00, the first byte
  // puts 31 and leaves three ones; the second puts 28 and then 0, and leaves one bit.
  for (std::uint8_t b : bytes) {
    pending = (pending << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      put(pending >> bits);
      pending &= (1u << bits) - 1u;
    }
  }
  // The leftover bits move to the top of the last symbol and zeros fill the rest. The shortest
  // code has 22 bytes, 176 bits, which makes 35 full symbols and one that carries a single bit.
  if (bits > 0) put(pending << (5 - bits));
  return text;
}

// Gives nothing for a wrong prefix, an unknown character, too few bytes, a bad checksum or a tail
// that does not fit the flags. The version is handed back without being checked, so accepting a
// code of another version is up to the caller.
std::optional<std::pair<RmgOptions, ShareVersion>> RmgOptions::from_share_code(const RmgOptions& base,
                                                                               std::string_view text,
                                                                               bool read_urban_areas) {
  text = trim(text);
  if (text.size() <= 3) return std::nullopt;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (upper(text[0]) != 'Q' || upper(text[1]) != 'R' || text[2] != '1') return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint32_t pending = 0;
  unsigned bits = 0;
  for (char c : text.substr(3)) {
    // Blanks and hyphens are skipped wherever they stand, so the grouping has no meaning.
    if (c == ' ' || c == '-') continue;
    const auto value = symbol_value(c);
    if (!value) return std::nullopt;
    // At most seven bits wait here before five more arrive, so the mask keeps what is needed and
    // drops bits already turned into bytes. Bits left at the end are padding and are ignored.
    pending = ((pending << 5) | *value) & 0x1FFFu;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(pending >> bits));
    }
  }
  const std::size_t n = bytes.size();
  // The fixed bytes and the checksum must be present before bytes is indexed below.
  if (n < kFixedBytes + 1) return std::nullopt;
  if (bytes.back() != checksum(std::span(bytes).first(n - 1))) return std::nullopt;

  const std::uint8_t flags = bytes[18];
  const std::size_t tail = n - 1 - kFixedBytes;  // extras and block bytes
  const bool sliders = (flags & kFlagSliders) != 0;
  const bool population = (flags & kFlagPopulation) != 0;
  std::size_t blocks = 0;
  if (population && !sliders) return std::nullopt;
  if (population) {
    blocks = 6;
  } else if (sliders) {
    // Older builds wrote six block bytes here, current ones three.
    if (n < 25) return std::nullopt;
    // With all twelve extras a three-byte block ends at 21 + 12 + 3 + 1 = 37 bytes, so a longer
    // code must hold six.
    if (n > 37) {
      blocks = 6;
    } else {
      // Shorter codes are ambiguous, so the tail is first read as extras plus three bytes and that
      // reading is checked against what share_code can write: a last extra other than 0, extras
      // within their value counts and a slider above 0. A tail of 10, 20, 30, 0, 0, 0 fails, since
      // its last three bytes are all 0, and is read as a six-byte block without extras.
      const std::span<const std::uint8_t> extra_bytes(bytes.data() + kFixedBytes, tail - 3);
      bool older = !extra_bytes.empty() && extra_bytes.back() == 0;
      for (std::size_t i = 0; i < extra_bytes.size() && i < kExtraCount; ++i)
        older = older || extra_bytes[i] >= extras::kValueCounts[i];
      if (!older) {
        const std::uint8_t* block = bytes.data() + kFixedBytes + (tail - 3);
        older = block[0] == 0 && block[1] == 0 && block[2] == 0;
      }
      blocks = older ? 6 : 3;
    }
  }
  // Keeps the subtraction for extras_count from wrapping and the block reads inside bytes.
  if (blocks > tail) return std::nullopt;

  RmgOptions options;
  // The code carries no description, so the one from base is kept. The urban areas setting comes
  // from the code just when the caller asks for it.
  options.description = base.description;
  options.urban_areas = read_urban_areas ? (flags & kFlagUrbanAreas) != 0 : base.urban_areas;
  options.tilm_urban = (flags & kFlagTilmUrban) != 0;
  options.tilm_fair = (flags & kFlagFair) != 0;
  options.theater = bytes[3];
  // The checksum does not prove that values are in range, so they are limited again. Bytes cannot
  // be negative, which leaves an upper limit to apply except where the minimum is above 0.
  options.map_type = std::min<std::int32_t>(bytes[4], 4);
  options.resources = std::min<std::int32_t>(bytes[5], 3);
  options.time = std::min<std::int32_t>(bytes[6], 3);
  options.num_players = clamp(bytes[7], 2, 120);
  options.width = std::min<std::int32_t>(bytes[8], 7);
  options.height = std::min<std::int32_t>(bytes[9], 7);
  options.ruggedness = std::min<std::int32_t>(bytes[10], 100);
  options.water_amount = std::min<std::int32_t>(bytes[11], 100);
  options.tiberium = clamp(bytes[12], 1, 100);
  options.tiberium_layout = std::min<std::int32_t>(bytes[13], 100);
  options.vegetation = std::min<std::int32_t>(bytes[14], 100);
  options.urban_presence = std::min<std::int32_t>(bytes[15], 100);
  options.accessibility = std::min<std::int32_t>(bytes[16], 100);
  options.region_size = std::min<std::int32_t>(bytes[17], 100);
  // Low byte first: 0x39 and 0x30 give 0x3039, which is 12345.
  options.seed = bytes[19] | (bytes[20] << 8);
  const std::size_t extras_count = tail - blocks;
  // Extras past the known count are ignored but still counted in extras_count, so the block after
  // them is found at the right place. Extras the code leaves out keep their defaults.
  for (std::size_t i = 0; i < extras_count && i < kExtraCount; ++i)
    options.extras.values[i] =
        std::min<std::uint8_t>(bytes[kFixedBytes + i], static_cast<std::uint8_t>(extras::kValueCounts[i] - 1));
  // The order follows share_code. With a three-byte block the last three fields keep their
  // defaults.
  std::int32_t* block_fields[6] = {&options.tech_buildings, &options.derelicts, &options.damage,
                                   &options.civilians,      &options.animals,   &options.wild};
  for (std::size_t i = 0; i < blocks; ++i)
    *block_fields[i] = std::min<std::int32_t>(bytes[kFixedBytes + extras_count + i], 100);
  return std::pair{std::move(options), ShareVersion{bytes[0], bytes[1], bytes[2]}};
}

// Folds the fields into 32 bits, rotating by one before each addition, so their order counts:
// theater 1 and map type 2 give 2 + 2 = 4 after the first step. The description, the urban areas
// setting, the Tilm fields and the extras take no part, so options that differ just there share a
// digest. Raw values go in, so normalizing first can change the result.
std::string RmgOptions::native_digest() const {
  std::uint32_t h = static_cast<std::uint32_t>(theater);
  for (std::int32_t field :
       {map_type, resources, ruggedness, time, water_amount, num_players, tiberium, tiberium_layout, vegetation,
        urban_presence, width, height, accessibility, region_size, seed})
    h = std::rotl(h, 1) + static_cast<std::uint32_t>(field);
  return fmt::format("{:08X}", h);
}

}  // namespace map::rmg::options
