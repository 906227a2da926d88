#pragma once

// The fire coordinates of crawling (prone) infantry: a normal and an elite
// table of four slots each, read from the infantry type's art section.
//
//   slot 0  primary crawling     slot 2  primary fire
//   slot 1  secondary crawling   slot 3  secondary fire

#include <array>
#include <cstdint>

#include "rules/native_processing/processed_type.h"
#include "rules/weapon_offsets.h"
#include "util/error.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::zavido_crawling_flh {

using weapon_offsets::Coordinate;
using CrawlingTable = std::array<Coordinate, 4>;

// The height of a crawling coordinate that its key does not give.
inline constexpr std::int32_t kCrawlingHeight = 20;

// Fills both tables from one art section; keys that are missing give their
// defaults, so an empty section gives fire (0, 0, 0) and crawling (0, 0, 20).
void read(const ini_parser::IniSection& art, CrawlingTable& normal, CrawlingTable& elite);

// Reads the tables of every infantry type that is not fearless, in the
// family's order, from the art section its "Image" names (its own name when
// not given; a missing section reads as empty). Fearless types keep theirs.
void read_infantry(native_processing::processed_type::FamiliesTable& families, const ini_parser::IniFile& art);

// A view of one type's two tables.
struct CrawlingFlh {
  const CrawlingTable& normal;
  const CrawlingTable& elite_table;

  // The coordinates of weapon 0 (primary) or 1 (secondary): crawling slots
  // 0 and 1, fire slots 2 and 3. A weapon index of 2 or more has no slot and
  // is refused.
  util::Result<Coordinate> flh(std::uint32_t weapon_index, bool elite, bool crawling) const;
};

}  // namespace rules::zavido_crawling_flh
