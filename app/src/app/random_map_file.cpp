/*
 * Generates a random map from a share code or INI text, writes it to a file and describes it in a
 * JSON report. The input becomes an options value, and unsupported options are refused before the
 * game archives are opened. Settings, theater tiles, rules and catalogs are then read from the
 * archives and passed to the generator, whose map is exported as text and moved into place. The
 * desktop entry chooses the game and mod folders from the configuration and then takes the same
 * path.
 */
#include "app/random_map_file.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "map/map_export.h"
#include "map/rmg/catalogs.h"
#include "map/rmg/driver.h"
#include "map/rmg/emit.h"
#include "map/rmg/extras.h"
#include "map/rmg/settings.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/theater.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "rules/overlay_types.h"
#include "rules/retail_sources/selection.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"
#include "rules/theater.h"
#include "skirmish_modes/game_mode.h"
#include "skirmish_modes/roster.h"
#include "util/config.h"
#include "util/file_system.h"
#include "util/safe_path.h"
#include "util/sha256.h"

namespace app::random_map_file {
namespace {

namespace rmg = map::rmg;
using assets::asset_manager::AssetStore;

// Only the prefix is judged, with its letters in either case, so "qr1-" passes as well as "QR1-".
// The length test keeps the four index reads in range. Whether the rest is a sound code is left to
// the decoder.
bool is_share_code(std::string_view text) {
  if (text.size() < 4) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(text[0]) == 'Q' && upper(text[1]) == 'R' && text[2] == '1' && text[3] == '-';
}

// The skirmish mode's INI, once the mode allows random maps.
util::Result<rules::ini_parser::IniFile> skirmish_mode_ini(const AssetStore& store) {
  auto modes = skirmish_modes::roster::skirmish_modes_from_assets(store);
  if (!modes) return util::fail("{}", modes.error().message());
  const auto* mode = skirmish_modes::game_mode::default_skirmish_mode(*modes);
  if (mode == nullptr) return util::fail("the selected mode catalog has no Skirmish game mode");
  // Checked before the mode's INI is read, so a mode that forbids random maps ends the preparation
  // early.
  if (!mode->random_maps_allowed)
    return util::fail("GameMode={} in {} does not allow random maps", mode->id,
                      skirmish_modes::roster::modes_ini_name(store));
  auto ini = util::with_context(rules::retail_sources::select_mode_ini(store, mode->override_file),
                                "could not read GameMode={} rules ({})", mode->id, mode->override_file);
  if (!ini) return std::unexpected(std::move(ini.error()));
  // A mode may have no INI of its own, which is not an error; an empty INI then takes its place.
  return std::move(*ini).value_or(rules::ini_parser::IniFile());
}

// The theater letter a building's body picture may carry as its second
// letter.
char theater_letter(std::string_view theater) { return theater == "SNOW" ? 'A' : 'T'; }

// A building's body art: its art section's Image (else its name) as a
// picture of the store, as written, in the theater's letter or the generic.
rmg::tech_catalog::ArtExists body_art_in(const AssetStore& store, const rules::ini_parser::IniFile& art,
                                         std::string_view theater) {
  // The store and the art are captured by reference, so the returned function must not outlive
  // them. The letter is worked out now and kept by value.
  return [&store, &art, letter = theater_letter(theater)](std::string_view type) {
    std::string image(type);
    if (const auto* section = art.section(type)) {
      if (const auto value = section->raw_value("Image")) {
        const std::string_view trimmed = rules::ini_value::strtrim_ascii(*value);
        // A blank Image value counts as none, and the type's own name stays.
        if (!trimmed.empty()) image = std::string(trimmed);
      }
    }
    const auto found = [&](const std::string& name) { return store.resolve_ref(name + ".shp").has_value(); };
    if (found(image)) return true;
    // A name of one character has no second letter to replace.
    if (image.size() < 2) return false;
    // For an image "GXAB" in the SNOW theater the names tried are GXAB, then GAAB, then GGAB; in
    // another theater the middle one is GTAB.
    for (const char c : {letter, 'G'}) {
      std::string lettered = image;
      lettered[1] = c;
      if (found(lettered)) return true;
    }
    return false;
  };
}

struct Prepared {
  rmg::settings::RmgSettings settings;
  rmg::driver::ResolvedTheaterInputs theater;
  rmg::tile_blocks::TheaterTileBlocks blocks;
  rmg::catalogs::Catalogs catalogs;
};

// What a generation reads from the game files: the settings, the options'
// theater with its tiles and blocks, the rules prepared with the skirmish
// mode's INI and the catalogs.
util::Result<Prepared> prepare(AssetStore& store, const rmg::options::RmgOptions& options) {
  // The mode comes first, so its refusal is reported before the rules are loaded.
  TILMARK_TRY(rules::ini_parser::IniFile mode_ini, skirmish_mode_ini(store));
  auto sources = rules::retail_sources::RetailRulesSources::select(store);
  if (!sources) return std::unexpected(std::move(sources.error()).context("the game's rules are not loaded"));
  // Both sound registries are default-constructed; no sound definitions are read for a generation.
  auto owner = std::move(*sources).into_owner(std::make_shared<const rules::sound_ini::SoundRegistry>(),
                                              std::make_shared<const rules::sound_ini::EvaRegistry>());
  if (!owner) return std::unexpected(std::move(owner.error()).context("the game's rules are not loaded"));

  Prepared out;
  out.settings = rmg::settings::RmgSettings::load(store);
  const std::string_view theater_name = rmg::emit::theater_name(options.theater);
  auto theater = util::with_context(map::theater::load_theater_for_play(store, theater_name, false),
                                    "random map: theater {} unavailable", theater_name);
  if (!theater) return std::unexpected(std::move(theater.error()));

  // Must run before prepared_random_map_rules is asked for its layers below. The mode's INI and
  // the theater name go in here, so the rule set built from those layers belongs to this theater
  // and mode.
  if (auto prepared = owner->prepare_random_map_preview(mode_ini, theater_name, true); !prepared)
    return std::unexpected(prepared.error().with_context("Random-map Rules preparation failed"));
  const auto* layers = owner->prepared_random_map_rules();
  if (layers == nullptr) return util::fail("the random map's theater or rules are unavailable");
  auto rule_set = rules::ruleset::RuleSet::from_processed_rules(*layers);
  if (!rule_set) return std::unexpected(rule_set.error().with_context("the random map's rules do not build"));

  // Refers into the owner, which therefore has to stay alive until the catalogs are prepared.
  const rules::ini_parser::IniFile& art = owner->fixed_art();
  // A list the rules do not name counts as empty, so the derelict types can be worked out without
  // a separate failure case.
  const auto listed = [&](std::string_view key) {
    const std::vector<std::string>* list = rule_set->type_references.list(key);
    return list != nullptr ? *list : std::vector<std::string>{};
  };
  const std::vector<std::string> derelicts = rmg::extras::derelict_types_from_lists(
      rule_set->build_const_types(), listed("BuildBarracks"), rule_set->build_tech, listed("BuildWeapons"));
  // Needs the settings loaded above as well as the rule set and derelict types, so it can only
  // come after them.
  out.catalogs = rmg::catalogs::prepare(out.settings, options,
                                        {*layers, art, owner->reads_onyx_way(), &*rule_set, derelicts, theater_name,
                                         body_art_in(store, art, theater_name)});

  const rules::theater::TheaterDef* def = rules::theater::theater_def(theater_name);
  // Stays empty when the theater has no definition or the store lacks its INI. The tile ids are
  // then resolved from the tilesets and an empty text, and the preparation does not fail at this
  // point.
  std::string theater_ini;
  if (def != nullptr) {
    if (const auto bytes = store.get_ref(rules::theater::theater_ini_name(store, def->base_name)))
      theater_ini.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  const rmg::tiles::TileIds tiles = rmg::tiles::TileIds::resolve(*theater, theater_ini);
  // Passed on when the rule set carries no overlay registry, so the theater inputs can be built
  // either way.
  const auto empty_overlays = rules::overlay_types::OverlayTypeRegistry::empty();
  out.theater = rmg::driver::ResolvedTheaterInputs::from_theater(
      theater->tilesets, tiles, rule_set->land, rule_set->overlays ? *rule_set->overlays : empty_overlays,
      rule_set->general.cliff_back_impassability, out.settings.extras);
  out.blocks = rmg::tile_blocks::TheaterTileBlocks::build(
      theater->tilesets, [&store](std::string_view name) { return store.get_ref(name); });
  // Reported here, before the generator runs, so a theater with incomplete cliffs fails with a
  // message that names the cause.
  if (const auto missing = out.blocks.missing_cliff_tile(theater->tilesets, tiles.cliffs.cliff_set))
    return util::fail("random map: {}", missing->message());
  return out;
}

// The text at the path through a ".part" sibling moved over it.
util::Result<void> write_over(const std::filesystem::path& output, std::string_view text) {
  std::filesystem::path part = output;
  // Appended to the whole name, so "a.map" gives "a.map.part" in the same folder. The rename then
  // stays within one folder, and an existing output keeps its old content until the new text is
  // complete.
  part += ".part";
  const auto failed = [&](std::string cause) { return util::fail("could not write {}: {}", output.string(), cause); };
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (!file) return failed(fmt::format("cannot create {}", part.string()));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the state is tested, because buffered bytes may reach the disk only now and a
    // full disk would show up here. The rename below then works on a closed file.
    file.close();
    if (!file) return failed(fmt::format("cannot write {}", part.string()));
  }
  if (auto moved = util::file_system::rename_over(part, output); !moved) return failed(moved.error().message());
  return {};
}

}  // namespace

// Tells the two input forms apart by the share code's prefix. Text that has the prefix but does
// not decode is an error and is not tried as INI.
util::Result<map::rmg::options::RmgOptions> options_from_input(std::string_view input) {
  using map::rmg::options::RmgOptions;
  const std::string_view text = rules::ini_value::strtrim_ascii(input);
  if (is_share_code(text)) {
    auto decoded = RmgOptions::from_share_code(RmgOptions{}, text, false);
    if (!decoded) return util::fail("the share code is damaged or cut short");
    return std::move(decoded->first);
  }
  // Trimming removed any final line feed, so one is put back to end the last line.
  auto ini = rules::ini_parser::IniFile::from_str(std::string(text) + "\n");
  // Text that does not parse and text without the section both end as a null section and share one
  // message.
  const rules::ini_parser::IniSection* section = ini ? ini->section("RandomMap") : nullptr;
  if (section == nullptr) return util::fail("the input is neither a share code (QR1-…) nor .SED text with [RandomMap]");
  // A seed has to be named, or the map would silently be made from the default one.
  if (!section->raw_value("Seed")) return util::fail("the .SED text names no [RandomMap] Seed");
  RmgOptions options;
  // Applied over default options, and normalized afterwards so that the values just read are
  // covered too.
  options.apply_sed(*ini, false);
  options.normalize();
  return options;
}

// Lets through theaters 0 and 1 with no urban setting and with every extra at zero. Both entry
// points call it on the parsed options, whichever input form they came from.
util::Result<void> refuse_unsupported(const map::rmg::options::RmgOptions& options) {
  if (options.theater != 0 && options.theater != 1)
    return util::fail("theater {} is not a random-map theater (0 temperate, 1 snow)", options.theater);
  if (options.tilm_urban) return util::fail("random-map rooms do not take Urban Presence (TilmUrban) yet");
  for (std::size_t k = 0; k < map::rmg::extras::kExtraCount; ++k)
    if (options.extras.get(k) != 0) return util::fail("random-map rooms do not take the Extras yet");
  return {};
}

// The ordered JSON type keeps the keys as inserted, where the library's default type would sort
// them by name. Dumping without an indent gives a single line.
std::string RandomMapReport::to_json() const {
  nlohmann::ordered_json json;
  json["code"] = code;
  json["sha256"] = sha256;
  json["byte_length"] = byte_length;
  json["seed"] = seed;
  json["players"] = players;
  return json.dump();
}

// Nothing is written until the map has been generated and has a start for each player, so a
// failure before that leaves the output path untouched.
util::Result<RandomMapReport> generate_into(std::string_view input, const std::filesystem::path& output,
                                            const GameFolders& folders) {
  TILMARK_TRY(map::rmg::options::RmgOptions options, options_from_input(input));
  TILMARK_TRY_VOID(refuse_unsupported(options));

  auto opened =
      AssetStore::open_startup_archives(folders.game, folders.mod, assets::asset_manager::MediaArchiveMode::numbered(2),
                                        AssetStore::OnyxSetting::Auto, AssetStore::ArchiveNames{}, nullptr);
  if (!opened) return util::fail("the game files are not loaded: {}", opened.error().message());
  AssetStore store = std::move(*opened);
  // Done before anything is prepared, since all the reads below go through this store.
  store.open_for_play();
  TILMARK_TRY(Prepared prepared, prepare(store, options));

  auto run = rmg::driver::generate_map(options, prepared.settings, prepared.theater, prepared.blocks,
                                       prepared.catalogs.objects());
  if (!run) return util::fail("{}", run.error().message());
  const auto players = static_cast<std::uint32_t>(options.num_players);
  // A map short of start positions is refused rather than saved: with 8 players and 2 starts
  // missing, the message says there is no room for 2 of its 8 players.
  if (run->map().missing_starts != 0)
    return util::fail("the map has no room for {} of its {} players; try another seed or a larger size",
                      run->map().missing_starts, players);

  // No picture is rendered here, so the map is exported without a preview.
  const std::string text =
      map::map_export::multiplayer_map_text(run->map().map, fmt::format("Random Map {}", options.seed_u16()), 2,
                                            std::max<std::uint32_t>(players, 2), nullptr, nullptr);
  // The file is opened in binary mode, so its bytes are exactly this text, and the hash and length
  // reported below match the file.
  TILMARK_TRY_VOID(write_over(output, text));
  // The code is made from the parsed options, so .SED input gets a share code in its report as
  // well.
  return RandomMapReport{options.share_code(false), util::sha256::sha256_hex(text), text.size(), options.seed_u16(),
                         players};
}

util::Result<std::string> run_desktop(std::string_view input, const std::string& output,
                                      const std::optional<launch::mod_switch::ModSwitch>& mod) {
  // The input is refused before anything else is read.
  TILMARK_TRY(map::rmg::options::RmgOptions options, options_from_input(input));
  TILMARK_TRY_VOID(refuse_unsupported(options));
  TILMARK_TRY(util::config::GameConfig config, util::config::GameConfig::load());
  config.use_du2_mode(false);
  GameFolders folders{config.paths.du2_dir, std::nullopt};
  // The configured mod applies unless a switch is given. UseMod replaces the name and any other
  // switch clears it, so passing no switch differs from passing one that selects no mod.
  std::optional<std::string> name = config.paths.mod_name();
  if (mod) {
    if (const auto* use = std::get_if<launch::mod_switch::UseMod>(&*mod)) {
      name = use->folder;
    } else {
      name.reset();
    }
  }
  if (name) {
    // The name is joined as a single folder name below the mods folder, and one that does not
    // qualify is refused before the disk is asked about it.
    const auto folder = util::safe_path::join_component(config.paths.mods_dir(), *name);
    if (!folder) return util::fail("the mod {} is not one folder name", *name);
    std::error_code ec;
    // With an error code argument the check does not throw; a path that cannot be examined counts
    // as missing.
    if (!std::filesystem::is_directory(*folder, ec))
      return util::fail("the mod folder {} is missing", folder->string());
    folders.mod = *folder;
  }
  // Takes the raw input and parses it again; the options parsed above serve only for the early
  // refusal.
  TILMARK_TRY(RandomMapReport report, generate_into(input, output, folders));
  return report.to_json();
}

}  // namespace app::random_map_file
