/*
 * Inspects a game folder and reports what it finds. inspect mounts the folder as an AssetStore and
 * sorts the mount's issues into required and optional, then inspect_store probes the string table,
 * the ini files, the music and the sounds through that store. check_and_write_report turns the
 * findings into files and derives the exit status from the required list alone. Findings are
 * collected rather than returned as errors, so one missing item does not hide the next.
 */
#include "app/game_data_check.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "assets/asset_manager/asset_store.h"
#include "assets/csf_file.h"
#include "assets/opus_file.h"
#include "rules/audio_sources.h"
#include "rules/retail_sources/selection.h"
#include "rules/theme_ini.h"
#include "util/file_system.h"

namespace app::game_data_check {
namespace {

namespace fs = std::filesystem;
using assets::asset_manager::AssetStore;

// The lines joined by CR LF, with no break after the last.
std::string joined(const std::vector<std::string>& lines) {
  // Two lines "a" and "b" give "a\r\nb"; an empty list gives an empty text, so a report without
  // findings is an empty file.
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// Whether any sample of the sound registry ships as an Opus file.
bool sounds_ship_as_opus(const AssetStore& store) {
  const auto definitions = rules::audio_sources::AudioDefinitions::select(store);
  bool found = false;
  definitions.sounds->visit_sample_names([&](std::string_view sample) {
    // Once one sample is found, the test of found spares the store lookup for the remaining names.
    if (!found && store.get_ref(assets::opus_file::override_name(sample))) found = true;
  });
  return found;
}

void inspect_store(AssetStore& store, InstallReport& report) {
  bool onyx = store.onyx_applies();
  // A mounted onyx.mix counts even when the store itself says that Onyx does not apply; the result
  // steers which string table is loaded.
  for (const auto& archive : store.archives()) onyx = onyx || archive.name == "onyx.mix";
  auto csf = assets::csf_file::CsfFile::load_active([&](std::string_view name) { return store.get_ref(name); }, onyx);
  if (!csf) {
    report.required.push_back(fmt::format("du2md.csf: {}", csf.error().message()));
  } else {
    // The language is set only when a string table loads; otherwise it stays empty and
    // language.txt is written empty.
    report.language = csf->table.language();
  }
  const auto& roots = store.ini_roots();
  // All three files are tried even after a failure, so each missing one gets its own line.
  for (const std::string& name : {roots.rules, roots.art, roots.ai}) {
    if (auto selected = rules::retail_sources::select_ini(store, name); !selected) {
      report.required.push_back(fmt::format("{}: {}", name, selected.error().message()));
    }
  }
  // This changes the store, so the music and sound lookups after it run with these archives
  // registered where that succeeded.
  if (auto neutral = store.register_neutral_archives(); !neutral) {
    report.optional.push_back(fmt::format("neutral shell archives: {}", neutral.error().message()));
  }
  for (std::string& missing : rules::theme_ini::missing_install_music(store))
    report.optional.push_back(std::move(missing));
  auto audio = store.load_audio_index();
  if (!audio) {
    // Two ways to lack sound: an error while loading the index is reported as it is, while a plain
    // false is reported only if no registered sample ships as an Opus file either.
    report.optional.push_back(fmt::format("audio.idx / audio.bag: {}", audio.error().message()));
  } else if (!*audio && !sounds_ship_as_opus(store)) {
    report.optional.push_back("audio.idx / audio.bag: sound bank unavailable");
  }
}

}  // namespace

InstallReport inspect(const fs::path& folder) {
  InstallReport report;
  auto inspected = AssetStore::inspect_install(folder, assets::asset_manager::MediaArchiveMode::numbered(2));
  if (!inspected) {
    // Without a store nothing more can be probed, so this one required finding is the whole
    // report.
    report.required.push_back(fmt::format("{}: {}", folder.string(), inspected.error().message()));
    return report;
  }
  auto& [store, issues] = *inspected;
  for (const auto& issue : issues) {
    (issue.required ? report.required : report.optional).push_back(fmt::format("{}: {}", issue.name, issue.message));
  }
  inspect_store(store, report);
  return report;
}

util::Result<int> check_and_write_report(const fs::path& folder, const fs::path& reports) {
  // The inspection cannot fail as a call; a folder that cannot be mounted still leads to written
  // reports and status 1.
  const InstallReport report = inspect(folder);
  std::error_code ec;
  fs::create_directories(reports, ec);
  if (ec) return std::unexpected(util::Error(ec.message()).context("create game-data report directory"));
  const std::array<std::pair<std::string_view, std::string>, 3> files = {{
      {"required.txt", joined(report.required)},
      {"optional.txt", joined(report.optional)},
      {"language.txt", report.language ? std::to_string(*report.language) : std::string()},
  }};
  for (const auto& [name, text] : files) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The bytes go to a staged file in the same directory, which then takes the final name by a
    // rename. The three files are replaced one after another, so an error on the second leaves the
    // first already new.
    auto written = util::file_system::write_staged(
        reports, bytes, [&](const fs::path& staged) { return util::file_system::rename_over(staged, reports / name); });
    if (!written) return std::unexpected(util::Error(written.error().message()).context(fmt::format("write {}", name)));
  }
  return report.required.empty() ? 0 : 1;
}

}  // namespace app::game_data_check
