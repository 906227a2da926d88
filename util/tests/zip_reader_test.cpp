#include "util/zip_reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "zip_writer.h"

namespace {

using test_support::TempDir;
using test_support::ZipItem;
using util::zip_reader::Archive;
using util::zip_reader::EntryInfo;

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
    if (*got == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
}

// Replaces the first occurrence of `from` in the bytes by `to` (same size).
void patch(std::vector<std::uint8_t>& bytes, std::string_view from, std::string_view to) {
  ASSERT_EQ(from.size(), to.size());
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(it, bytes.end());
  std::copy(to.begin(), to.end(), it);
}

// The central directory record's uncompressed size of the only entry.
void set_central_size(std::vector<std::uint8_t>& bytes, std::uint32_t size) {
  const std::string_view signature("PK\x01\x02", 4);
  auto it = std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end());
  ASSERT_NE(it, bytes.end());
  for (int i = 0; i < 4; ++i) it[24 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

TEST(ZipReader, SafeComponents) {
  using Components = std::optional<std::vector<std::string>>;
  struct Case {
    std::string_view name;
    Components expected;
  };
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
  test_support::write_zip(zip, {ZipItem::file("M\x81sik/\x84.txt", "x"), ZipItem::file("Spiel/\xC3\xBC.txt", "y")});
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive) << archive.error().message();
  auto cp437 = archive->entry(0);
  ASSERT_TRUE(cp437);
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
  EXPECT_EQ(deflated->size, big.size());
  EXPECT_EQ(read_all(*archive, *deflated), big);

  auto link = archive->entry(3);
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->is_symlink);

  EXPECT_FALSE(archive->entry(4));
}

TEST(ZipReader, DataMustMatchItsCrcAndSize) {
  TempDir dir;
  const auto zip = dir / "bad.zip";
  test_support::write_zip(zip, {ZipItem::file("Game/a.ini", "HELLO-PAYLOAD-XYZ")});
  const auto good = test_support::read_bytes(zip);

  struct Case {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>&);
    std::string error;
  };
  const Case cases[] = {
      {"a flipped byte", [](auto& b) { patch(b, "PAYLOAD", "PAYLOAX"); }, "does not match its CRC-32"},
      {"a size too small", [](auto& b) { set_central_size(b, 5); }, "holds more than its 5 bytes"},
      {"a size too large", [](auto& b) { set_central_size(b, 40); }, "ends after 17 of its 40 bytes"},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    if (testing::Test::HasFatalFailure()) return;
    auto archive = Archive::open_memory(bytes);
    ASSERT_TRUE(archive) << c.what << ": " << archive.error().message();
    auto entry = archive->entry(0);
    ASSERT_TRUE(entry) << c.what;
    std::string error;
    read_all(*archive, *entry, &error);
    EXPECT_NE(error, "") << c.what;
    // libzip may find the fault first; either way the read fails, and where
    // it does not the message is ours.
    if (error.find("Game/a.ini") != std::string::npos) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(ZipReader, EntryCountIsCapped) {
  TempDir dir;
  std::vector<ZipItem> items;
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
  EXPECT_FALSE(over.error().is_io());
  EXPECT_EQ(over.error().message(), "100001 entries, more than 100000");
}

TEST(ZipReader, OpenFailures) {
  TempDir dir;
  auto missing = Archive::open(dir / "missing.zip");
  ASSERT_FALSE(missing);
  ASSERT_TRUE(missing.error().is_io());
  EXPECT_EQ(missing.error().io_error().kind(), util::IoErrorKind::NotFound);

  test_support::write_file(dir / "junk.zip", "this is not an archive at all");
  auto junk = Archive::open(dir / "junk.zip");
  ASSERT_FALSE(junk);
  EXPECT_FALSE(junk.error().is_io());
  EXPECT_EQ(junk.error().message(), "Not a zip archive");

  auto empty = Archive::open_memory({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
}

}  // namespace
