// Canonical text, digests, the Digest section and the native CRCs of a match.

#include "rules/native_ini_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/mix_hash.h"
#include "rules/art_data.h"
#include "util/base64.h"
#include "util/sha1.h"
#include "util/sha256.h"

namespace {

using rules::ini_parser::DigestCheck;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using namespace rules::native_ini_hash;

IniFile parse(std::string_view text) { return IniFile::load_plain(text); }

// Turns the bytes into a string, so that expectations can be written as text and a failure prints
// readably.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A file whose [Digest] section carries the SHA-1 of the rest, with extra
// bytes after the digest if asked.
std::string with_digest(std::string_view body, std::size_t extra_bytes = 0, std::size_t cut = 20) {
  const IniFile file = parse(body);
  // The hash is taken over the canonical text and not over `body` itself, because that is what the
  // check hashes after parsing. Line ends in `body` therefore do not matter.
  const auto sha = util::sha1::sha1_bytes(file.save_to_pipe_without(std::nullopt, {}));
  // `cut` may be at most 20, the length of a SHA-1; a smaller one makes a digest that is too
  // short.
  std::vector<std::uint8_t> digest(sha.begin(), sha.begin() + static_cast<std::ptrdiff_t>(cut));
  digest.resize(digest.size() + extra_bytes, 0x5A);
  const std::string encoded = util::base64::base64_encode(digest);
  // The Base64 text is split over two keys, so a reader has to join the values before decoding. A
  // plain digest of 20 bytes has 28 characters, split into 10 and 18.
  return std::string(body) + "[Digest]\n1=" + encoded.substr(0, 10) + "\n2=" + encoded.substr(10) + "\n";
}

TEST(CanonicalText, SectionsAndLinesInFileOrder) {
  // Lines end in CR LF whatever the input used. An empty line separates two sections, but none
  // follows the last one.
  EXPECT_EQ(text_of(parse("[A]\nb=1\n[C]\nd=2\n").save_to_pipe_without(std::nullopt, {})),
            "[A]\r\nb=1\r\n\r\n[C]\r\nd=2\r\n");
  // Each of the four lines takes 5 bytes with its line end and the separator takes 2, which makes
  // 22.
  EXPECT_EQ(parse("[A]\nb=1\n[C]\nd=2\n").save_to_pipe_without(std::nullopt, {}).size(), 22u);
  EXPECT_TRUE(IniFile().save_to_pipe_without(std::nullopt, {}).empty());
  EXPECT_EQ(IniFile().multiplayer_digest(), util::sha256::sha256_hex(std::string_view()));
  // Both lines of a repeated key are kept, in order, although content_hash below counts a repeated
  // pair once.
  EXPECT_EQ(text_of(parse("[A]\nk=1\nk=2\n").save_to_pipe_without(std::nullopt, {})), "[A]\r\nk=1\r\nk=2\r\n");
  // Widened characters go back to their bytes.
  EXPECT_EQ(text_of(IniFile::from_bytes(std::string_view("[A]\nk=\xE9\n"))->save_to_pipe_without(std::nullopt, {})),
            "[A]\r\nk=\xE9\r\n");
}

TEST(CanonicalText, LeftOutKeysTakeEmptiedSectionsWithThem) {
  const std::string_view skip[] = {"Picture"};
  const IniFile file = parse("[A]\nPicture=x\n[B]\nk=1\nPicture=y\n");
  // [A] held nothing but the skipped key, so its header goes too.
  EXPECT_EQ(text_of(file.save_to_pipe_without(std::nullopt, skip)), "[B]\r\nk=1\r\n");
  EXPECT_EQ(file.multiplayer_digest_without(skip), util::sha256::sha256_hex(std::string_view("[B]\r\nk=1\r\n")));
  const IniFile empty_section = IniFile::from_sections({IniSection("E")});
  // A section that was empty from the start keeps its header: only one emptied by the skipping is
  // dropped.
  EXPECT_EQ(text_of(empty_section.save_to_pipe_without(std::nullopt, skip)), "[E]\r\n");
  // Only the Digest section a lookup finds is left out.
  const IniFile two = parse("[Digest]\n1=a\n[Digest]\n1=b\n");
  EXPECT_EQ(text_of(two.save_to_pipe_without("Digest", {})), "[Digest]\r\n1=b\r\n");
}

TEST(NativeCrc, IsTheEngineCrcOfTheSha1) {
  const IniFile file = parse("[A]\nb=1\n");
  const auto sha = util::sha1::sha1_bytes(file.save_to_pipe_without(std::nullopt, {}));
  // The CRC runs over the 20 raw bytes of the SHA-1, not over its hexadecimal text, and is then
  // read as a signed number.
  EXPECT_EQ(file.native_crc(), static_cast<std::int32_t>(assets::mix_hash::crc_engine(sha)));
  const IniFile with = parse(with_digest("[A]\nb=1\n"));
  // The plain CRC covers the [Digest] section like any other, so adding one changes it. The
  // checked form leaves the section out and gets back the value of the bare file.
  EXPECT_NE(with.native_crc(), file.native_crc());
  EXPECT_EQ(with.digest_checked_crc(), file.native_crc());
}

TEST(DigestCheck, ChecksTheStoredSha1) {
  // With false nothing is examined, so the missing section goes unreported.
  EXPECT_EQ(parse("[A]\nb=1\n").verify_digest(false), DigestCheck::NotChecked);
  EXPECT_EQ(parse("[A]\nb=1\n").verify_digest(true), DigestCheck::Missing);
  // A section whose entries are empty counts as having no digest, not as a broken one.
  EXPECT_EQ(parse("[A]\nb=1\n[Digest]\n1=\n").verify_digest(true), DigestCheck::Missing);
  EXPECT_EQ(parse(with_digest("[A]\nb=1\n")).verify_digest(true), DigestCheck::Match);
  // Only the first 20 decoded bytes are compared, so four more behind them do no harm. With 19
  // bytes, as in the next line, there is no full SHA-1 to compare.
  EXPECT_EQ(parse(with_digest("[A]\nb=1\n", 4)).verify_digest(true), DigestCheck::Match);
  EXPECT_EQ(parse(with_digest("[A]\nb=1\n", 0, 19)).verify_digest(true), DigestCheck::Unreadable);
  EXPECT_EQ(parse("[A]\nb=1\n[Digest]\n1=!!!!\n").verify_digest(true), DigestCheck::Unreadable);
  std::string changed = with_digest("[A]\nb=1\n");
  // The edit comes after the digest was made. The stored digest still decodes, but it belongs to
  // b=1, so the result is Mismatch and not Unreadable.
  changed.replace(changed.find("b=1"), 3, "b=2");
  EXPECT_EQ(parse(changed).verify_digest(true), DigestCheck::Mismatch);
  // A value past 127 characters contributes only its first 127: here the
  // cut leaves Base64 of a length that is not a multiple of four.
  const std::string whole = "[A]\nb=1\n[Digest]\n1=" + std::string(120, 'A') + "AA==\n";
  // 124 characters stay under the limit and decode to 91 bytes. That is enough for a comparison,
  // which then fails.
  EXPECT_EQ(parse(whole).verify_digest(true), DigestCheck::Mismatch);
  // This value has 128 characters, one too many. The 127 that remain are 31 groups of four with
  // three left over.
  const std::string cut = "[A]\nb=1\n[Digest]\n1=" + std::string(124, 'A') + "AAA=\n";
  EXPECT_EQ(parse(cut).verify_digest(true), DigestCheck::Unreadable);
}

TEST(DigestCheck, RemovalKeepsTheSectionIndexConsistent) {
  IniFile file = parse("[A]\nk=1\n[Digest]\n1=AAAA\n[B]\nk=2\n");
  // Taking out the middle section moves [B] from position 2 to 1. A name index that still held the
  // old positions would send the lookup of "B" to the wrong place.
  file.remove_digest_for_checked_load();
  EXPECT_EQ(file.section_names(), (std::vector<std::string_view>{"A", "B"}));
  EXPECT_TRUE(file.is_indexed());
  EXPECT_EQ(file.section("B")->get("k"), "2");
  EXPECT_EQ(file.section("Digest"), nullptr);
  // Without digest text the section stays.
  IniFile blank = IniFile::from_sections({IniSection("Digest")});
  blank.remove_digest_for_checked_load();
  EXPECT_EQ(blank.section_count(), 1u);
}

TEST(ContentHash, SeesRepeatedKeysOnce) {
  const IniFile once = parse("[A]\nk=1\n");
  // The same key with the same value twice hashes like one line. The next two checks show that the
  // value and the section name still count.
  EXPECT_EQ(parse("[A]\nk=1\nk=1\n").content_hash(), once.content_hash());
  EXPECT_NE(parse("[A]\nk=2\n").content_hash(), once.content_hash());
  EXPECT_NE(parse("[B]\nk=1\n").content_hash(), once.content_hash());
}

TEST(NativeIniCrcs, NotOriginalComparesWithTheShippedCopies) {
  const IniFile rules = parse("[General]\nx=1\n");
  const IniFile ai = parse("[AI]\ny=1\n");
  const IniFile art = parse("[Art]\nImage=a\nPicture=p\n");
  std::vector<IniFile> mode_files;
  // Nine modes that differ in one number, so each has a CRC of its own.
  for (int i = 0; i < 9; ++i) mode_files.push_back(parse("[Mode]\nn=" + std::to_string(i) + "\n"));
  std::vector<const IniFile*> modes;
  // Pointers are taken only once the vector is complete, since push_back may move its elements and
  // leave earlier pointers dangling.
  for (const IniFile& mode : mode_files) modes.push_back(&mode);
  const IniFile coop = parse("[Coop]\nc=1\n");

  const RetailIniCrcs shipped = RetailIniCrcs::from_shipped(&rules, modes, &coop, &ai, &art);
  const NativeIniCrcs same = NativeIniCrcs::compute(rules, modes, &coop, ai, art);
  EXPECT_TRUE(same.not_original(shipped).empty());

  // This file differs from `art` only in Picture and in the added Model, and the art CRC leaves
  // both out. It must therefore still pass for the same file.
  const IniFile other_art = parse("[Art]\nImage=a\nPicture=q\nModel=m\n");
  EXPECT_EQ(rules::art_data::art_native_crc(other_art), rules::art_data::art_native_crc(art));

  const IniFile changed_mode = parse("[Mode]\nn=changed\n");
  std::vector<const IniFile*> changed = modes;
  // Position 2 is reported as mode 3, since the modes are numbered from one.
  changed[2] = &changed_mode;
  // Three things differ at once: the rules, one mode, and the co-op file, which is passed as null.
  // A missing co-op file counts as a difference when the shipped set has one.
  const NativeIniCrcs differing = NativeIniCrcs::compute(parse("[General]\nx=2\n"), changed, nullptr, ai, art);
  EXPECT_EQ(differing.not_original(shipped),
            (std::vector<NativeIni>{NativeIni::of(NativeIni::Kind::Rules), NativeIni::mode_number(3),
                                    NativeIni::of(NativeIni::Kind::CoopCampaign)}));

  std::vector<const IniFile*> eight(modes.begin(), modes.end() - 1);
  // With eight modes against nine, the whole group is reported once and no single mode is named.
  EXPECT_EQ(NativeIniCrcs::compute(rules, eight, &coop, ai, art).not_original(shipped),
            (std::vector<NativeIni>{NativeIni::of(NativeIni::Kind::Modes)}));
  // A copy the install lacks never counts as original.
  RetailIniCrcs partial = shipped;
  partial.ai.reset();
  EXPECT_EQ(same.not_original(partial), (std::vector<NativeIni>{NativeIni::of(NativeIni::Kind::Ai)}));
}

TEST(NativeIniCrcs, HashesAddWithWrapAround) {
  NativeIniCrcs crcs;
  // The largest signed 32-bit value, so that adding anything to it has to wrap.
  crcs.rules_crc = 0x7FFFFFFF;
  crcs.mode_crcs = {1, 2};
  crcs.coop_crc = 3;
  crcs.ai_crc = 0x10;
  crcs.art_crc = 0x01;
  const NativeIniHashes hashes = crcs.hashes();
  // The rules hash adds up the rules, mode and co-op CRCs: 0x7FFFFFFF + 1 + 2 + 3 wraps to
  // 0x80000005. Signed overflow is undefined in C++, so the sum has to be done in unsigned numbers
  // and cast back.
  EXPECT_EQ(hashes.rules_hash, static_cast<std::int32_t>(0x80000005u));
  // The three hashes are joined by XOR and not by addition, which gives 0x80000014 here.
  EXPECT_EQ(hashes.combined(), static_cast<std::int32_t>(0x80000005u ^ 0x10u ^ 0x01u));
}

}  // namespace
