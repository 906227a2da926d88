/*
 * Turns a seed's INI into normalised seed text by reading it over fresh default options; the
 * section is checked first, so an INI without it fails instead of returning the defaults.
 */
#include "map/rmg/seed_options.h"

#include "map/rmg/options.h"

namespace map::rmg::seed_options {

util::Result<std::string> RmgSeedOptions::normalized_seed_text(const rules::ini_parser::IniFile& ini,
                                                               bool urban_areas) const {
  if (ini.section("RandomMap") == nullptr) return util::fail("the seed has no [RandomMap] section");
  options::RmgOptions options;
  options.apply_sed(ini, urban_areas);
  options.normalize();
  return options.to_sed_bytes(urban_areas);
}

}  // namespace map::rmg::seed_options
