// Seeds for the save codec targets: a mode byte, then records written by the
// codec itself in their saved or JSON form.

#include <cstdint>
#include <string>
#include <vector>

#include "../save_codec_records.h"
#include "../saved_records.h"
#include "test_support/fuzz_seeds.h"
#include "util/save_codec/save_codec.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

// Writes records with the codec and puts a mode byte in front, giving two targets inputs that
// already parse. Each seed function fills its records, serializes them to the saved form or JSON,
// and tags the result with the mode that reads that form. Because the bytes come from the codec
// itself, the seeds follow its format whenever they are generated again.
Bytes with_mode(std::uint8_t mode, Bytes body) {
  body.insert(body.begin(), mode);
  return body;
}

Bytes with_mode(std::uint8_t mode, const std::string& body) { return with_mode(mode, Bytes(body.begin(), body.end())); }

save_codec_fuzz::Record filled_record() {
  using namespace save_codec_fuzz;
  Record r;
  r.flag = true;
  r.byte = 7;
  r.wide = -5;
  r.mask = 0x1234;
  r.text = "spice";
  // Gives orders one element of each of four alternatives, so the seed holds differing tags and
  // payload shapes.
  r.orders = {Stop{}, codec_test::Cell{3, -4}, Attack{9, true, {1, 2}},
              std::pair<std::uint32_t, std::string>{5, "tag"}};
  r.sets = {{1, {2, 3}}};
  r.sections = {{"General", {"a", "b"}}};
  r.by_id = {{codec_test::InternedId{4}, codec_test::Cell{1, 2}}};
  r.keys = {{"k", "v"}};
  r.empties.resize(2);
  r.speeds = {Speed::Fast, Speed::Slow};
  r.legacy.a = 3;
  r.legacy.name = std::optional<std::string>("old");
  r.legacy.names = {"x"};
  // Pairs a present second value with an absent one, so both forms of the optional are written.
  r.legacy.timing = {{-1, 2}, {3, std::nullopt}};
  r.tree.children.resize(2);
  r.tree.next = std::make_unique<Tree>();
  r.tree.label = "root";
  return r;
}

std::vector<Seed> save_codec_seeds() {
  namespace sc = util::save_codec;
  using namespace save_codec_fuzz;
  std::vector<Seed> seeds;
  const Record filled = filled_record();
  seeds.push_back({"record-default.bin", with_mode(0, sc::serialize(Record{}).value())});
  seeds.push_back({"record-filled.bin", with_mode(0, sc::serialize(filled).value())});
  // The same bytes as the filled seed; only the mode byte differs, sending them to another reader.
  seeds.push_back({"record-previous.bin", with_mode(1, sc::serialize(filled).value())});
  // Reuses the filled values where the JSON record has the same fields, but builds its own smaller
  // tree.
  JsonRecord json;
  json.legacy = filled.legacy;
  json.orders = filled.orders;
  json.by_id = filled.by_id;
  json.keys = filled.keys;
  json.tree.label = "leaf";
  json.speed = Speed::Normal;
  seeds.push_back({"record.json", with_mode(2, sc::to_json_text(json).value())});
  std::vector<Tree> trees(2);
  trees[0].children.resize(1);
  seeds.push_back({"trees.bin", with_mode(3, sc::serialize(trees).value())});
  return seeds;
}

std::vector<Seed> saved_records_seeds() {
  namespace sc = util::save_codec;
  using namespace saved_records_fuzz;
  Records r;
  // A fixed generator seed keeps the written bytes the same from run to run.
  r.rng = sim::rng::SimRng(12345);
  r.names = util::synced::Synced<std::vector<std::string>>(std::vector<std::string>{"a", "b"});
  std::vector<Seed> seeds;
  seeds.push_back({"records.bin", with_mode(0, sc::serialize(r).value())});
  // Mode 1 selects the previous-form reader in the saved records target, and default records keep
  // this input small.
  seeds.push_back({"records-previous.bin", with_mode(1, sc::serialize(Records{}).value())});
  seeds.push_back({"records.json", with_mode(2, sc::to_json_text(r).value())});
  return seeds;
}

const Register kSaveCodec("save_codec_reader", save_codec_seeds);
const Register kSavedRecords("saved_records_fuzz", saved_records_seeds);

}  // namespace
