/*
 * Applies one pass to the firestorm settings in rising precedence: stock animations, then resolved
 * references, then the damage coefficient from the INI.
 */
#include "rules/onyx_firestorm.h"

#include "rules/onyx_switch.h"

namespace rules::onyx_firestorm {

void FirestormGlobalRules::read_after_type_data(const ini_parser::IniFile& pass, const FirestormInputs& inputs) {
  // The order must match the input arrays: active, idle, ground, air.
  const std::array<std::optional<std::string>*, 4> anims = {&active_anim_, &idle_anim_, &ground_anim, &air_anim};
  if (inputs.stock) {
    // Overwrites all four, so an unset stock entry clears its animation.
    for (std::size_t i = 0; i < anims.size(); ++i) *anims[i] = (*inputs.stock)[i];
  }
  for (std::size_t i = 0; i < anims.size(); ++i) {
    if (inputs.anims[i]) *anims[i] = *inputs.anims[i];
  }
  // Keeps the outer layer, unlike the animations, because warhead() needs it to tell none from not
  // given.
  if (inputs.warhead) warhead_ = inputs.warhead;
  if (const ini_parser::IniSection* general = pass.section("General")) {
    onyx_switch::not_onyx_read([&] {
      damage_coefficient_ = general->read_onyx_double_bits("DamageToFirestormDamageCoefficient", damage_coefficient_);
    });
  }
}

}  // namespace rules::onyx_firestorm
