#pragma once

#include <string>

#include "rules/ini_parser/file.h"
#include "util/error.h"

namespace map::source {

// The random map generator's seed options, as network map checks use them.
// Contract: the answer depends only on the INI and the flag; the same
// options give the same text, whatever the INI's comments, key order or
// out-of-range values. Safe to call from any thread.
class SeedOptionsHost {
 public:
  virtual ~SeedOptionsHost() = default;
  // The default options with the INI's [RandomMap] section read into them,
  // normalised, and written back as seed text (with the UrbanAreas key when
  // `urban_areas`); an error when the INI gives no usable options.
  virtual util::Result<std::string> normalized_seed_text(const rules::ini_parser::IniFile& ini,
                                                         bool urban_areas) const = 0;
};

}  // namespace map::source
