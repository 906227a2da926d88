#pragma once

// The generator's answer to the seed-options role: a seed's [RandomMap]
// section read over the default options, clamped and written back.

#include "map/source/seed_options_host.h"

namespace map::rmg::seed_options {

class RmgSeedOptions final : public source::SeedOptionsHost {
 public:
  // An error when the INI has no [RandomMap] section.
  util::Result<std::string> normalized_seed_text(const rules::ini_parser::IniFile& ini,
                                                 bool urban_areas) const override;
};

}  // namespace map::rmg::seed_options
