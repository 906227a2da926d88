/*
 * Builds the records that tell which INI was read and from where, and decides whether a match uses
 * the stock AI file. The store overload of that test only gathers the roots and the mod state for
 * the other one.
 */
#include "rules/retail_sources.h"

#include <nlohmann/json.hpp>

#include "util/ascii.h"
#include "util/sha256.h"

namespace rules::retail_sources {

std::string IniSourceIdentity::to_json() const {
  // The ordered variant keeps insertion order, so the order of these assignments is the order in
  // the output.
  nlohmann::ordered_json json;
  json["logical_name"] = logical_name;
  json["source_archive"] = source_archive;
  json["entry_id"] = entry_id;
  json["payload_len"] = payload_len;
  json["source_sha256"] = source_sha256;
  // Texts that are not UTF-8 cannot throw here: they are written with
  // replacement characters.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

SelectedIni SelectedIni::unexpanded(ini_parser::IniFile physical, IniSourceIdentity source) {
  // Braced initializers run left to right, so the copy into ini is made before physical is moved
  // from.
  SelectedIni selected{physical, std::move(physical), std::move(source), {}, {}};
  return selected;
}

IniSourceIdentity source_identity(std::string_view logical_name,
                                  const assets::asset_manager::AssetResolutionRef& resolved) {
  return IniSourceIdentity{std::string(logical_name), std::string(resolved.source), resolved.id, resolved.bytes.size(),
                           util::sha256::sha256_hex(resolved.bytes)};
}

bool match_ai_file(const util::ini_roots::IniRoots& roots_in_force, bool mod_folder_active, bool lockstep,
                   bool computer_seats) {
  if (!lockstep || computer_seats || mod_folder_active) return false;
  // A default-constructed IniRoots supplies the stock name, so no second copy of it is kept here.
  return util::ascii::equals_ignore_case(roots_in_force.ai, util::ini_roots::IniRoots{}.ai);
}

bool match_ai_file(const assets::asset_manager::AssetStore& store, bool lockstep, bool computer_seats) {
  return match_ai_file(gameplay_roots_in_force(store), store.mod_folder().has_value(), lockstep, computer_seats);
}

}  // namespace rules::retail_sources
