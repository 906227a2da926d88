/*
 * Checks three things: the size and frame count read from picture headers, the limit on decoded
 * bytes, and the fallback from a PNG name to its WebP twin. The pictures are built in memory by
 * the fixture builders and handed to PictureHeader::read, whose result is compared whole as width,
 * height and frame count, or whose error is compared by kind or message. The name tests need no
 * picture bytes: a lambda over a map plays the store and logs the names it is asked for.
 */
#include "assets/picture_file.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture_fixtures.h"

namespace {

using assets::picture_file::check_picture_storage;
using assets::picture_file::find_picture;
using assets::picture_file::PictureError;
using assets::picture_file::PictureHeader;
using assets::picture_file::webp_twin;
using namespace picture_fixtures;

TEST(PictureHeader, ReadsPngAndApngHeaders) {
  const PngLayout rgb{.width = 5, .height = 3, .color_type = 2};
  // 45 bytes are 5 * 3 pixels of 3 bytes each. A still picture counts as one frame.
  EXPECT_EQ(PictureHeader::read(png_file(rgb, Bytes(45, 7))).value(), (PictureHeader{5, 3, 1}));
  // acTL's count is reported even when fewer frames follow.
  const Bytes declared = apng_file(rgb, 12, Bytes(45, 1), true, {ApngFrame{.width = 5, .height = 3}});
  EXPECT_EQ(PictureHeader::read(declared).value(), (PictureHeader{5, 3, 12}));
  // The declared count of 0 decides, although one fcTL frame is present.
  const Bytes none = apng_file(rgb, 0, Bytes(45, 1), true, {ApngFrame{.width = 5, .height = 3}});
  EXPECT_EQ(PictureHeader::read(none).error().message(), "an APNG with no frames");
}

TEST(PictureHeader, KindsAndDecoderErrors) {
  // Eleven bytes starting "RIFF" are not WebP: they go to PNG decoding.
  const Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'};
  auto short_riff = PictureHeader::read(riff);
  ASSERT_TRUE(short_riff.error().is<PictureError::Png>());
  EXPECT_TRUE(short_riff.error().message().starts_with("not a readable PNG: "));
  EXPECT_TRUE(short_riff.error().cause().has_value());

  // The RIFF and WEBP marks alone pick the WebP path. The VP8L chunk then claims 255 bytes (0xFF,
  // little-endian) while one byte follows.
  Bytes damaged = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 0xFF, 0, 0, 0, 0x2F};
  auto broken = PictureHeader::read(damaged);
  ASSERT_TRUE(broken.error().is<PictureError::Webp>());
  EXPECT_EQ(broken.error().message(), "not a readable WebP: Invalid chunk size");

  const Bytes still = webp_lossless(7, 4, solid(7, 4, 1, 2, 3, 255));
  EXPECT_EQ(PictureHeader::read(still).value(), (PictureHeader{7, 4, 1}));
  const Bytes lossy = webp_lossy_alpha(9, 6, solid(9, 6, 1, 2, 3, 100));
  EXPECT_EQ(PictureHeader::read(lossy).value(), (PictureHeader{9, 6, 1}));
  const Bytes frame = image_chunks(webp_lossless(2, 2, solid(2, 2, 9, 9, 9, 255)));
  const Bytes animated =
      animated_webp(4, 4, {{.width = 2, .height = 2, .data = frame}, {.width = 2, .height = 2, .data = frame}});
  EXPECT_EQ(PictureHeader::read(animated).value(), (PictureHeader{4, 4, 2}));
  // A WebP animation without frames gives the same message as an APNG that declares none.
  EXPECT_EQ(PictureHeader::read(animated_webp(4, 4, {})).error().message(), "an APNG with no frames");
  EXPECT_EQ(PictureHeader::read(Bytes{}).error().is<PictureError::Png>(), true);
}

TEST(PictureStorage, LimitIsInclusive) {
  // 536870912 is 512 * 1024 * 1024.
  EXPECT_TRUE(check_picture_storage(536870912));
  const auto refused = check_picture_storage(536870913);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "536870913 decoded bytes exceeds the picture storage limit of 536870912");
  EXPECT_FALSE(refused.error().cause());
}

TEST(PictureNames, WebpTwins) {
  // Only an all-capital extension gives a capital twin; mixed case such as ".Png" or ".pNG" gives
  // ".webp". The stem keeps its case, and the name must end in the extension, so "a.pngx" has no
  // twin.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"cameo.png", "cameo.webp"}, {"CAMEO.PNG", "CAMEO.WEBP"}, {"a.b.Png", "a.b.webp"}, {".png", ".webp"},
      {"x.pNG", "x.webp"},         {"cameo.pcx", std::nullopt}, {"cameo", std::nullopt}, {"a.pngx", std::nullopt},
  };
  for (const auto& [name, twin] : cases) EXPECT_EQ(webp_twin(name), twin) << name;
}

TEST(PictureNames, FindPictureTriesTheTwinSecond) {
  const std::map<std::string, int> store = {{"foo.webp", 1}, {"bar.png", 2}, {"FOO.WEBP", 3}};
  std::vector<std::string> asked;
  auto probe = [&](std::string_view name) -> std::optional<int> {
    // Logged before the lookup, so that misses show up in the order of names too.
    asked.emplace_back(name);
    const auto it = store.find(std::string(name));
    return it == store.end() ? std::nullopt : std::optional<int>(it->second);
  };
  auto twin = find_picture("foo.png", probe);
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->name.view(), "foo.webp");
  EXPECT_TRUE(twin->name.is_owned());
  EXPECT_EQ(twin->value, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"foo.png", "foo.webp"}));

  asked.clear();
  auto direct = find_picture("bar.png", probe);
  ASSERT_TRUE(direct);
  EXPECT_FALSE(direct->name.is_owned());
  // The search stops at the first hit, so the twin is not asked for.
  EXPECT_EQ(asked.size(), 1u);

  EXPECT_FALSE(find_picture("bar.webp", probe));  // a WebP name never leads to a PNG
  // The map is case-sensitive, so the value 3 rather than 1 proves that "FOO.WEBP" was the name
  // asked for.
  EXPECT_EQ(find_picture("FOO.PNG", probe)->value, 3);
  EXPECT_FALSE(find_picture("none.pcx", probe));
}

}  // namespace
