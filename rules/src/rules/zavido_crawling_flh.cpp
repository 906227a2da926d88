/*
 * Fills the crawling and fire coordinate tables of infantry from art sections and looks single
 * coordinates up in them. Each key falls back on a value read before it, elite fire on normal fire
 * and crawling on the matching fire coordinate, so the reads must keep their order.
 */
#include "rules/zavido_crawling_flh.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::zavido_crawling_flh {

namespace {

constexpr Coordinate kNoCoordinate{0, 0, 0};

// Keeps the first two parts and replaces the third: fire (100, 10, 50) gives crawling (100, 10,
// 20).
Coordinate crawling_default(const Coordinate& fire) { return {fire[0], fire[1], kCrawlingHeight}; }

Coordinate read_plain(const ini_parser::IniSection& art, std::string_view key, const Coordinate& fallback) {
  return art.read_zavido_coord3(key, fallback);
}

Coordinate read_zavido(const ini_parser::IniSection& art, std::string_view key, const Coordinate& fallback) {
  return onyx_switch::zavido_read([&] { return art.read_zavido_coord3(key, fallback); });
}

}  // namespace

// With only `PrimaryFireFLH` given as 100,10,50, both tables get that in slot 2 and (100, 10, 20)
// in slot 0. Elite crawling falls back on elite fire, not on the normal crawling key.
void read(const ini_parser::IniSection& art, CrawlingTable& normal, CrawlingTable& elite) {
  const Coordinate primary = read_plain(art, "PrimaryFireFLH", kNoCoordinate);
  const Coordinate elite_primary = read_plain(art, "ElitePrimaryFireFLH", primary);
  normal[2] = primary;
  elite[2] = elite_primary;
  normal[0] = read_zavido(art, "PrimaryCrawlingFLH", crawling_default(primary));
  elite[0] = read_zavido(art, "ElitePrimaryCrawlingFLH", crawling_default(elite_primary));

  const Coordinate secondary = read_plain(art, "SecondaryFireFLH", kNoCoordinate);
  const Coordinate elite_secondary = read_plain(art, "EliteSecondaryFireFLH", secondary);
  normal[3] = secondary;
  elite[3] = elite_secondary;
  normal[1] = read_zavido(art, "SecondaryCrawlingFLH", crawling_default(secondary));
  // The retail elite secondary crawling slot reads the elite secondary fire
  // key again: its value unchanged when given, else that value at height 20.
  elite[1] = read_plain(art, "EliteSecondaryFireFLH", crawling_default(elite_secondary));
}

void read_infantry(native_processing::processed_type::FamiliesTable& families, const ini_parser::IniFile& art) {
  auto found = families.find(native_processing::processed_type::RulesTypeFamily::Infantry);
  // Without an infantry family there is nothing to fill.
  if (found == families.end()) return;
  for (native_processing::processed_type::ProcessedType& type : found->second) {
    const ini_parser::IniSection& rules = type.body;
    if (rules.read_bool("Fearless", false)) continue;
    const std::optional<std::string_view> image = rules.read_name("Image", 2048);
    const ini_parser::IniSection& section = art.section_or_empty(image ? *image : rules.name());
    weapon_offsets::WeaponOffsets& offsets = type.weapon_slots.offsets;
    read(section, offsets.crawling, offsets.elite_crawling);
  }
}

// Weapon 1 reads slot 1 when crawling and slot 3 otherwise. The tables are held by reference and
// must outlive this view.
util::Result<Coordinate> CrawlingFlh::flh(std::uint32_t weapon_index, bool elite, bool crawling) const {
  if (weapon_index > 1) return util::fail("weapon {} has no crawling fire coordinates", weapon_index);
  const std::size_t slot = crawling ? weapon_index : weapon_index + 2;
  return (elite ? elite_table : normal)[slot];
}

}  // namespace rules::zavido_crawling_flh
