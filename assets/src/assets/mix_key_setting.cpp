/*
 * Converts the two hexadecimal key settings into little-endian byte vectors and wraps them as MIX
 * key material. The settings overload forwards its two texts to the text overload, which checks
 * that both or neither are present before it converts them. A bad digit in either text stops the
 * conversion with an error that names the setting.
 */
#include "assets/mix_key_setting.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace assets::mix_key_setting {
namespace {

// Takes bare digits in either letter case; a "0x" prefix, a space or a sign makes the whole text
// fail.
std::optional<std::uint8_t> digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// The number's bytes, least significant first.
std::expected<std::vector<std::uint8_t>, AssetError> little_endian(std::string_view field, std::string_view hex) {
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2 + 1);
  std::size_t end = hex.size();
  while (end > 0) {
    // Takes digit pairs from the end of the text, so an odd leading digit becomes a byte of its
    // own: "10001" gives 01, 00, 01.
    const std::size_t start = end >= 2 ? end - 2 : 0;
    std::uint8_t byte = 0;
    for (std::size_t i = start; i < end; ++i) {
      const auto value = digit(hex[i]);
      if (!value) {
        return std::unexpected(AssetError::parse("MIX key setting", fmt::format("{} is not hexadecimal", field)));
      }
      byte = static_cast<std::uint8_t>((byte << 4) | *value);
    }
    out.push_back(byte);
    end = start;
  }
  return out;
}

}  // namespace

std::expected<mix_crypto::MixKeyMaterial, AssetError> material(std::string_view modulus_hex,
                                                               std::string_view exponent_hex) {
  // Default-constructed material makes empty() true, which extract_blowfish_key reports as not
  // configured.
  if (modulus_hex.empty() && exponent_hex.empty()) return mix_crypto::MixKeyMaterial();
  if (modulus_hex.empty() || exponent_hex.empty()) {
    return std::unexpected(
        AssetError::parse("MIX key setting", "mix_key_modulus and mix_key_exponent must be set together"));
  }
  auto modulus = little_endian("mix_key_modulus", modulus_hex);
  if (!modulus) return std::unexpected(modulus.error());
  auto exponent = little_endian("mix_key_exponent", exponent_hex);
  if (!exponent) return std::unexpected(exponent.error());
  return mix_crypto::MixKeyMaterial(std::move(*modulus), std::move(*exponent));
}

std::expected<mix_crypto::MixKeyMaterial, AssetError> material(const util::config::AssetsConfig& settings) {
  return material(settings.mix_key_modulus, settings.mix_key_exponent);
}

}  // namespace assets::mix_key_setting
