/*
 * Turns an object type's "Wreck" key into its freeze flag through a Zavido read.
 */
#include "rules/zavido_freeze.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::zavido_freeze {

FreezeRules FreezeRules::read(const ini_parser::IniSection& section) {
  return FreezeRules{onyx_switch::zavido_read([&] { return section.read_bool("Wreck", false); })};
}

}  // namespace rules::zavido_freeze
