#pragma once

// The MIX key material from the settings: config.toml's [assets]
// mix_key_modulus and mix_key_exponent, hexadecimal texts written most
// significant digit first, become the little-endian numbers of
// `MixKeyMaterial`. Both empty gives empty material (enciphered indexes then
// cannot be read).

#include <expected>
#include <string_view>

#include "assets/error.h"
#include "assets/mix_crypto.h"
#include "util/config.h"

namespace assets::mix_key_setting {

// ParseError {"MIX key setting", …} for a non-hexadecimal text or when only
// one of the two is given.
std::expected<mix_crypto::MixKeyMaterial, AssetError> material(std::string_view modulus_hex,
                                                               std::string_view exponent_hex);
std::expected<mix_crypto::MixKeyMaterial, AssetError> material(const util::config::AssetsConfig& settings);

}  // namespace assets::mix_key_setting
