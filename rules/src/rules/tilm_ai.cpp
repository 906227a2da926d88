#include "rules/tilm_ai.h"

namespace rules::tilm_ai {

ini_cow::IniCow mod_scenario_root(ini_cow::IniCow root) {
  const ini_parser::IniSection* general = root->section("General");
  if (general != nullptr && general->get("TilmAI")) return root;
  ini_parser::IniFile file = std::move(root).into_owned();
  if (ini_parser::IniSection* section = file.section_mut("General")) {
    section->set("TilmAI", "no");
  } else {
    ini_parser::IniSection added("General");
    added.set("TilmAI", "no");
    file.replace_first_section(std::move(added));
  }
  return ini_cow::IniCow::owned(std::move(file));
}

}  // namespace rules::tilm_ai
