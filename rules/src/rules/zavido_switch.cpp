/*
 * Gathers what decides whether Zavido plays, namely the launch setting, the general value and one
 * deciding key, and leaves the verdict and its log line to the shared extension decision.
 */
#include "rules/zavido_switch.h"

#include "rules/helios_switch.h"

namespace rules::zavido_switch {

using onyx_switch::KeyPair;

ZavidoInputs ZavidoInputs::from_passes(const onyx_switch::KeyReads& reads,
                                       util::extension_setting::ExtensionSetting setting) {
  return ZavidoInputs{reads.zavido_only(), setting};
}

// The first of `keys` stands for all of them, which relies on the collection being ordered
// smallest first.
std::optional<KeyPair> ZavidoInputs::deciding_key(const onyx_switch::KeyReads& projection) const {
  std::optional<KeyPair> stored;
  if (!keys.empty()) stored = *keys.begin();
  return onyx_switch::smaller(std::move(stored), projection.smallest_only(onyx_switch::ReadKind::Zavido));
}

bool ZavidoInputs::decide(std::uint8_t general_zavido, const onyx_switch::KeyReads& projection) const {
  static constexpr helios_switch::ExtensionTexts kTexts{"Zavido", "a Zavido key", kLogTarget};
  return helios_switch::decide_extension(kTexts, setting, general_zavido, deciding_key(projection));
}

}  // namespace rules::zavido_switch
