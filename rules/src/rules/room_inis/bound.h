#pragma once

// A room INI pack bound on one peer: the pack proved against its manifest,
// every gameplay INI and included file rebuilt from the pack and the peer's
// own shipped copies, the roots parsed and (when Onyx plays) expanded
// exactly as the capturing peer did. Installed in the asset store as its
// room INI source, it serves the room's files first: a file the room binds
// is read from the room, a file the room declares absent is absent.
//
// A binding never changes once made; it is shared by reference counting and
// read from any thread.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_manager/asset_store.h"
#include "assets/asset_manager/room_ini_sources.h"
#include "assets/shared_bytes.h"
#include "rules/retail_sources.h"
#include "rules/room_inis/pack.h"
#include "util/error.h"
#include "util/ini_roots.h"

namespace rules::room_inis {

class BoundRoomInis final : public assets::asset_manager::RoomIniSources {
 public:
  using SelectedIni = retail_sources::SelectedIni;

  // Binds against the store's roots, or against the official gameplay files
  // of its INI profile when the room plays an official ruleset.
  static util::Result<BoundRoomInis> bind_for_room(const assets::asset_manager::AssetStore& store,
                                                   const RoomIniManifest& manifest, std::span<const std::uint8_t> body,
                                                   std::string_view mode_ini, bool use_official_files);
  // Binds against the given roots (pinned by the result), else the store's
  // own. The store is only read. The thread's Onyx reading mode is set for
  // the binding and restored afterwards.
  static util::Result<BoundRoomInis> bind_with_roots(const assets::asset_manager::AssetStore& store,
                                                     const RoomIniManifest& manifest,
                                                     std::span<const std::uint8_t> body, std::string_view mode_ini,
                                                     std::optional<util::ini_roots::IniRoots> roots);

  // The room's entry for a gameplay INI (the name lower-cased): null when
  // the name is not a slot of the room, else the slot's selected INI or
  // nothing for a slot the room leaves absent.
  const std::optional<SelectedIni>* get(std::string_view name) const;

  // The room INI source of the asset store.
  std::optional<util::ini_roots::IniRoots> gameplay_roots() const override { return gameplay_roots_override_; }
  // For names ending ".ini" (any case): the bytes bound to the name's include
  // identity (borrowed), or the absent marker; names the room does not know
  // are not claimed.
  assets::asset_manager::RoomIniAnswer raw(std::string_view name) const override;

  // While installed, whether the active mod supplies the rules INI, as the
  // capturing peer saw it.
  bool mod_rules() const { return mod_rules_; }
  // The bound identities in ASCII upper case, empty ones left out.
  const std::set<std::string, std::less<>>& bound_names() const { return bound_names_; }
  const std::map<std::string, std::optional<SelectedIni>, std::less<>>& selected_inis() const { return selected_inis_; }
  const std::map<std::string, std::optional<assets::shared_bytes::SharedBytes>, std::less<>>& bound_files() const {
    return bound_files_;
  }

 private:
  BoundRoomInis() = default;

  std::optional<util::ini_roots::IniRoots> gameplay_roots_override_;
  std::map<std::string, std::optional<SelectedIni>, std::less<>> selected_inis_;
  std::map<std::string, std::optional<assets::shared_bytes::SharedBytes>, std::less<>> bound_files_;
  std::set<std::string, std::less<>> bound_names_;
  bool mod_rules_ = false;
};

// The room bound to the store, when its room INI source is one.
const BoundRoomInis* bound_room(const assets::asset_manager::AssetStore& store);

}  // namespace rules::room_inis
