#pragma once

// Game folders for the rules sources tests: the archives a store needs,
// shipped INIs in "expandmd01.mix" and in "localmd.mix" nested in
// "du2md.mix", loose game-folder files, and a mod folder; with the digest,
// base64 and error checks those tests share.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/tests/store_test_support.h"
#include "util/base64.h"
#include "util/error.h"
#include "util/onyx_launch.h"
#include "util/sha256.h"

namespace room_test {

using Bytes = std::vector<std::uint8_t>;
using Files = std::vector<mix_test::File>;
using util::onyx_launch::OnyxSetting;

inline Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }
inline std::span<const std::uint8_t> span_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline std::string digest(std::string_view s) { return util::sha256::sha256_hex(s); }
inline std::string base64_of(std::string_view s) { return util::base64::base64_encode(span_of(s)); }

template <class T>
void expect_error(const util::Result<T>& result, std::string_view message) {
  ASSERT_FALSE(result) << message;
  EXPECT_EQ(result.error().message(), message);
}

class RoomStoreTest : public store_test::StoreTest {
 protected:
  // The retail install: `expansion` in "expandmd01.mix" (left out when
  // empty), `local` in "localmd.mix" nested in "du2md.mix", `base_local` in
  // "local.mix" nested in "du2.mix".
  void install(const Files& expansion, const Files& local = {}, const Files& base_local = {}) {
    if (!expansion.empty()) archive("expandmd01.mix", expansion);
    Files local_files = local;
    local_files.push_back({"localmd.txt", bytes("localmd")});
    Files base_files = base_local;
    base_files.push_back({"local.txt", bytes("local")});
    archive("du2md.mix", {{"localmd.mix", store_test::mix(local_files)}, {"du2md.txt", bytes("du2md")}});
    archive("du2.mix", {{"local.mix", store_test::mix(base_files)}, {"du2.txt", bytes("du2")}});
    for (std::string name : {"cachemd.mix", "cache.mix", "conqmd.mix", "conquer.mix", "cameomd.mix", "cameo.mix"}) {
      archive(name, {{name + ".txt", bytes(name)}});
    }
  }
  void loose_file(const std::string& name, std::string_view content) { loose(name, content); }
  void mod_file(const std::string& name, std::string_view content) { loose(name, content, mod_); }

  assets::asset_manager::AssetStore open_store(OnyxSetting onyx = OnyxSetting::Off, bool with_mod = false) {
    if (with_mod) std::filesystem::create_directories(mod_);
    auto store = assets::asset_manager::AssetStore::open_startup_archives(
        root_, with_mod ? std::optional(mod_) : std::nullopt, assets::asset_manager::MediaArchiveMode::numbered(2),
        onyx, {}, nullptr);
    if (!store) ADD_FAILURE() << store.error().message();
    return std::move(store).value();
  }
};

// The retail install with small rules, art and AI INIs and "mode.ini" in
// "expandmd01.mix".
class RootInisTest : public RoomStoreTest {
 protected:
  const std::string rules_ = "[General]\nName=Rules\n";
  const std::string art_ = "[Tank]\nImage=TANK\n";
  const std::string ai_ = "[AI]\nX=1\n";

  void SetUp() override {
    RoomStoreTest::SetUp();
    install({{"rulesmd.ini", bytes(rules_)},
             {"artmd.ini", bytes(art_)},
             {"aimd.ini", bytes(ai_)},
             {"mode.ini", bytes("[Mode]\nA=1\n")}});
  }
};

}  // namespace room_test
