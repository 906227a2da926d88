#pragma once

// The campaigns the campaign menus offer: each campaign's id, first
// scenario, CD, final movie, menu texts and hover sound, and whether it is
// enabled or for debugging only. Built from an outside client's campaign
// catalog, or read from the battle INI's [Battles] list over the registry
// already held.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/csf_file.h"
#include "rules/ini_parser.h"

namespace rules::campaigns {

// The longest campaign id, in characters.
inline constexpr std::size_t kIdChars = 24;

// A campaign's menu description: none, a string-table key looked up when
// shown, or literal text.
class Description {
 public:
  enum class Kind : std::uint8_t { None, Key, Text };

  Description() = default;
  static Description key(std::string key) { return Description(Kind::Key, std::move(key)); }
  static Description text(std::string text) { return Description(Kind::Text, std::move(text)); }

  Kind kind() const { return kind_; }
  const std::string& value() const { return value_; }

  friend bool operator==(const Description&, const Description&) = default;

 private:
  Description(Kind kind, std::string value) : kind_(kind), value_(std::move(value)) {}
  Kind kind_ = Kind::None;
  std::string value_;  // empty for None
};

// One campaign of an outside client's catalog, as the client install reads it.
struct ClientCampaign {
  std::string_view id;
  std::string_view scenario;
  std::string_view final_movie;
  std::int32_t cd = -1;
  bool enabled = true;
};

class CampaignDefinition {
 public:
  const std::string& id() const { return id_; }
  const std::string& scenario() const { return scenario_; }
  const std::string& summary() const { return summary_; }
  // Empty when none was set (an empty sound means silence too).
  std::string_view hover_sound() const { return hover_sound_ ? std::string_view(*hover_sound_) : std::string_view(); }
  const std::optional<std::string>& hover_sound_setting() const { return hover_sound_; }
  std::int32_t cd() const { return cd_; }
  std::int32_t final_movie() const { return final_movie_; }
  bool enabled() const { return enabled_; }
  bool debug_only() const { return debug_only_; }
  const Description& description_setting() const { return description_; }

  // The description shown: a key's text from the string table (the key
  // itself without one), cut below 128 UTF-16 code units.
  std::string description(const assets::csf_file::CsfFile* strings) const;

  friend bool operator==(const CampaignDefinition&, const CampaignDefinition&) = default;

 private:
  friend class CampaignRegistry;

  Description description_;
  std::string id_;
  std::string scenario_;
  std::string summary_;
  std::optional<std::string> hover_sound_;
  std::int32_t cd_ = -1;
  std::int32_t final_movie_ = -1;
  bool enabled_ = true;
  bool debug_only_ = false;
};

class CampaignRegistry {
 public:
  // One definition per client campaign, in the client's order.
  static CampaignRegistry from_client(std::span<const ClientCampaign> campaigns, std::span<const std::string> movies);

  // Reads [Battles] of the battle INI: each listed campaign is updated (by
  // its id, ignoring ASCII case) or appended, then read from its own section.
  void apply_ini(const ini_parser::IniFile& battle, std::span<const std::string> movies);

  // The first definition whose id equals the text, ignoring ASCII case.
  std::optional<std::size_t> find_index(std::string_view id) const;
  const CampaignDefinition* get(std::size_t index) const;
  const std::vector<CampaignDefinition>& iter() const { return definitions_; }
  bool is_empty() const { return definitions_.empty(); }
  bool is_client_catalog() const { return client_catalog_; }

 private:
  std::vector<CampaignDefinition> definitions_;
  bool client_catalog_ = false;
};

}  // namespace rules::campaigns
