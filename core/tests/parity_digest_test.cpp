#include "sim/parity_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/game_entity.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::parity_digest::ParityDigest;
using sim::parity_digest::ParityDigestSink;

GameEntity unit(std::uint64_t id, std::int32_t health) {
  GameEntity object = GameEntity::new_at_frame_from_constructor_word(
      id, 1, 2, 1, 0, 0, InternedId{0}, health, InternedId{0}, EntityCategory::Unit, 0, 4, false, 0, 0);
  object.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(3);
  object.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(-2);
  return object;
}

// A folder of its own under the system's temporary folder, removed after.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilmark_parity_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ParityDigest, ObjectDigestIsFnvOverHealthAndLeptons) {
  EntityStore store;
  EXPECT_EQ(sim::parity_digest::entity_state_hash(store), 0xCBF29CE484222325ull);
  // Health 50 at x 2 * 256 + 3 and y 1 * 256 - 2.
  store.insert_with_hot(unit(1, 50), HotRow{});
  EXPECT_EQ(sim::parity_digest::entity_state_hash(store), 6452205040102624164ull);
  // A dead object still counts.
  GameEntity dead = unit(2, 0);
  dead.position = {};
  store.insert_with_hot(std::move(dead), HotRow{});
  EXPECT_EQ(sim::parity_digest::entity_state_hash(store), 13402115126819368036ull);
  EXPECT_EQ(ParityDigest::capture(0, store, {}, 0, 0, 0, 0).entity_count, 2u);
}

TEST(ParityDigest, JsonLineKeepsTheKeyOrder) {
  const std::int32_t credits[] = {1000, -5};
  const ParityDigest record = ParityDigest::capture(7, EntityStore{}, credits, 1, 104, 2, 3);
  EXPECT_EQ(record.to_json_line().value(),
            R"({"tick":7,"entity_count":0,"house_count":2,"house_credits":[1000,-5],"rng_index_a":1,)"
            R"("rng_index_b":104,"entity_state_hash":14695981039346656037,"scenario_rng_index_a":2,)"
            R"("scenario_rng_index_b":3})");
  const ParityDigest bare = ParityDigest::capture(0, EntityStore{}, {}, 0, 0, 0, 0);
  EXPECT_NE(bare.to_json_line().value().find(R"("house_count":0,"house_credits":[],)"), std::string::npos);
}

TEST(ParityDigest, WorldRecordReadsTheProcessMainGenerator) {
  sim::world::Simulation a = sim::world::Simulation::construct({.seed = 4, .tick = 9});
  sim::world::Simulation b = sim::world::Simulation::construct({.seed = 4, .tick = 9});
  b.process_main_rng.next_u32();
  EXPECT_EQ(a.state_hash(), b.state_hash());
  const ParityDigest left = a.parity_digest();
  const ParityDigest right = b.parity_digest();
  EXPECT_EQ(left.tick, 9u);
  EXPECT_TRUE(left.rng_index_a != right.rng_index_a || left.rng_index_b != right.rng_index_b);
  EXPECT_EQ(left.scenario_rng_index_a, right.scenario_rng_index_a);
  EXPECT_EQ(left.house_count, 0u);
}

TEST(ParityDigestSink, WritesWholeLinesAndCreatesTheParentFolder) {
  const ScratchFolder scratch;
  const auto path = scratch.path() / "runs" / "one" / "digest.jsonl";
  auto sink = ParityDigestSink::create(path);
  ASSERT_TRUE(sink.has_value()) << sink.error().message();
  const ParityDigest first = ParityDigest::capture(1, EntityStore{}, {}, 0, 0, 0, 0);
  const ParityDigest second = ParityDigest::capture(2, EntityStore{}, {}, 0, 0, 0, 0);
  ASSERT_TRUE(sink->write(first).has_value());
  EXPECT_EQ(contents(path), first.to_json_line().value() + "\n");
  ASSERT_TRUE(sink->write(second).has_value());
  EXPECT_EQ(contents(path), first.to_json_line().value() + "\n" + second.to_json_line().value() + "\n");
  EXPECT_EQ(sink->records_written(), 2u);
  EXPECT_EQ(sink->path(), path);
  // A new sink on the same path keeps the file and writes after it.
  const std::string before = contents(path);
  auto again = ParityDigestSink::create(path);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(contents(path), before);
  ASSERT_TRUE(again->write(first).has_value());
  EXPECT_EQ(contents(path), before + first.to_json_line().value() + "\n");
  EXPECT_EQ(again->records_written(), 1u);
  // A parent that is a file cannot be made.
  EXPECT_FALSE(ParityDigestSink::create(path / "below").has_value());
}

TEST(ParityDigestSink, RefusesLinksAndFilesThatAreNotRegular) {
  const ScratchFolder scratch;
  const auto target = scratch.path() / "target.txt";
  {
    std::ofstream out(target, std::ios::binary);
    out << "kept";
  }
  const auto link = scratch.path() / "link.jsonl";
  std::filesystem::create_symlink(target, link);
  auto linked = ParityDigestSink::create(link);
  ASSERT_FALSE(linked.has_value());
  EXPECT_NE(linked.error().message().find("symbolic link"), std::string::npos) << linked.error().message();
  EXPECT_EQ(contents(target), "kept");
  // A link to nowhere is refused too, and makes no file where it points.
  const auto dangling = scratch.path() / "dangling.jsonl";
  std::filesystem::create_symlink(scratch.path() / "nowhere.jsonl", dangling);
  EXPECT_FALSE(ParityDigestSink::create(dangling).has_value());
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "nowhere.jsonl"));
  // A pipe with no reader and a folder are not files to append to.
  const auto pipe = scratch.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(ParityDigestSink::create(pipe).has_value());
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto piped = ParityDigestSink::create(pipe);
  ::close(reader);
  ASSERT_FALSE(piped.has_value());
  EXPECT_NE(piped.error().message().find("not a regular file"), std::string::npos) << piped.error().message();
  EXPECT_FALSE(ParityDigestSink::create(scratch.path()).has_value());
}

TEST(ParityDigestSink, FromEnvTrimsAndIgnoresBlankValues) {
  const ScratchFolder scratch;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  ::unsetenv("TILMARK_PARITY_DIGEST");
  EXPECT_FALSE(ParityDigestSink::from_env().has_value());
  ::setenv("TILMARK_PARITY_DIGEST", " \t ", 1);
  EXPECT_FALSE(ParityDigestSink::from_env().has_value());
  ::setenv("TILMARK_PARITY_DIGEST", "\xFF", 1);
  EXPECT_FALSE(ParityDigestSink::from_env().has_value());
  ::setenv("TILMARK_PARITY_DIGEST", "  out/digest.jsonl  ", 1);
  auto sink = ParityDigestSink::from_env();
  ::unsetenv("TILMARK_PARITY_DIGEST");
  std::filesystem::current_path(before);
  ASSERT_TRUE(sink.has_value());
  ASSERT_TRUE(sink->has_value());
  EXPECT_EQ((*sink)->path(), "out/digest.jsonl");
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch.path() / "out" / "digest.jsonl"));
}

}  // namespace
