/*
 * Builds ZIP archives as files or byte strings, opens them and checks the names, entry kinds, data
 * and faults that come back. Archive::open or open_memory comes first, entry(index) then describes
 * one entry, and that description goes to open_entry for streamed reads or to read_all for the
 * whole data. Headers that contradict each other and too many entries are refused on opening,
 * while damaged data and wrong checksums show only when the entry is read. Each test makes its own
 * archive, so none depends on another.
 */
#include "util/zip_reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "zip_test_writer.h"
#include "zip_writer.h"

namespace {

using test_support::TempDir;
using test_support::ZipItem;
using util::zip_reader::Archive;
using util::zip_reader::EntryInfo;

// Returns what was read before a fault, or nothing if the entry could not be opened. A caller that
// passes no error pointer sees a fault only as missing data.
std::string read_all(Archive& archive, const EntryInfo& entry, std::string* error = nullptr) {
  auto reader = archive.open_entry(entry);
  if (!reader) {
    if (error != nullptr) *error = reader.error().message();
    return {};
  }
  std::string out;
  std::vector<std::uint8_t> buffer(7);  // small, so entries take several reads
  for (;;) {
    auto got = reader->read(buffer);
    if (!got) {
      if (error != nullptr) *error = got.error().message();
      return out;
    }
    // A read of zero bytes marks the end of the entry; a shorter read than the buffer does not.
    if (*got == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Bytes that deflate to little: a pseudo-random walk over a few letters.
std::string noisy_text(std::size_t size) {
  std::string out(size, 'a');
  std::uint32_t state = 12345;
  for (char& c : out) {
    // The fixed seed gives the same text on every run, and the unsigned state wraps without harm.
    // The letter comes from bits 16 to 19, because the lowest bits of such a generator repeat
    // after a few steps. Sixteen letters carry 4 bits each, so deflate can only roughly halve the
    // text.
    state = state * 1103515245 + 12345;
    c = static_cast<char>('a' + ((state >> 16) % 16));
  }
  return out;
}

TEST(ZipReader, SafeComponents) {
  using Components = std::optional<std::vector<std::string>>;
  struct Case {
    std::string_view name;
    Components expected;
  };
  // Backslashes separate like slashes, and an empty part inside or at the end is dropped, but a
  // leading separator refuses the name. A dot or dot-dot part also refuses it and is not resolved,
  // even where the path would stay inside, as in "Game/../Game/x". One letter and a colon count as
  // a drive only at the start: "c:x" fails, "ab:c/d" and "x/C:" pass. An empty name gives an empty
  // list, which is not a refusal.
  const Case cases[] = {
      {"Game/du2.mix", std::vector<std::string>{"Game", "du2.mix"}},
      {"Game/", std::vector<std::string>{"Game"}},
      {"Game\\Sub\\a.ini", std::vector<std::string>{"Game", "Sub", "a.ini"}},
      {"Game//a", std::vector<std::string>{"Game", "a"}},
      {"", std::vector<std::string>{}},
      {"ab:c/d", std::vector<std::string>{"ab:c", "d"}},
      {"a:b/c", std::nullopt},
      {"x/C:", std::vector<std::string>{"x", "C:"}},
      {"../evil.ini", std::nullopt},
      {"./x", std::nullopt},
      {"Game/../Game/x", std::nullopt},
      {"Game/..", std::nullopt},
      {"..\\evil", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\abs", std::nullopt},
      {"C:/x", std::nullopt},
      {"c:x", std::nullopt},
      {"Game/a\nb", std::nullopt},
      {"Game/a\x7f", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::zip_reader::safe_components(c.name), c.expected) << c.name;
  }
}

TEST(ZipReader, Cp437Names) {
  EXPECT_EQ(util::zip_reader::decode_cp437("Game/\x81"
                                           "ber \xE1\xFF"),
            "Game/\u00FCber \u00DF\u00A0");

  TempDir dir;
  const auto zip = dir / "names.zip";
  // The first name is not valid UTF-8, since 0x81 cannot start a sequence, and is read as CP437.
  // The second holds U+00FC as C3 BC and must not turn into two CP437 characters.
  test_support::write_zip(zip, {ZipItem::file("M\x81sik/\x84.txt", "x"), ZipItem::file("Spiel/\xC3\xBC.txt", "y")});
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive) << archive.error().message();
  auto cp437 = archive->entry(0);
  ASSERT_TRUE(cp437);
  // raw_name keeps the bytes as stored; name is the same text in UTF-8.
  EXPECT_EQ(cp437->raw_name, "M\x81sik/\x84.txt");
  EXPECT_EQ(cp437->name, "M\u00FCsik/\u00E4.txt");
  auto utf8 = archive->entry(1);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->name, "Spiel/\u00FC.txt");
}

TEST(ZipReader, EntryKindsAndData) {
  TempDir dir;
  const auto zip = dir / "kinds.zip";
  const std::string big(100'000, 'q');
  test_support::write_zip(zip, {ZipItem::folder("Game/"), ZipItem::file("Game/a.ini", "stored data"),
                                ZipItem::file("Game/b.ini", big, true), ZipItem::link("Game/l", "../../etc")});
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive) << archive.error().message();
  ASSERT_EQ(archive->size(), 4u);

  auto folder = archive->entry(0);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_dir);
  EXPECT_FALSE(folder->is_symlink);

  auto stored = archive->entry(1);
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->is_dir);
  EXPECT_EQ(stored->size, 11u);
  EXPECT_EQ(read_all(*archive, *stored), "stored data");

  auto deflated = archive->entry(2);
  ASSERT_TRUE(deflated);
  // The size is that of the data after decompression, so it can be compared with the original
  // text.
  EXPECT_EQ(deflated->size, big.size());
  EXPECT_EQ(read_all(*archive, *deflated), big);

  auto link = archive->entry(3);
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->is_symlink);

  // Valid indexes run from 0 to 3 here; one equal to the size is an error result.
  EXPECT_FALSE(archive->entry(4));
}

// A fixed-code deflate block: the literal "a", then a match of ten bytes five
// back, before the start of the data.
std::string match_before_the_start() {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int n) {  // least significant bit first
    for (int i = 0; i < n; ++i) {
      bits |= ((value >> i) & 1u) << count;
      // Only full bytes reach the output, so whatever is left in bits at the end is lost unless
      // the caller pads.
      if (++count == 8) {
        out.push_back(static_cast<char>(bits));
        bits = 0;
        count = 0;
      }
    }
  };
  auto code = [&](std::uint32_t value, int n) {  // Huffman codes: most significant bit first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
  };
  put(1, 1);            // the last block
  put(1, 2);            // fixed codes
  // Fixed codes for literals 0 to 143 are 8 bits long and start at 0x30, so "a" (97) is sent as
  // 0x91.
  code(0x30 + 'a', 8);  // literal
  // Symbols 256 to 279 have 7-bit codes counted from 0, so 264 is sent as 8. It needs no extra
  // bits.
  code(264 - 256, 7);   // length 10
  // Distance symbol 4 takes one extra bit, 0 for 5 and 1 for 6. Only one byte has been written by
  // then, so a distance of 5 points before the output.
  code(4, 5);           // distances 5 and 6
  put(0, 1);            // 5
  code(0, 7);           // end of block
  // The block takes 1 + 2 + 8 + 7 + 5 + 1 + 7 = 31 bits. The first of these zeros completes the
  // fourth byte; the other six never fill a byte and are dropped.
  put(0, 7);
  return out;
}

// Every way of reading an entry (small streamed reads, reads into a buffer
// that holds it whole, read_all) gives the same data or the same fault.
TEST(ZipReader, EveryReadPathChecksSizeAndCrc) {
  using Kind = util::zip_reader::ZipError::Kind;
  const std::string text = "HELLO-PAYLOAD-XYZ";
  const zip_test::Bytes packed = zip_test::raw_deflate(text);
  const std::string big = noisy_text(300'000);  // more compressed bytes than one streamed input chunk
  // No kind means the entry must read without a fault. An empty message means the text of the
  // fault is not compared.
  struct Case {
    const char* what;
    zip_test::Entry entry;
    std::optional<Kind> kind;
    std::string message = {};
  };
  // The text is 17 bytes long, so a declared size of 40 is Short, and 5 or 16 is Long, even for a
  // single byte too many. A stored entry has equal compressed and plain sizes, so there a
  // different size is already a Format fault.
  const std::vector<Case> cases = {
      {"stored", {.name = "a", .content = text}, std::nullopt},
      {"deflated", {.name = "a", .content = text, .deflate = true}, std::nullopt},
      {"deflated, empty", {.name = "a", .content = "", .deflate = true}, std::nullopt},
      {"deflated, large", {.name = "a", .content = big, .deflate = true}, std::nullopt},
      {"stored, wrong CRC", {.name = "a", .content = text, .crc = 1}, Kind::Crc, "a does not match its CRC-32"},
      {"deflated, wrong CRC",
       {.name = "a", .content = text, .deflate = true, .crc = 1},
       Kind::Crc,
       "a does not match its CRC-32"},
      {"large, wrong CRC", {.name = "a", .content = big, .deflate = true, .crc = 1}, Kind::Crc},
      {"stored, sizes disagree", {.name = "a", .content = text, .declared_size = 40}, Kind::Format},
      {"deflated, shorter than said",
       {.name = "a", .content = text, .deflate = true, .declared_size = 40},
       Kind::Short,
       "a ends after 17 of its 40 bytes"},
      {"deflated, longer than said",
       {.name = "a", .content = text, .deflate = true, .declared_size = 5},
       Kind::Long,
       "a holds more than its 5 bytes"},
      {"deflated, one byte longer than said",
       {.name = "a", .content = text, .deflate = true, .declared_size = 16},
       Kind::Long,
       "a holds more than its 16 bytes"},
      {"large, longer than said", {.name = "a", .content = big, .deflate = true, .declared_size = 70'000}, Kind::Long},
      {"not deflate data",
       {.name = "a", .content = std::string(20, '\xFF'), .deflate = true, .declared_size = 17, .raw = true},
       Kind::Damaged,
       "a holds damaged compressed data"},
      // libdeflate runs out of room first, zlib sees the distance first.
      {"a match before the start, past the size",
       {.name = "a", .content = match_before_the_start(), .deflate = true, .declared_size = 3, .raw = true},
       Kind::Damaged},
      {"deflate data cut short",
       {.name = "a",
        .content = std::string(packed.begin(), packed.end() - 4),
        .deflate = true,
        .declared_size = 17,
        .raw = true},
       Kind::Damaged},
  };
  for (const Case& c : cases) {
    const auto bytes = bytes_of(zip_test::write({c.entry}));
    auto archive = Archive::open_memory(bytes);
    // The false sizes and checksums stand in both the local and the central header, so the two
    // agree and the archive must still open. The fault has to come from reading the entry.
    ASSERT_TRUE(archive) << c.what << ": " << archive.error().message();
    auto entry = archive->entry(0);
    ASSERT_TRUE(entry) << c.what;
    // Reads of 7 split even the short text, 4096 holds the short text but not the 300,000 bytes,
    // and 1 << 20 holds every entry whole.
    for (std::size_t chunk : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
      std::optional<Kind> kind;
      std::string message;
      std::string data;
      // A fault may come from opening the entry or from a later read. Both are recorded alike,
      // because the table fixes what is wrong and not at which call it shows.
      if (auto reader = archive->open_entry(*entry); !reader) {
        kind = reader.error().kind();
        message = reader.error().message();
      } else {
        std::vector<std::uint8_t> buffer(chunk);
        for (;;) {
          auto got = reader->read(buffer);
          if (!got) {
            kind = got.error().kind();
            message = got.error().message();
            break;
          }
          // A fault found only at the end, such as a wrong checksum, must be reported before this
          // zero, or the loop would take the entry as good.
          if (*got == 0) break;
          data.append(reinterpret_cast<const char*>(buffer.data()), *got);
        }
      }
      EXPECT_EQ(kind, c.kind) << c.what << ", reads of " << chunk << ": " << message;
      if (!c.message.empty()) {
        EXPECT_EQ(message, c.message) << c.what << ", reads of " << chunk;
      }
      // After a fault the data is not compared, since streamed reads may already have handed out
      // part of it.
      if (!c.kind) {
        EXPECT_EQ(data, c.entry.content) << c.what << ", reads of " << chunk;
      }
    }
    // The cap is 1,048,576 bytes, above the largest entry, so TooLarge cannot hide the fault under
    // test.
    auto all = archive->read_all(*entry, 1 << 20);
    EXPECT_EQ(all ? std::nullopt : std::optional(all.error().kind()), c.kind) << c.what << ", read_all";
    if (all) {
      EXPECT_EQ(std::string(all->begin(), all->end()), c.entry.content) << c.what;
    }
  }
}

TEST(ZipReader, ReadAllRefusesAnEntryAboveTheCap) {
  const auto bytes = bytes_of(zip_test::write({{.name = "a", .content = "0123456789", .deflate = true}}));
  auto archive = Archive::open_memory(bytes);
  ASSERT_TRUE(archive);
  auto entry = archive->entry(0);
  ASSERT_TRUE(entry);
  // The cap is inclusive: 10 bytes pass a cap of 10 and fail a cap of 9.
  EXPECT_TRUE(archive->read_all(*entry, 10));
  auto over = archive->read_all(*entry, 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), util::zip_reader::ZipError::Kind::TooLarge);
  EXPECT_EQ(over.error().message(), "a holds 10 bytes, more than 9");
}

// A local header that disagrees with its central record in any field is
// refused when the archive opens, whatever the entry's name or size says.
TEST(ZipReader, LocalHeadersMustAgreeWithTheCentralDirectory) {
  const zip_test::Entry base = {.name = "Game/a.ini", .content = "local and central", .deflate = true};
  // The unchanged entry must open first; otherwise the refusals below could have some other cause
  // than the altered field.
  ASSERT_TRUE(Archive::open_memory(bytes_of(zip_test::write({base}))));
  for (const auto& [field, entry] : zip_test::local_header_lies(base)) {
    auto archive = Archive::open_memory(bytes_of(zip_test::write({entry})));
    ASSERT_FALSE(archive) << field;
    EXPECT_EQ(archive.error().kind(), util::zip_reader::ZipError::Kind::Format) << field;
    EXPECT_EQ(archive.error().message(), "Zip archive inconsistent") << field;
  }
}

TEST(ZipReader, EntryCountIsCapped) {
  TempDir dir;
  std::vector<ZipItem> items;
  // The cap is 100,000, as the message below shows. That is more than the 16-bit count in the
  // plain end record can hold, so such an archive needs the ZIP64 records.
  for (std::uint64_t i = 0; i < util::zip_reader::kMaxEntries; ++i)
    items.push_back(ZipItem::folder(fmt::format("d{}/", i)));
  test_support::write_zip(dir / "full.zip", items);
  auto full = Archive::open(dir / "full.zip");
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(full->size(), util::zip_reader::kMaxEntries);

  items.push_back(ZipItem::folder("one-more/"));
  test_support::write_zip(dir / "over.zip", items);
  auto over = Archive::open(dir / "over.zip");
  ASSERT_FALSE(over);
  // The file itself was readable, so the refusal is about its content and not an I/O error.
  EXPECT_FALSE(over.error().is_io());
  EXPECT_EQ(over.error().message(), "100001 entries, more than 100000");
}

TEST(ZipReader, OpenFailures) {
  TempDir dir;
  auto missing = Archive::open(dir / "missing.zip");
  ASSERT_FALSE(missing);
  // Asserted, not expected, because the next line asks for the I/O error, which the other kinds of
  // fault do not stand for.
  ASSERT_TRUE(missing.error().is_io());
  EXPECT_EQ(missing.error().io_error().kind(), util::IoErrorKind::NotFound);

  test_support::write_file(dir / "junk.zip", "this is not an archive at all");
  auto junk = Archive::open(dir / "junk.zip");
  ASSERT_FALSE(junk);
  EXPECT_FALSE(junk.error().is_io());
  EXPECT_EQ(junk.error().message(), "Not a zip archive");

  // Zero bytes in memory open as an archive without entries, unlike the junk file above, which is
  // refused.
  auto empty = Archive::open_memory({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
}

}  // namespace
