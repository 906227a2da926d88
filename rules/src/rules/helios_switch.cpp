/*
 * Ranks the sources that settle whether an extension plays: the launch setting beats [General],
 * which beats the presence of a key. Stored keys and the projection's keys are reduced to one
 * deciding pair, both the last test and the evidence named in the log.
 */
#include "rules/helios_switch.h"

#include <string>

#include "util/log.h"

namespace rules::helios_switch {

using onyx_switch::KeyPair;
using util::extension_setting::ExtensionSetting;

bool decide_extension(const ExtensionTexts& texts, ExtensionSetting setting, std::uint8_t general,
                      const std::optional<KeyPair>& key) {
  if (setting == ExtensionSetting::On) {
    util::log::info(texts.target, "{} plays in this game: the {} setting is On", texts.name, texts.name);
    return true;
  }
  if (setting != ExtensionSetting::Auto) {
    if (key) {
      util::log::info(texts.target, "{} stays off in this game, as the {} setting Off says: [{}] {} is {}", texts.name,
                      texts.name, key->first, key->second, texts.key_of);
    }
    return false;
  }
  if (general == onyx_switch::kGeneralYes) {
    util::log::info(texts.target, "{} plays in this game: [General] {}=yes", texts.name, texts.name);
    return true;
  }
  if (general == onyx_switch::kGeneralNo) {
    if (texts.general_no == GeneralNoLog::Always) {
      util::log::info(texts.target, "{} stays off for this game: [General] {}=no", texts.name, texts.name);
    } else if (key) {
      util::log::info(texts.target, "{} stays off in this game, as [General] {}=no says: [{}] {} is {}", texts.name,
                      texts.name, key->first, key->second, texts.key_of);
    }
    return false;
  }
  // Reached only under Auto, with a general that is neither yes nor no; any other value leaves the
  // choice to the key.
  if (key) {
    util::log::info(texts.target, "{} plays in this game: [{}] {} is {}", texts.name, key->first, key->second,
                    texts.key_of);
    return true;
  }
  return false;
}

HeliosInputs HeliosInputs::from_passes(const onyx_switch::KeyReads& reads, ExtensionSetting setting) {
  HeliosInputs inputs{reads.helios_only(), setting};
  // The marker shares the set with the real keys, so it is saved along with them; deciding_key
  // must skip it or it could pass for a Helios key.
  inputs.keys.insert(marker());
  return inputs;
}

KeyPair HeliosInputs::marker() {
  using namespace std::string_literals;
  // The s suffix keeps the full length; built from a plain literal, each text would end at its
  // leading zero byte and be empty.
  return KeyPair{"\0TILM"s, "\0current"s};
}

bool HeliosInputs::saved_with_switches() const { return keys.contains(marker()); }

std::optional<KeyPair> HeliosInputs::deciding_key(const onyx_switch::KeyReads& projection) const {
  const KeyPair mark = marker();
  std::optional<KeyPair> stored;
  // Taking the first pair that is not the marker as the smallest relies on keys iterating in
  // ascending order.
  for (const KeyPair& pair : keys) {
    if (pair != mark) {
      stored = pair;
      break;
    }
  }
  return onyx_switch::smaller(std::move(stored), projection.smallest_only(onyx_switch::ReadKind::Helios));
}

bool HeliosInputs::decide(std::uint8_t general_helios, const onyx_switch::KeyReads& projection) const {
  static constexpr ExtensionTexts kTexts{"Helios", "a Helios key", kLogTarget};
  return decide_extension(kTexts, setting, general_helios, deciding_key(projection));
}

}  // namespace rules::helios_switch
