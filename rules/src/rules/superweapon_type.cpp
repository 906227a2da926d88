#include "rules/superweapon_type.h"

#include "util/panic.h"

namespace rules::superweapon_type {

OnyxSuperWeaponMetadata project(const OnyxSuperWeaponAvailability&, const std::optional<std::string>&,
                                const std::optional<SuperWeaponBuildingRequirements>&, const OnyxSuperWeaponCharge&,
                                const superweapon_influence::SuperWeaponInfluence&,
                                superweapon_targeting::OnyxSuperWeaponTargetingState, const OnyxSuperWeaponLaunch&) {
  util::invariant_failed("OnyxSuperWeaponMetadata::project is not built yet");
}

}  // namespace rules::superweapon_type
