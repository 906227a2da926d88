#pragma once

// The super weapon family pass and the readers of the Onyx super weapon
// records that it calls. The pass decides when each reader runs and what it
// is given; the readers own the keys and defaults of their records.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/sound_ini.h"
#include "rules/superweapon_targeting.h"
#include "rules/superweapon_type.h"

namespace rules::native_processing::pass_families {

// The Onyx super weapon record readers, in the order the pass calls them.
// `kind` is the effective kind ("IronCurtain" arrives as "Protect"), none
// when the section gives no "Type". Each reader reads only its own record's
// keys from the section it is given, every read an Onyx read.
class OnyxSuperWeaponReaders {
 public:
  virtual ~OnyxSuperWeaponReaders() = default;

  // Reads the targeting keys; while the state is not initialised it applies
  // the kind's defaults first. Marks it initialised and gives whether it was
  // not (the type's first read).
  virtual bool read_targeting(superweapon_targeting::OnyxSuperWeaponTargetingState& state,
                              const ini_parser::IniSection& section, const std::optional<std::string>& kind) = 0;
  virtual void initialize_eva(superweapon_type::OnyxSuperWeaponPresentation& presentation,
                              const std::optional<std::string>& kind, const sound_ini::EvaRegistry& eva) = 0;
  virtual void initialize_messages(superweapon_type::OnyxSuperWeaponPresentation& presentation,
                                   const std::optional<std::string>& kind) = 0;
  virtual void read_eva(superweapon_type::OnyxSuperWeaponPresentation& presentation,
                        const ini_parser::IniSection& section, const sound_ini::EvaRegistry& eva) = 0;
  virtual void initialize_cursors(onyx_mouse_cursor::SuperWeaponCursors& cursors,
                                  const std::optional<std::string>& kind) = 0;
  virtual void read_cursors(onyx_mouse_cursor::SuperWeaponCursors& cursors, const ini_parser::IniSection& section,
                            const onyx_mouse_cursor::MouseCursors& table) = 0;
  // Stores the resolved "SW.Animation" and the message colour scheme, then
  // reads the other presentation keys.
  virtual void read_presentation(superweapon_type::OnyxSuperWeaponPresentation& presentation,
                                 const ini_parser::IniSection& section,
                                 const superweapon_type::ResolvedReference& animation, std::int32_t color_scheme) = 0;
  virtual void read_allowance(superweapon_type::OnyxSuperWeaponAvailability& availability,
                              const ini_parser::IniSection& section) = 0;
  // The house lists, each name resolved to a country index by `country`.
  virtual void read_houses(superweapon_type::OnyxSuperWeaponAvailability& availability,
                           const ini_parser::IniSection& section,
                           const std::function<std::int32_t(std::string_view)>& country) = 0;
  virtual void read_shots(superweapon_type::OnyxSuperWeaponAvailability& availability,
                          const ini_parser::IniSection& section) = 0;
  // The launch record's current paradrop table and lightning lists (clouds,
  // bolts, debris, sounds), the defaults of this pass's reads.
  virtual superweapon_type::OnyxParaDropTable paradrop_table(const superweapon_type::OnyxSuperWeaponLaunch& launch) = 0;
  virtual std::array<std::optional<std::vector<std::string>>, 4> lightning_lists(
      const superweapon_type::OnyxSuperWeaponLaunch& launch) = 0;
  virtual void initialize_american_paradrop(superweapon_type::OnyxParaDropTable& table,
                                            const std::vector<superweapon_type::TechnoTypeReference>& infantry,
                                            const std::vector<std::int32_t>& counts) = 0;
  // The paradrop keys, given the sides' names and the countries' (name,
  // side index) pairs in allocation order.
  virtual void read_paradrop(superweapon_type::OnyxParaDropTable& table, const ini_parser::IniSection& section,
                             const std::vector<std::string>& side_names,
                             const std::vector<std::pair<std::string, std::int32_t>>& countries) = 0;
  virtual void read_launch(superweapon_type::OnyxSuperWeaponLaunch& launch, const ini_parser::IniSection& section,
                           const std::optional<std::string>& kind, bool first,
                           superweapon_type::OnyxSuperWeaponLaunchReads reads) = 0;
  virtual void read_charge(superweapon_type::OnyxSuperWeaponCharge& charge, const ini_parser::IniSection& section) = 0;
};

// The readers of the records' own modules; the paradrop reader resolves its
// aircraft and type lists through the processor.
std::unique_ptr<OnyxSuperWeaponReaders> owned_onyx_super_weapon_readers(pass_processor::RulesPassProcessor& processor);

// One pass over the super weapon types with the given record readers.
void process_super_weapon_family(pass_processor::RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                                 const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds,
                                 OnyxSuperWeaponReaders& readers);

}  // namespace rules::native_processing::pass_families
