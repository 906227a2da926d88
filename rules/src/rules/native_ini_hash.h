#pragma once

// The native CRCs of the gameplay INIs of a match and which of them differ
// from the files the retail game ships. The retail CRCs are computed at run
// time from the user's own shipped copies (RetailIniCrcs::from_shipped).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::native_ini_hash {

inline constexpr std::size_t kRetailModeCount = 9;

struct NativeIniHashes {
  std::int32_t rules_hash = 0;
  std::int32_t ai_hash = 0;
  std::int32_t art_hash = 0;

  // The XOR of the three.
  std::int32_t combined() const { return rules_hash ^ ai_hash ^ art_hash; }
  friend bool operator==(const NativeIniHashes&, const NativeIniHashes&) = default;
};

// One INI that not_original names.
struct NativeIni {
  enum class Kind : std::uint8_t { Rules = 0, Modes = 1, Mode = 2, CoopCampaign = 3, Ai = 4, Art = 5 };
  Kind kind = Kind::Rules;
  std::uint8_t mode = 0;  // the 1-based number of one mode INI, for Mode

  static constexpr NativeIni of(Kind kind) { return NativeIni{kind, 0}; }
  static constexpr NativeIni mode_number(std::uint8_t number) { return NativeIni{Kind::Mode, number}; }
  friend bool operator==(const NativeIni&, const NativeIni&) = default;
};

// The CRCs of the retail game's own copies of the thirteen files, each
// absent where the user's install lacks that copy (which then never counts
// as original).
struct RetailIniCrcs {
  std::optional<std::int32_t> rules;
  std::array<std::optional<std::int32_t>, kRetailModeCount> modes{};
  std::optional<std::int32_t> coop;
  std::optional<std::int32_t> ai;
  std::optional<std::int32_t> art;

  // Computed as NativeIniCrcs::compute computes each file's CRC.
  static RetailIniCrcs from_shipped(const ini_parser::IniFile* rules, std::span<const ini_parser::IniFile* const> modes,
                                    const ini_parser::IniFile* coop, const ini_parser::IniFile* ai,
                                    const ini_parser::IniFile* art);

  friend bool operator==(const RetailIniCrcs&, const RetailIniCrcs&) = default;
};

struct NativeIniCrcs {
  std::vector<std::int32_t> mode_crcs;
  std::optional<std::int32_t> coop_crc;
  std::int32_t rules_crc = 0;
  std::int32_t ai_crc = 0;   // digest-checked
  std::int32_t art_crc = 0;  // art_native_crc

  static NativeIniCrcs compute(const ini_parser::IniFile& rules, std::span<const ini_parser::IniFile* const> modes,
                               const ini_parser::IniFile* coop, const ini_parser::IniFile& ai,
                               const ini_parser::IniFile& art);

  // The INIs whose CRC differs from the retail copy's, in the order rules,
  // modes, co-op campaign, AI, art.
  std::vector<NativeIni> not_original(const RetailIniCrcs& retail) const;
  NativeIniHashes hashes() const;

  friend bool operator==(const NativeIniCrcs&, const NativeIniCrcs&) = default;
};

}  // namespace rules::native_ini_hash
