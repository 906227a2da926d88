/*
 * Turns a scenario's INI section into its names and loading-screen settings. Names are held as
 * UTF-16 units: string table text is converted from UTF-8 and cut to a fixed length on the way in,
 * and the save title is converted back to UTF-8 on request. The loading settings and the briefing
 * key are read separately and share nothing with the names but the section.
 */
#include "rules/campaign_loading.h"

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::campaign_loading {
namespace {

constexpr std::size_t kNameUnits = 44;
constexpr std::u16string_view kMissing = u"MISSING:";

// UTF-8 text as UTF-16 up to its first zero unit, at most `limit` units.
std::u16string utf16_units(std::string_view text, std::size_t limit) {
  std::u16string units;
  std::size_t at = 0;
  // Returns false once the limit is reached, which ends the whole conversion.
  auto push = [&](char16_t unit) {
    if (units.size() >= limit) return false;
    units.push_back(unit);
    return true;
  };
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is shortened to the bytes that exist, so the loop
    // below never reads past the end.
    length = std::min(length, text.size() - at);
    // Keeps the payload bits of the lead byte; each following byte adds six more. For C3 A9 the
    // lead gives 3, and 3 shifted by six plus 0x29 is 0xE9.
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    if (code == 0) break;
    if (code >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, giving D83D and DE00. If only one
      // unit still fits, the high half stays alone at the end, and save_title() later shows it as
      // U+FFFD.
      code -= 0x10000;
      if (!push(static_cast<char16_t>(0xD800 + (code >> 10))) ||
          !push(static_cast<char16_t>(0xDC00 + (code & 0x3FF)))) {
        break;
      }
    } else if (!push(static_cast<char16_t>(code))) {
      break;
    }
  }
  return units;
}

// Picks one to four bytes by the size of the code and fills them from the top bits down: 0x20AC
// becomes E2 82 AC. Surrogate values are not filtered here, so the caller has to replace them
// first.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string default_text_color(std::string_view section) {
  // Only the first three characters decide, in any letter case: "SOV01" gives "SovietLoad". A
  // shorter name or another prefix falls through to "AlliedLoad".
  const std::string_view side = section.substr(0, std::min<std::size_t>(3, section.size()));
  if (side.size() == 3) {
    if (util::ascii::equals_ignore_case(side, "sov")) return "SovietLoad";
    if (util::ascii::equals_ignore_case(side, "zud")) return "ZudoLoad";
    if (util::ascii::equals_ignore_case(side, "tut")) return "LightGrey";
  }
  return "AlliedLoad";
}

}  // namespace

void CampaignScenarioNames::apply_ini(const ini_parser::IniFile& ini, std::string_view section,
                                      const assets::csf_file::CsfFile& strings) {
  name_.clear();
  ui_name_.clear();
  const ini_parser::IniSection* found = ini.section(section);
  if (found == nullptr) return;
  name_ = found->read_comma_hex_utf16("Name", u"", 45);
  if (!found->is_present("UIName")) return;
  ui_name_ = found->read_string("UIName", "", 32);
  if (ui_name_.empty()) return;
  // From here the string table wins: its text replaces the name read from "Name", which stands
  // only when "UIName" is absent or empty.
  name_ = utf16_units(strings.text(ui_name_).view(), kNameUnits);
  save_title_ = utf16_units(strings.text(ui_name_ + "Sav").view(), kNameUnits);
  // A title beginning with this marker is not shown to the player as it is; the scenario name
  // stands in for it.
  if (save_title_.size() >= kMissing.size() && std::u16string_view(save_title_).starts_with(kMissing)) {
    save_title_ = name_;
  }
}

std::string CampaignScenarioNames::save_title() const {
  std::string out;
  for (std::size_t i = 0; i < save_title_.size(); ++i) {
    const char16_t unit = save_title_[i];
    // A high unit counts as a pair only when a low one follows. D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600, and the extra increment skips the low half.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < save_title_.size() && save_title_[i + 1] >= 0xDC00 &&
        save_title_[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (save_title_[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

void CampaignLoadingMetadata::apply_ini(const ini_parser::IniFile& ini, std::string_view section) {
  // Clearing first means a missing section or key leaves these texts empty instead of keeping
  // those of an earlier scenario. The brief locations are left out on purpose of this step and
  // keep their values.
  load_message_key_.clear();
  load_briefing_key_.clear();
  background_name_640_.clear();
  background_name_800_.clear();
  background_palette_name_.clear();
  const ini_parser::IniSection* found = ini.section(section);
  {
    // Scoped to this block, so it covers the colour read alone and is gone before the other keys
    // are read.
    const onyx_switch::NotOnyxReads plain;
    const std::string fallback = default_text_color(section);
    load_text_color_ = found != nullptr ? found->read_string("LoadScreenText.Color", fallback, 2048) : fallback;
  }
  // Comes after the colour block because the colour gets its side default even without a section.
  if (found == nullptr) return;
  auto read_text = [&](std::string_view key, std::size_t size, std::string& field) {
    if (found->is_present(key)) field = found->read_string(key, "", size);
  };
  auto read_number = [&](std::string_view key, std::int32_t& field) {
    if (found->is_present(key)) field = found->read_int(key, field);
  };
  read_text("LSLoadMessage", 31, load_message_key_);
  read_text("LSLoadBriefing", 31, load_briefing_key_);
  read_number("LS640BriefLocX", brief_location_640_.first);
  read_number("LS640BriefLocY", brief_location_640_.second);
  read_number("LS800BriefLocX", brief_location_800_.first);
  read_number("LS800BriefLocY", brief_location_800_.second);
  read_text("LS640BkgdName", 64, background_name_640_);
  read_text("LS800BkgdName", 64, background_name_800_);
  read_text("LS800BkgdPal", 64, background_palette_name_);
}

std::optional<std::string> briefing_key(const ini_parser::IniFile& ini, std::string_view section) {
  const ini_parser::IniSection* found = ini.section(section);
  if (found == nullptr || !found->is_present("Briefing")) return std::nullopt;
  // A key that is present but reads as empty still returns a value, so restate_briefing_key()
  // substitutes "Brief:Error" only for a missing section or key.
  return found->read_string("Briefing", "", 256);
}

std::string restate_briefing_key(const ini_parser::IniFile& ini, std::string_view section) {
  return briefing_key(ini, section).value_or("Brief:Error");
}

}  // namespace rules::campaign_loading
