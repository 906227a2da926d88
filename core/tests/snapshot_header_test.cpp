/*
 * Checks how a save's header is written, identified, listed and renamed. The tests build a known
 * header, write it with bytes_of, optionally followed by body bytes, and hand the result to the
 * readers. Full reading demands this build's layout, while metadata reading takes no expected
 * layout and also accepts the legacy form. Failures are compared as whole messages, so their
 * wording is part of what is fixed here.
 */
#include "sim/snapshot/header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

using namespace sim::snapshot::header;
namespace save_codec = util::save_codec;
using Bytes = std::vector<std::uint8_t>;

// Four different bytes make a wrong byte order visible in the preamble, where they appear as F1 DE
// BC 9A.
constexpr std::uint32_t kLayout = 0x9ABCDEF1;

// Magic, envelope version and compatibility stay at their defaults, which are this build's own
// values; a test overrides just the one it wants refused.
GameSnapshotHeader header() {
  GameSnapshotHeader h;
  h.layout = kLayout;
  h.description = "Evening";
  h.map_hash = 0x11;
  h.rules_hash = 0x22;
  h.tick = 900;
  h.save_timestamp = 1234;
  h.map_name = "Ridge";
  return h;
}

// Appends the rest directly after the header, the way a snapshot body follows it. The readers must
// stop at the header's end without minding those bytes.
Bytes bytes_of(const GameSnapshotHeader& h, const Bytes& rest = {}) {
  auto bytes = write_header(h);
  EXPECT_TRUE(bytes);
  bytes->insert(bytes->end(), rest.begin(), rest.end());
  return *bytes;
}

// A successful read gives an empty string, so comparing it with an expected message fails cleanly
// instead of reading an error that is not there.
std::string error_of(const SnapshotResult<GameSnapshotHeader>& r) { return r ? "" : r.error().message(); }

TEST(SnapshotHeader, BeginsWithThePreambleAndReadsBack) {
  const Bytes body = bytes_of(header(), {1, 2, 3});
  const Bytes preamble = {'T', 'I', 'L', 'M', 'A', 'R', 'K', 0, 2, 0, 0, 0, 0xF1, 0xDE, 0xBC, 0x9A};
  // The first 16 bytes are 8 of magic, 4 of version 2 and 4 of layout, all at fixed places ahead
  // of the fields of variable length.
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 16), preamble);
  auto read = read_header(body, kLayout);
  ASSERT_TRUE(read) << error_of(read);
  EXPECT_EQ(*read, header());
  EXPECT_TRUE(read->is_compatible(kLayout));
  EXPECT_FALSE(read->is_compatible(kLayout + 1));
}

TEST(SnapshotHeader, IdentificationChecksMagicVersionLayoutAndRulesInThatOrder) {
  GameSnapshotHeader bad_magic = header();
  bad_magic.product_magic[7] = 1;
  // Magic and version are both wrong here, and the magic must be named.
  bad_magic.envelope_version = 3;
  EXPECT_EQ(error_of(read_header(bytes_of(bad_magic), kLayout)),
            "snapshot product identity [84, 73, 76, 77, 65, 82, 75, 1] is not a TILMARk save");
  GameSnapshotHeader version = header();
  version.envelope_version = 3;
  // Version and layout are both wrong here; the version is reported because a foreign version's
  // layout number means nothing to this build.
  version.layout = 1;
  EXPECT_EQ(error_of(read_header(bytes_of(version), kLayout)),
            "snapshot format version 3 is incompatible with this build's version 2");
  EXPECT_EQ(error_of(read_header(bytes_of(header()), 0x80000001)),
            "save layout 0x9abcdef1 does not match this build's 0x80000001");
  GameSnapshotHeader onyx = header();
  // Magic, version and layout all match, so the rules capability alone causes the refusal.
  onyx.compatibility = RulesCompatibility::Onyx;
  EXPECT_FALSE(onyx.is_compatible(kLayout));
  EXPECT_EQ(error_of(read_header(bytes_of(onyx), kLayout)),
            "snapshot capability Onyx does not match this build's Retail");
  const Bytes whole = bytes_of(header());
  // 20 bytes hold the whole preamble plus 4 more: identification passes and decoding the remaining
  // fields then runs out of input.
  EXPECT_EQ(read_header(Bytes(whole.begin(), whole.begin() + 20), kLayout).error().kind(),
            SnapshotError::Kind::DeserializeFailed);
}

TEST(SnapshotHeader, MetadataReadsLegacyAndCurrentHeaders) {
  LegacyGameSnapshotHeader legacy;
  legacy.version = 458;
  legacy.description = "Old";
  legacy.tick = 5;
  auto legacy_bytes = save_codec::serialize(legacy);
  ASSERT_TRUE(legacy_bytes);
  auto listed = read_metadata(*legacy_bytes);
  ASSERT_TRUE(listed) << error_of(listed);
  // The legacy version number is carried over as the layout, with envelope version 1 and Retail
  // rules filled in for what the old header lacks.
  EXPECT_EQ(listed->layout, 458u);
  EXPECT_EQ(listed->envelope_version, 1u);
  EXPECT_EQ(listed->description, "Old");
  EXPECT_EQ(listed->compatibility, RulesCompatibility::Retail);

  GameSnapshotHeader current = header();
  // Envelope version 1 in the current form is still listed, whereas version 3 below is refused.
  current.envelope_version = 1;
  current.layout = 459;
  auto read = read_metadata(bytes_of(current));
  ASSERT_TRUE(read) << error_of(read);
  EXPECT_EQ(*read, current);

  current.envelope_version = 3;
  EXPECT_EQ(error_of(read_metadata(bytes_of(current))),
            "snapshot format version 3 is incompatible with this build's version 2");
}

// The new name is 18 characters against 7, so the body moves back by 11 bytes. Comparing with a
// freshly written header plus the same rest shows that neither the other fields nor the body
// changed.
TEST(SnapshotHeader, RenameReplacesTheDescriptionAndKeepsTheBody) {
  const Bytes rest = {9, 8, 7, 6};
  auto renamed = renamed_body(bytes_of(header(), rest), "A much longer name");
  ASSERT_TRUE(renamed);
  GameSnapshotHeader expected = header();
  expected.description = "A much longer name";
  EXPECT_EQ(*renamed, bytes_of(expected, rest));
}

// Hashes are padded to 16 hex digits, and quotes, backslashes and newlines in map names are
// escaped so a message stays on one line. The saved value comes first, the active or serialized
// one second.
TEST(SnapshotHeader, ErrorMessages) {
  EXPECT_EQ(SnapshotError::map_mismatch(0xAB, 0x1).message(),
            "map hash 0x00000000000000ab does not match active map 0x0000000000000001");
  EXPECT_EQ(SnapshotError::rules_mismatch(2, 3).message(),
            "rules hash 0x0000000000000002 does not match active rules 0x0000000000000003");
  EXPECT_EQ(SnapshotError::map_name_metadata_mismatch("a\"b", "c\\d\n").message(),
            "snapshot header map name \"a\\\"b\" does not match serialized session map name \"c\\\\d\\n\"");
  EXPECT_EQ(SnapshotError::tick_metadata_mismatch(4, 5).message(),
            "snapshot header tick 4 does not match serialized simulation tick 5");
}

}  // namespace
