// The Roles and Grants sections of a stage, and the JSON form of their
// records.

#include <array>
#include <string>
#include <string_view>

#include "map/campaign_manifest.h"
#include "map/campaign_manifest/sections.h"
#include "rules/room_inis/json.h"
#include "util/ascii.h"
#include "util/save_codec/json.h"

namespace map::campaign_manifest {
namespace {

namespace json = rules::room_inis::json;

// These spellings must match those of scope_name: to_json writes what scope_name returns, and
// read_scope looks for it here.
constexpr std::array<std::pair<std::string_view, ManifestControlScope>, 2> kScopes = {{
    {"FullControl", ManifestControlScope::FullControl},
    {"UnitsOnly", ManifestControlScope::UnitsOnly},
}};

// Compares the exact spelling, so "unitsonly" is refused.
util::Result<ManifestControlScope> read_scope(const json::Value& value) {
  TILMARK_TRY(const std::string name, json::read_string(value));
  for (const auto& [word, scope] : kScopes) {
    if (name == word) return scope;
  }
  // Serves only to list the accepted names in the error text, so a scope added to kScopes has to
  // be added here as well.
  constexpr std::array<std::string_view, 2> kNames = {"FullControl", "UnitsOnly"};
  return util::fail("{}", util::save_codec::json_detail::unknown_variant(name, kNames).text);
}

}  // namespace

std::string_view scope_name(ManifestControlScope scope) {
  return scope == ManifestControlScope::UnitsOnly ? "UnitsOnly" : "FullControl";
}

std::string to_json(const CampaignRole& role) {
  json::Writer writer;
  writer.begin_object();
  writer.key("name");
  writer.string(role.name);
  writer.key("house");
  writer.string(role.house);
  writer.end_object();
  return writer.take();
}

// The scope is written as its word, not its number, which is the form read_scope expects.
std::string to_json(const CampaignGrant& grant) {
  json::Writer writer;
  writer.begin_object();
  writer.key("role");
  writer.string(grant.role);
  writer.key("house");
  writer.string(grant.house);
  writer.key("scope");
  writer.string(scope_name(grant.scope));
  writer.end_object();
  return writer.take();
}

util::Result<CampaignRole> role_from_json(std::string_view text) {
  TILMARK_TRY(const json::Value value, json::parse(text));
  // The order here fixes what at(0) and at(1) return below, and it is also the order of the
  // positional form: ["Lead","North"] gives the role Lead playing the house North.
  constexpr std::array<std::string_view, 2> kFields = {"name", "house"};
  TILMARK_TRY(const json::Fields fields, json::Fields::read(value, "struct CampaignRole", kFields));
  CampaignRole role;
  TILMARK_TRY(role.name, json::read_string(*fields.at(0)));
  TILMARK_TRY(role.house, json::read_string(*fields.at(1)));
  return role;
}

util::Result<CampaignGrant> grant_from_json(std::string_view text) {
  TILMARK_TRY(const json::Value value, json::parse(text));
  // As with roles, the order must agree with the indices used below and with the order in which
  // to_json writes the members.
  constexpr std::array<std::string_view, 3> kFields = {"role", "house", "scope"};
  TILMARK_TRY(const json::Fields fields, json::Fields::read(value, "struct CampaignGrant", kFields));
  CampaignGrant grant;
  TILMARK_TRY(grant.role, json::read_string(*fields.at(0)));
  TILMARK_TRY(grant.house, json::read_string(*fields.at(1)));
  TILMARK_TRY(grant.scope, read_scope(*fields.at(2)));
  return grant;
}

// Appends to the stage's roles in entry order. Role ids cannot repeat, because split_sections
// allows one Roles section for each stage and refuses repeated keys in it.
ManifestResult<> work_roles(CampaignStage& stage, const Section& section, const std::filesystem::path& file) {
  for (const Entry& entry : section.entries) {
    // Tested before adding, so the 128th role is accepted and the 129th is refused.
    if (stage.roles.size() >= kMaxRoles) {
      return std::unexpected(section.error(file, entry, "too many roles", "Keep at most 128 roles in a stage"));
    }
    // An entry such as "Lead=North" names the role on the left and its house on the right. An
    // empty value fails here, since is_house_name refuses it.
    if (!is_identifier(entry.key) || !is_house_name(entry.value)) {
      return std::unexpected(
          section.error(file, entry, "invalid role or House name", "Use RoleId=HouseId as named in the map"));
    }
    stage.roles.push_back(CampaignRole{entry.key, entry.value});
    track_house(stage, section, entry, entry.value);
  }
  return {};
}

// Needs stage.roles to be complete, so parse calls it only after every Roles section has been
// applied.
ManifestResult<> work_grants(CampaignStage& stage, const Section& section, const std::filesystem::path& file) {
  for (const Entry& entry : section.entries) {
    // The first dot ends the role id, which cannot contain one, while a house name can:
    // "Lead.North.East" means the role Lead and the house North.East.
    const std::size_t dot = entry.key.find('.');
    if (dot == std::string::npos) {
      return std::unexpected(
          section.error(file, entry, "invalid grant key", "Use RoleId.HouseId=FullControl or UnitsOnly"));
    }
    const std::string_view role_id = std::string_view(entry.key).substr(0, dot);
    const std::string_view house = std::string_view(entry.key).substr(dot + 1);
    // Points into stage.roles, which this function does not change, so it stays valid until the
    // grant is stored.
    const CampaignRole* role = nullptr;
    for (const CampaignRole& candidate : stage.roles) {
      if (util::ascii::equals_ignore_case(candidate.name, role_id)) {
        role = &candidate;
        break;
      }
    }
    if (role == nullptr) {
      return std::unexpected(
          section.error(file, entry, "grant names an undeclared role", "Add this role to [Roles <stage>]"));
    }
    // The target must differ from the house the role already plays, ignoring ASCII case. With
    // Lead=North declared, "Lead.north" is refused.
    if (!is_house_name(house) || util::ascii::equals_ignore_case(house, role->house)) {
      return std::unexpected(
          section.error(file, entry, "grant does not name a distinct target House",
                        "Name another House from the map. Control of the role's own House is automatic"));
    }
    const std::optional<ManifestControlScope> scope = choice<ManifestControlScope>(entry.value, kScopes);
    if (!scope) {
      return std::unexpected(section.error(file, entry, "invalid grant scope", "Choose FullControl or UnitsOnly"));
    }
    // The role's name is taken from its declaration, so "lead.South" is stored with the role
    // "Lead". The house keeps the spelling of the key.
    stage.grants.push_back(CampaignGrant{role->name, std::string(house), *scope});
    track_house(stage, section, entry, house);
  }
  return {};
}

}  // namespace map::campaign_manifest
