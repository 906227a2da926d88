/*
 * Computes the CRCs of a match's INIs and of the retail copies, compares the two sets file by
 * file, and folds the match's CRCs into three hashes. from_shipped and compute have to use the
 * same CRC function for a given file, or an unchanged copy would be reported as different.
 */
#include "rules/native_ini_hash.h"

#include "rules/art_data.h"
#include "util/wrapping.h"

namespace rules::native_ini_hash {
namespace {

// A missing retail CRC counts as a difference.
bool differs(std::int32_t crc, const std::optional<std::int32_t>& retail) { return !retail || *retail != crc; }

}  // namespace

RetailIniCrcs RetailIniCrcs::from_shipped(const ini_parser::IniFile* rules,
                                          std::span<const ini_parser::IniFile* const> modes,
                                          const ini_parser::IniFile* coop, const ini_parser::IniFile* ai,
                                          const ini_parser::IniFile* art) {
  RetailIniCrcs crcs;
  if (rules != nullptr) crcs.rules = rules->native_crc();
  // Modes past the ninth are ignored; a missing or null one leaves its CRC absent.
  for (std::size_t i = 0; i < modes.size() && i < kRetailModeCount; ++i) {
    if (modes[i] != nullptr) crcs.modes[i] = modes[i]->native_crc();
  }
  if (coop != nullptr) crcs.coop = coop->native_crc();
  if (ai != nullptr) crcs.ai = ai->digest_checked_crc();
  if (art != nullptr) crcs.art = art_data::art_native_crc(*art);
  return crcs;
}

NativeIniCrcs NativeIniCrcs::compute(const ini_parser::IniFile& rules,
                                     std::span<const ini_parser::IniFile* const> modes, const ini_parser::IniFile* coop,
                                     const ini_parser::IniFile& ai, const ini_parser::IniFile& art) {
  NativeIniCrcs crcs;
  crcs.mode_crcs.reserve(modes.size());
  for (const ini_parser::IniFile* mode : modes) {
    // A null mode cannot be skipped, because a CRC's position stands for its mode number.
    util::check_invariant(mode != nullptr, "every mode INI of a match is present");
    crcs.mode_crcs.push_back(mode->native_crc());
  }
  if (coop != nullptr) crcs.coop_crc = coop->native_crc();
  crcs.rules_crc = rules.native_crc();
  crcs.ai_crc = ai.digest_checked_crc();
  crcs.art_crc = art_data::art_native_crc(art);
  return crcs;
}

std::vector<NativeIni> NativeIniCrcs::not_original(const RetailIniCrcs& retail) const {
  std::vector<NativeIni> out;
  if (differs(rules_crc, retail.rules)) out.push_back(NativeIni::of(NativeIni::Kind::Rules));
  // Modes are compared by position, which needs exactly nine. With eight, one Modes entry stands
  // for the whole set; with nine and the third changed, the result names mode 3.
  if (mode_crcs.size() == kRetailModeCount) {
    for (std::size_t i = 0; i < kRetailModeCount; ++i) {
      if (differs(mode_crcs[i], retail.modes[i]))
        out.push_back(NativeIni::mode_number(static_cast<std::uint8_t>(i + 1)));
    }
  } else {
    out.push_back(NativeIni::of(NativeIni::Kind::Modes));
  }
  // A match without a co-op INI is listed too, even if the retail copy is absent as well.
  if (!coop_crc || differs(*coop_crc, retail.coop)) out.push_back(NativeIni::of(NativeIni::Kind::CoopCampaign));
  if (differs(ai_crc, retail.ai)) out.push_back(NativeIni::of(NativeIni::Kind::Ai));
  if (differs(art_crc, retail.art)) out.push_back(NativeIni::of(NativeIni::Kind::Art));
  return out;
}

NativeIniHashes NativeIniCrcs::hashes() const {
  std::int32_t rules_hash = rules_crc;
  // The sum wraps on overflow and does not depend on the order of the modes.
  for (std::int32_t crc : mode_crcs) rules_hash = util::wrapping::add(rules_hash, crc);
  if (coop_crc) rules_hash = util::wrapping::add(rules_hash, *coop_crc);
  return NativeIniHashes{rules_hash, ai_crc, art_crc};
}

}  // namespace rules::native_ini_hash
