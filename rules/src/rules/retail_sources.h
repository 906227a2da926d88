#pragma once

// The records of the gameplay INIs handed out by the rules sources: one
// selected INI before and after include expansion, and the identity of each
// file read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/asset_manager/resolved_asset_file.h"
#include "rules/ini_directives.h"
#include "rules/ini_parser.h"
#include "util/ini_roots.h"

namespace rules::retail_sources {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::retail_sources";

// The identity of one INI file read.
struct IniSourceIdentity {
  std::string logical_name;    // the name asked for (an include's identity)
  std::string source_archive;  // the store's source description
  std::int32_t entry_id = 0;
  std::size_t payload_len = 0;
  std::string source_sha256;  // 64 lower-case hexadecimal digits

  // The compact JSON object with the five members in this order.
  std::string to_json() const;

  friend bool operator==(const IniSourceIdentity&, const IniSourceIdentity&) = default;
};

// One selected gameplay INI.
struct SelectedIni {
  ini_parser::IniFile ini;       // after include expansion: what the rules read
  ini_parser::IniFile physical;  // exactly as parsed from its source
  IniSourceIdentity source;
  std::vector<IniSourceIdentity> included;  // in load order
  std::vector<ini_directives::DirectiveDiagnostic> diagnostics;

  // A selection read without expansion: both files equal, no lists.
  static SelectedIni unexpanded(ini_parser::IniFile physical, IniSourceIdentity source);
};

IniSourceIdentity source_identity(std::string_view logical_name,
                                  const assets::asset_manager::AssetResolutionRef& resolved);

// Whether the AI INI of a match is the stock one: lockstep play without
// computer seats, no active mod, and the AI root in force (the bound room's
// when it pins roots, else the store's) the default name, ignoring ASCII case.
bool match_ai_file(const util::ini_roots::IniRoots& roots_in_force, bool mod_folder_active, bool lockstep,
                   bool computer_seats);
// The same for a store: its gameplay roots in force and its mod folder.
bool match_ai_file(const assets::asset_manager::AssetStore& store, bool lockstep, bool computer_seats);

}  // namespace rules::retail_sources

#include "rules/retail_sources/folder_files.h"
#include "rules/retail_sources/shipped_inis.h"
