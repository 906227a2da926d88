#include "rules/team_ai_ini.h"

#include "util/ascii.h"

namespace rules::team_ai_ini {

std::string_view debug_name(TeamAiDefinitionSource source) {
  return source == TeamAiDefinitionSource::FixedAimd ? "FixedAimd" : "Scenario";
}

std::string definition_key(std::string_view name) { return util::ascii::uppercase(util::ascii::trim(name)); }

}  // namespace rules::team_ai_ini
