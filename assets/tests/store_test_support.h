#pragma once

// Game folders for asset store tests: MIX archives written by the test MIX
// writer, loose files, and a minimal retail install.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_manager/asset_store.h"
#include "mix_test_writer.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"
#include "util/du2_launch.h"

namespace store_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A MIX archive (newer header, plain index) of the files, in order.
inline Bytes mix(const std::vector<mix_test::File>& files) { return mix_test::write(mix_test::pack(files)); }

inline void write_file(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string as_text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The archives a store needs to open without an issue, each holding one
// file named after it ("<archive>.txt").
inline const std::vector<std::string>& required_archives() {
  static const std::vector<std::string> names = {"du2md.mix", "du2.mix",    "cachemd.mix", "cache.mix",   "localmd.mix",
                                                 "local.mix", "conqmd.mix", "conquer.mix", "cameomd.mix", "cameo.mix"};
  return names;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = base_ / "game";
    mod_ = base_ / "mod";
    fs::create_directories(root_);
    util::du2_launch::configure({});
    test_log::capture().take();
  }
  void TearDown() override { util::du2_launch::configure({}); }

  void archive(const std::string& name, const std::vector<mix_test::File>& files, const fs::path& folder = {}) {
    write_file((folder.empty() ? root_ : folder) / name, mix(files));
  }
  void loose(const std::string& name, std::string_view content, const fs::path& folder = {}) {
    write_file((folder.empty() ? root_ : folder) / name, text(content));
  }
  // Every required archive as a loose file of the game folder.
  void retail_install() {
    for (const std::string& name : required_archives()) archive(name, {{name + ".txt", text(name)}});
  }

  assets::asset_manager::AssetStore open(
      assets::asset_manager::MediaArchiveMode media = assets::asset_manager::MediaArchiveMode::numbered(2)) {
    auto store = assets::asset_manager::AssetStore::create(root_, media);
    if (!store) ADD_FAILURE() << store.error().message();
    return std::move(store).value();
  }
  assets::asset_manager::AssetStore open_with_mod(
      util::onyx_launch::OnyxSetting onyx = util::onyx_launch::OnyxSetting::Auto,
      assets::asset_manager::MediaArchiveMode media = assets::asset_manager::MediaArchiveMode::numbered(2)) {
    auto store = assets::asset_manager::AssetStore::open_startup_archives(root_, mod_, media, onyx, {}, nullptr);
    if (!store) ADD_FAILURE() << store.error().message();
    return std::move(store).value();
  }

  static std::vector<std::string> names(const std::vector<assets::asset_manager::NamedArchive>& archives) {
    std::vector<std::string> out;
    for (const auto& a : archives) out.push_back(a.name);
    return out;
  }

  test_support::TempDir temp_;
  fs::path base_ = temp_.path(), root_, mod_;
};

}  // namespace store_test
