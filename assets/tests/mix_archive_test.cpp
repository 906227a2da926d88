/*
 * Builds MIX archives in memory, and one on disk, to check how MixArchive opens, searches, nests
 * and validates them. Opening only demands that the header and index fit in the data; an entry
 * reaching past the body is let in and fails later, at lookup. Opening also sorts the index by
 * signed id, which the bisecting lookups depend on. validate_complete_layout is a separate,
 * stricter step that also judges flags, checksum, duplicate ids and every byte between entries, so
 * many archives refused there still open normally.
 */
#include "assets/mix_archive.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "mix_test_writer.h"

namespace {

using assets::AssetError;
using assets::mix_archive::MixArchive;
using assets::mix_archive::MixEntry;
using mix_test::Bytes;
using mix_test::Header;

// Folds every outcome into one string, so a comparison shows at once whether the archive opened,
// failed in its header or failed in another way.
std::string header_reason(const std::expected<MixArchive, AssetError>& r) {
  if (r) return "opened";
  if (const auto* e = r.error().get<AssetError::InvalidMixHeader>()) return e->reason;
  return "other: " + r.error().message();
}

std::string as_text(std::optional<std::span<const std::uint8_t>> bytes) {
  if (!bytes) return "<none>";
  return std::string(bytes->begin(), bytes->end());
}

const std::vector<mix_test::File> kFiles = {
    {"rulesmd.ini", mix_test::text_bytes("[General]")},
    {"artmd.ini", mix_test::text_bytes("[Art]")},
    {"local.mix", mix_test::text_bytes("nested?")},
};

TEST(MixArchive, AllThreeHeaderFormsOpenAndFindFilesByName) {
  for (Header header : {Header::Classic, Header::Plain, Header::Enciphered}) {
    auto archive =
        MixArchive::from_bytes(mix_test::write(mix_test::pack(kFiles, header)), mix_test::test_key().material());
    ASSERT_TRUE(archive) << archive.error().message();
    EXPECT_EQ(archive->entry_count(), 3u);
    EXPECT_EQ(as_text(archive->get_by_name("RULESMD.INI")), "[General]");
    EXPECT_EQ(as_text(archive->get_by_name("artmd.ini")), "[Art]");
    EXPECT_EQ(as_text(archive->get_by_name("missing.ini")), "<none>");
    EXPECT_FALSE(archive->container_path());
  }
  auto classic = MixArchive::from_bytes(mix_test::write(mix_test::pack(kFiles, Header::Classic)));
  // A classic header takes 6 bytes and each index entry 12. The plain form below puts 4 bytes of
  // flags in front, hence 10.
  EXPECT_EQ(classic->body_offset(), 6u + 36u);
  EXPECT_EQ(classic->flags(), 0);
  auto plain = MixArchive::from_bytes(mix_test::write(mix_test::pack(kFiles, Header::Plain, 1)));
  EXPECT_EQ(plain->body_offset(), 10u + 36u);
  EXPECT_EQ(plain->flags(), 1);
  // Three enciphered entries take 42 bytes, rounded up to 48.
  auto enciphered = MixArchive::from_bytes(mix_test::write(mix_test::pack(kFiles, Header::Enciphered)),
                                           mix_test::test_key().material());
  // 4 bytes of flags, 80 of key block and 48 of enciphered header and index make 132.
  EXPECT_EQ(enciphered->body_offset(), 132u);
  EXPECT_EQ(enciphered->flags(), MixArchive::kFlagEnciphered);
  // The three texts hold 9, 5 and 7 bytes; the padding of the enciphered index is not counted.
  EXPECT_EQ(enciphered->body_size(), 21u);
}

TEST(MixArchive, ShortAndInconsistentHeadersAreRefused) {
  struct Case {
    Bytes bytes;
    std::string reason;
  };
  // A non-zero first word is read as a classic entry count, while zero there announces the newer
  // form with flags. Two entries need 6 + 2 * 12 = 30 bytes.
  Bytes classic_short = {2, 0, 0, 0, 0, 0};  // two entries announced, none present
  // The count of 65535 needs 10 + 65535 * 12 = 786430 bytes, so it must be checked against the
  // data before the index is read.
  Bytes plain_absurd = {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  const Case cases[] = {
      {{}, "File too small: 0 bytes (need at least 4)"},
      {{1, 0, 0}, "File too small: 3 bytes (need at least 4)"},
      {{1, 0, 0, 0}, "File too small for old-header MIX header"},
      {classic_short, "File too small for 2 old-header index entries: need 30 bytes"},
      {{0, 0, 0, 0}, "File too small for new-format unencrypted header"},
      {plain_absurd, "File too small for 65535 index entries: need 786430 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(header_reason(MixArchive::from_bytes(c.bytes)), c.reason);
  }

  Bytes enciphered(83, 0);
  // This sets the cipher flag in the upper half of the flags word. The 83 bytes are one short of
  // the 4 of flags plus the 80 of key block.
  enciphered[2] = 2;
  EXPECT_EQ(header_reason(MixArchive::from_bytes(enciphered, mix_test::test_key().material())),
            "File too small for RSA key block: 83 bytes (need at least 84)");
  // 91 bytes leave 7 after the key block, one less than the first 8-byte cipher block, which holds
  // the entry count.
  enciphered.resize(91, 0);
  EXPECT_EQ(header_reason(MixArchive::from_bytes(enciphered, mix_test::test_key().material())),
            "File too small for encrypted index header");
  // Without key material the key step fails first.
  auto unkeyed = MixArchive::from_bytes(enciphered);
  ASSERT_FALSE(unkeyed);
  EXPECT_TRUE(unkeyed.error().is<AssetError::MixDecryptionError>());
}

TEST(MixArchive, EncipheredIndexLongerThanTheDataIsRefused) {
  Bytes bytes = mix_test::write(mix_test::pack(kFiles, Header::Enciphered));
  bytes.resize(84 + 40);  // the deciphered header asks for 48 index bytes
  EXPECT_EQ(header_reason(MixArchive::from_bytes(bytes, mix_test::test_key().material())),
            "File too small for encrypted index: 124 bytes (need 132)");
  // Archives of an entry-less index and an exactly-sized classic index open.
  EXPECT_TRUE(
      MixArchive::from_bytes(mix_test::write(mix_test::pack({}, Header::Enciphered)), mix_test::test_key().material()));
  auto exact = MixArchive::from_bytes(mix_test::write(mix_test::Layout{Header::Classic, 0, {{5, 0, 0}}, {}, 0}));
  ASSERT_TRUE(exact);
  // 6 bytes of header and one 12-byte entry with no body: an index ending exactly at the end of
  // the data is accepted.
  EXPECT_EQ(exact->data().size(), 18u);
}

TEST(MixArchive, IndexIsSortedBySignedIdStablyAndSearchedByBisection) {
  mix_test::Layout layout;
  layout.body = mix_test::text_bytes("ABCDEFG");
  // Each row is id, offset and size, and the offset picks one letter, so the text found tells
  // which duplicate was returned.
  layout.index = {
      {7, 0, 1},                                       // A
      {5, 1, 1},                                       // B
      {static_cast<std::int32_t>(0x80000001u), 2, 1},  // C, negative
      {5, 3, 1},                                       // D
      {5, 4, 1},                                       // E
      {1, 5, 1},                                       // F
  };
  auto archive = MixArchive::from_bytes(mix_test::write(layout));
  ASSERT_TRUE(archive);
  const std::vector<MixEntry> sorted(archive->entries().begin(), archive->entries().end());
  // Taken as signed, 0x80000001 is the lowest id and comes first; an unsigned order would put it
  // last. The three entries with id 5 keep their written order B, D, E, which decides the one a
  // lookup lands on.
  const std::vector<MixEntry> expected = {
      {static_cast<std::int32_t>(0x80000001u), 2, 1}, {1, 5, 1}, {5, 1, 1}, {5, 3, 1}, {5, 4, 1}, {7, 0, 1},
  };
  EXPECT_EQ(sorted, expected);
  // Size 6: the first probe is index 3, the second of the equal ids.
  EXPECT_EQ(as_text(archive->get_by_id(5)), "D");
  EXPECT_EQ(as_text(archive->get_by_id(static_cast<std::int32_t>(0x80000001u))), "C");
  EXPECT_EQ(as_text(archive->get_by_id(7)), "A");
  // 6 lies between the present ids 5 and 7, so the search has to run out inside the index and not
  // at its edge.
  EXPECT_FALSE(archive->contains_id(6));
}

TEST(MixArchive, LargeIndexesSortAsAStableSortDoes) {
  std::mt19937 random(5);
  mix_test::Layout layout;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    // Few distinct ids, both signs, so equal ids are common.
    const auto id = static_cast<std::int32_t>((random() % 64) * 0x0F0F0F0Fu);
    // The offset records the original position, so two equal ids that change places show up in the
    // comparison. Size 0 means no body is needed.
    layout.index.push_back({id, i, 0});
  }
  std::vector<MixEntry> expected = layout.index;
  std::stable_sort(expected.begin(), expected.end(), [](const MixEntry& a, const MixEntry& b) { return a.id < b.id; });
  auto archive = MixArchive::from_bytes(mix_test::write(layout));
  ASSERT_TRUE(archive);
  EXPECT_EQ(std::vector<MixEntry>(archive->entries().begin(), archive->entries().end()), expected);
}

TEST(MixArchive, EntriesOutsideTheDataAreFoundOnlyByContainsId) {
  mix_test::Layout layout;
  layout.body = Bytes(8, 'x');
  // In a body of 8 bytes, entry 1 ends at 9, one too far, and entry 2 has an offset and size whose
  // sum does not fit in 32 bits. Entry 3 ends exactly at 8 and must still be found.
  layout.index = {{1, 4, 5}, {2, 0xFFFFFFFF, 0xFFFFFFFF}, {3, 0, 8}};
  auto archive = MixArchive::from_bytes(mix_test::write(layout));
  ASSERT_TRUE(archive);
  for (std::int32_t id : {1, 2}) {
    EXPECT_TRUE(archive->contains_id(id));
    EXPECT_FALSE(archive->get_by_id(id));
    EXPECT_FALSE(archive->get_shared_by_id(id));
    auto nested = archive->nested_archive_by_id(id);
    // The outer result is a success and the inner one is empty: an entry that cannot be reached
    // counts as no nested archive, not as an error.
    ASSERT_TRUE(nested);
    EXPECT_FALSE(*nested);
  }
  EXPECT_EQ(as_text(archive->get_by_id(3)), "xxxxxxxx");
}

TEST(MixArchive, NestedArchivesShareTheParentBytesAndPath) {
  // The inner archive is enciphered and nested_archive_by_id takes only an id, so it opens only if
  // the parent passes on the key material given to load.
  const Bytes inner =
      mix_test::write(mix_test::pack({{"inner.ini", mix_test::text_bytes("inside")}}, Header::Enciphered));
  const Bytes outer = mix_test::write(
      mix_test::pack({{"readme.txt", mix_test::text_bytes("hello")}, {"local.mix", inner}, {"bad.mix", {1, 0}}}));
  // The process id keeps test runs at the same time from writing the same file.
  const auto path = std::filesystem::temp_directory_path() / ("tilmark_mix_" + std::to_string(::getpid()) + ".mix");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(outer.data()), outer.size());

  auto archive = MixArchive::load(path, mix_test::test_key().material());
  std::filesystem::remove(path);  // the mapping outlives the name
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_TRUE(archive->data().is_mapped());
  ASSERT_TRUE(archive->container_path());
  EXPECT_EQ(*archive->container_path(), path.string());

  auto nested = archive->nested_archive_by_id(assets::mix_hash::mix_id("LOCAL.MIX"));
  ASSERT_TRUE(nested && *nested);
  const MixArchive& local = **nested;
  EXPECT_EQ(as_text(local.get_by_name("inner.ini")), "inside");
  // A nested archive reports the path of the file on disk that holds it, not a name of its own.
  EXPECT_EQ(local.container_path(), archive->container_path());
  const auto whole = archive->get_by_name("local.mix");
  EXPECT_EQ(local.data().data(), whole->data());  // no copy

  // In contrast to an entry out of range, one that is present but is no valid archive yields an
  // error.
  auto bad = archive->nested_archive_by_id(assets::mix_hash::mix_id("bad.mix"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "Invalid MIX archive: File too small: 2 bytes (need at least 4)");

  auto shared = archive->get_shared_by_id(assets::mix_hash::mix_id("readme.txt"));
  ASSERT_TRUE(shared);
  EXPECT_TRUE(shared->is_mapped());
  EXPECT_EQ(std::string(shared->deref().begin(), shared->deref().end()), "hello");

  const MixArchive copy = archive->to_owned();
  // The same address shows that to_owned shares the bytes instead of duplicating them.
  EXPECT_EQ(copy.data().data(), archive->data().data());
}

TEST(MixArchive, LoadReportsIoErrors) {
  auto missing = MixArchive::load("/nonexistent/tilmark/none.mix");
  ASSERT_FALSE(missing);
  ASSERT_TRUE(missing.error().source());
  EXPECT_EQ(missing.error().source()->kind(), util::IoErrorKind::NotFound);
}

// Decides which bytes may fill a gap: NUL, tab, line feed, carriage return and everything from
// 0x20 up except 0x7F. Other control bytes, such as the 0x07 and 0x1B used below, make a gap
// invalid.
bool map_padding(std::uint8_t b) { return b == 0 || b == 9 || b == 10 || b == 13 || (b >= 0x20 && b != 0x7F); }

TEST(MixArchive, StrictLayoutAcceptsPackedAndAlignedArchives) {
  mix_test::Layout packed = mix_test::pack(kFiles, Header::Plain, MixArchive::kFlagChecksum);
  auto archive = MixArchive::from_bytes(mix_test::write(packed));
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->validate_complete_layout(map_padding));

  // 5 bytes, 11 spaces to the boundary, 3 bytes, 13 padding bytes of the tail.
  mix_test::Layout aligned;
  aligned.body = Bytes(32, ' ');
  aligned.body[16] = aligned.body[17] = aligned.body[18] = 'x';
  aligned.body[31] = 0;
  aligned.index = {{2, 16, 3}, {1, 0, 5}};
  EXPECT_TRUE(MixArchive::from_bytes(mix_test::write(aligned))->validate_complete_layout(map_padding));
  EXPECT_TRUE(MixArchive::from_bytes(mix_test::write(mix_test::Layout{}))->validate_complete_layout(map_padding));
}

TEST(MixArchive, StrictLayoutRefusesEachFault) {
  // Opens and then validates, with a prefix for failures of opening so they are not mistaken for a
  // layout fault. The extra bytes are added after writing, so the header knows nothing of them.
  auto reason = [](const mix_test::Layout& layout, Bytes extra = {}) {
    Bytes bytes = mix_test::write(layout);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    auto archive = MixArchive::from_bytes(bytes);
    if (!archive) return "open failed: " + archive.error().message();
    auto checked = archive->validate_complete_layout(map_padding);
    if (checked) return std::string("accepted");
    return checked.error().get<AssetError::InvalidMixHeader>()->reason;
  };
  auto layout = [](std::vector<MixEntry> index, std::size_t body_size, std::uint16_t flags = 0) {
    mix_test::Layout l;
    l.flags = flags;
    l.index = std::move(index);
    // The filler 'a' passes map_padding, so a refused gap below is at fault for its place or
    // length unless a test plants a control byte.
    l.body = Bytes(body_size, 'a');
    return l;
  };

  EXPECT_EQ(reason(layout({{1, 0, 4}}, 4, 4)), "Unsupported transfer MIX flags");
  auto long_body = layout({{1, 0, 4}}, 4);
  long_body.stated_body_size = 5;
  EXPECT_EQ(reason(long_body), "Invalid transfer MIX body length");
  EXPECT_EQ(reason(layout({{1, 0, 4}}, 4), {0}), "Unreferenced transfer MIX trailer");
  // Opening does not compare the checksum: the changed last byte goes unnoticed until the strict
  // check.
  Bytes tampered = mix_test::write(layout({{1, 0, 4}}, 4, 1));
  tampered.back() ^= 1;
  EXPECT_EQ(header_reason(MixArchive::from_bytes(tampered)), "opened");
  EXPECT_EQ(MixArchive::from_bytes(tampered)->validate_complete_layout(map_padding).error().message(),
            "Invalid MIX archive: Transfer MIX checksum mismatch");
  // The two ranges, 0 to 2 and 2 to 4, fill the body without a fault, which leaves the repeated id
  // as the only reason.
  EXPECT_EQ(reason(layout({{1, 0, 2}, {1, 2, 2}}, 4)), "Duplicate transfer MIX file IDs");
  EXPECT_EQ(reason(layout({{1, 0, 5}}, 4)), "Transfer MIX entry exceeds its body");
  // An empty entry that shares its offset with another is refused even though no byte is used
  // twice.
  EXPECT_EQ(reason(layout({{1, 0, 0}, {2, 0, 4}}, 4)), "Overlapping or unreferenced transfer MIX data");
  EXPECT_EQ(reason(layout({{1, 0, 4}, {2, 0, 4}}, 4)), "Overlapping or unreferenced transfer MIX data");
  // A gap of 16 bytes or more, or one after an entry ending on a boundary.
  EXPECT_EQ(reason(layout({{1, 0, 1}, {2, 32, 1}}, 33)), "Overlapping or unreferenced transfer MIX data");
  // Padding may only run to the next multiple of 16. The first entry already ends on one, so
  // nothing may follow it but the next entry at 16.
  EXPECT_EQ(reason(layout({{1, 0, 16}, {2, 32, 1}}, 33)), "Overlapping or unreferenced transfer MIX data");
  EXPECT_EQ(reason(layout({{1, 0, 16}}, 20)), "Unreferenced transfer MIX body tail");
  // The entry ends at 1, so padding may reach 16; a body of 17 bytes has one too many.
  EXPECT_EQ(reason(layout({{1, 0, 1}}, 17)), "Unreferenced transfer MIX body tail");
  // Padding from 1 to 16 is allowed here, so the byte planted at 5 is the only fault.
  auto control = layout({{1, 0, 1}, {2, 16, 1}}, 17);
  control.body[5] = 0x07;
  EXPECT_EQ(reason(control), "Overlapping or unreferenced transfer MIX data");
  auto control_tail = layout({{1, 0, 1}}, 16);
  control_tail.body[15] = 0x1B;
  EXPECT_EQ(reason(control_tail), "Unreferenced transfer MIX body tail");
}

}  // namespace
