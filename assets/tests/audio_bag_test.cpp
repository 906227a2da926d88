/*
 * Checks the path from an audio.idx and audio.bag pair to samples: AudioIndex::parse reads and
 * sorts the records, get or get_exact finds a name and cuts its bytes out of the bag, and
 * decode_bag_audio turns them into 16-bit samples. Further tests take an index apart and join it
 * with another, and load a pair together with the identity of its sources. PairWriter keeps
 * records and bag bytes in step. Expected warnings are read from the shared log capture, so tests
 * empty it before the step they examine.
 */
#include "assets/audio_bag.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio_bag_test_writer.h"
#include "test_support/capture_log.h"

namespace {

using assets::audio_bag::AudioBagEntry;
using assets::audio_bag::AudioIndex;
using assets::audio_bag::AudioIndexMode;
using assets::audio_bag::AudioIndexParts;
using assets::audio_bag::AudioPayload;
using assets::shared_bytes::SharedBytes;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;
using audio_test::PairWriter;
using audio_test::Record;
using audio_test::retail_idx;
using audio_test::write_idx;

constexpr std::uint32_t kStereo = 1;
constexpr std::uint32_t k16Bit = 4;
constexpr std::uint32_t kIma = 8;

// Parses input that is expected to be valid. Tests of refusals call AudioIndex::parse directly,
// because this helper counts a refusal as a test failure.
AudioIndex parse(const Bytes& idx, const Bytes& bag = {}, AudioIndexMode mode = AudioIndexMode::Retail) {
  auto index = AudioIndex::parse(idx, SharedBytes::from_vector(bag), mode);
  if (!index) ADD_FAILURE() << "index did not parse";
  return std::move(index).value();
}

std::vector<std::string> names(const AudioIndex& index) {
  std::vector<std::string> out;
  for (const AudioBagEntry& e : index.entries()) out.push_back(e.name);
  return out;
}

// Empties the whole capture, so lines of other levels are lost as well and a second call sees only
// what was logged in between.
std::vector<std::string> messages(util::log::Level level) {
  std::vector<std::string> out;
  for (const auto& line : test_log::capture().take()) {
    if (line.level == level) out.push_back(line.message);
  }
  return out;
}

// An IMA ADPCM block whose nibbles are all zero: at step index 0 every sample
// repeats the channel's header value.
Bytes flat_ima_block(const std::vector<std::int16_t>& predictors, std::size_t groups) {
  Bytes out;
  for (const std::int16_t p : predictors) {
    out.push_back(static_cast<std::uint8_t>(p));
    // The cast to unsigned comes before the shift so that a negative predictor keeps its bit
    // pattern: -5 is 0xFFFB and is stored as FB FF.
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(p) >> 8));
    out.push_back(0);
    out.push_back(0);
  }
  // Each group adds 4 bytes, or 8 samples, per channel after the 4-byte channel header. One
  // channel with 2 groups makes 12 bytes and 1 + 16 = 17 samples; two channels with 1 group make
  // 16 bytes and 9 samples each.
  out.resize(out.size() + groups * 4 * predictors.size(), 0);
  return out;
}

// In retail mode the second header number picks the record size, 1 for 32 bytes and 2 for 36, and
// the first is ignored, as the 99 shows. In extension mode the first number decides: 1 means 32
// bytes, while the 0 and 2 used here mean 36.
TEST(AudioIndex, HeaderDecidesLayoutOrRefusal) {
  const std::vector<Record> two = {{"A", 0, 0, 0, 0, 7}, {"B", 0, 0, 0, 0, 9}};
  struct Case {
    const char* what;
    Bytes idx;
    AudioIndexMode mode;
    // The block size field exists only in 36-byte records, so A reads as 7 there and as 0 in the
    // short layout. The value thus reveals which layout was chosen.
    std::optional<std::uint32_t> chunk_of_a;  // nothing: refused
    std::string warning;
  };
  Bytes eleven = write_idx(0, 1, {}, 32);
  // An index without records is the bare 12-byte header, so removing one byte leaves 11.
  eleven.pop_back();
  Bytes truncated = write_idx(0, 2, two, 36);
  // Two records of 36 bytes after the header make 84 bytes; one less gives the 83 in the warning.
  truncated.pop_back();
  const std::vector<Case> cases = {
      {"11 bytes", eleven, AudioIndexMode::Retail, std::nullopt, "AudioIndex: idx too short (11 bytes)"},
      {"11 bytes, extension", eleven, AudioIndexMode::Extension, std::nullopt, "AudioIndex: idx too short (11 bytes)"},
      {"version 1", write_idx(99, 1, two, 32), AudioIndexMode::Retail, 0, ""},
      {"version 2", write_idx(99, 2, two, 36), AudioIndexMode::Retail, 7, ""},
      {"version 3", write_idx(0, 3, two, 36), AudioIndexMode::Retail, std::nullopt,
       "AudioIndex: unsupported version 3 (expected 1 or 2)"},
      {"version 3, extension", write_idx(0, 3, two, 36), AudioIndexMode::Extension, 7, ""},
      {"layout 1, extension", write_idx(1, 2, two, 32), AudioIndexMode::Extension, 0, ""},
      {"layout 2, extension", write_idx(2, 1, two, 36), AudioIndexMode::Extension, 7, ""},
      {"truncated", truncated, AudioIndexMode::Retail, std::nullopt,
       "AudioIndex: truncated idx (83 bytes for 2 entries of 36)"},
      {"huge count", write_idx(0, 1, two, 32, 0xFFFFFFFF), AudioIndexMode::Retail, std::nullopt,
       "AudioIndex: truncated idx (76 bytes for 4294967295 entries of 32)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_log::capture().take();
    const auto index = AudioIndex::parse(c.idx, SharedBytes(), c.mode);
    const auto warnings = messages(util::log::Level::Warn);
    ASSERT_EQ(index.has_value(), c.chunk_of_a.has_value());
    if (index) {
      EXPECT_TRUE(warnings.empty());
      ASSERT_EQ(index->entries().size(), 2u);
      EXPECT_EQ(index->entries()[0].chunk_size, *c.chunk_of_a);
      // The second name comes out right only if the reader stepped by the correct record size.
      EXPECT_EQ(index->entries()[1].name, "B");
      EXPECT_EQ(index->exact_only(), c.mode == AudioIndexMode::Extension);
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    }
  }
}

TEST(AudioIndex, EmptyIndexParsesAndReportsItsSize) {
  test_log::capture().take();
  const AudioIndex index = parse(write_idx(0, 1, {}, 32), Bytes(5));
  EXPECT_TRUE(index.entries().empty());
  EXPECT_FALSE(index.find_sample_index("X"));
  EXPECT_EQ(messages(util::log::Level::Info),
            std::vector<std::string>{"AudioIndex: loaded 0 entries, bag size 5 bytes"});
  // The bag is kept even though no entry refers to it.
  ASSERT_EQ(index.bags().size(), 1u);
  EXPECT_EQ(index.bags()[0].size(), 5u);
}

TEST(AudioIndex, RecordsAreReadAsStored) {
  Bytes bad_utf8 = {'x', 0xFF, 'y'};
  const std::vector<Record> records = {
      {"girlyell", 10, 20, 44100, 0xF00D, 512},
      {"ABCDEFGHIJKLMNOP", 1, 2, 3, 4, 5},  // all 16 bytes, no terminator
      {std::string("cut\0junk", 8), 0, 0, 0, 0, 0},
      {std::string(bad_utf8.begin(), bad_utf8.end()), 0, 0, 0, 0, 0},
      {"caf\xc3\xa9", 0, 0, 0, 0, 0},  // only ASCII letters change case
  };
  const AudioIndex index = parse(retail_idx(records, 36));
  // Names are upper-cased before sorting, end at the first zero byte or after 16 bytes, and get
  // the three-byte replacement character for a byte that is not valid UTF-8. The accented letter
  // passes through unchanged.
  EXPECT_EQ(names(index),
            (std::vector<std::string>{"ABCDEFGHIJKLMNOP", "CAF\xc3\xa9", "CUT", "GIRLYELL", "X\xef\xbf\xbdY"}));
  const AudioBagEntry& girl = index.entries()[3];
  EXPECT_EQ(girl, (AudioBagEntry{"GIRLYELL", 10, 20, 44100, 0xF00D, 512}));
  // The low bits of 0xF00D are 1101, which sets 8, 4 and 1 together. The unknown high bits are
  // kept in the entry and do not disturb the tests of the known ones.
  EXPECT_TRUE(girl.is_ima_adpcm());
  EXPECT_TRUE(girl.is_16bit());
  EXPECT_TRUE(girl.is_stereo());
  EXPECT_EQ(index.entry_bags().size(), 5u);
  EXPECT_TRUE(std::all_of(index.entry_bags().begin(), index.entry_bags().end(), [](std::size_t b) { return b == 0; }));
}

TEST(AudioIndex, SortsByteWiseAndStably) {
  // Byte-wise as unsigned values: a shorter name first, 0xC3 after 'Z'; the
  // two records named A keep their file order.
  const std::vector<Record> records = {
      {"B", 1}, {"A", 2}, {"\xc3\xa9", 3}, {"AB", 4}, {"Z", 5}, {"a", 6},
  };
  const AudioIndex index = parse(retail_idx(records, 32));
  EXPECT_EQ(names(index), (std::vector<std::string>{"A", "A", "AB", "B", "Z", "\xc3\xa9"}));
  // Both names are A after upper-casing, so the offsets 2 and 6 are what tells the records apart
  // and shows the file order.
  EXPECT_EQ(index.entries()[0].offset, 2u);
  EXPECT_EQ(index.entries()[1].offset, 6u);
  struct Case {
    const char* query;
    std::optional<std::size_t> position;
  };
  for (const Case& c : std::vector<Case>{{"a", 1},
                                         {"A", 1},
                                         {"ab", 2},
                                         {"b", 3},
                                         {"z", 4},
                                         {"\xc3\xa9", 5},
                                         {"\xc3\x89", std::nullopt},  // no case folding beyond ASCII
                                         {"", std::nullopt},
                                         {"AA", std::nullopt},
                                         {"ZZ", std::nullopt}}) {
    SCOPED_TRACE(c.query);
    // A query is upper-cased like the stored names, and among equal names the last position is
    // returned: A stands at 0 and 1, so the answer is 1.
    EXPECT_EQ(index.find_sample_index(c.query), c.position);
  }
}

TEST(AudioIndex, DuplicateNamesFindTheLastOfTheFile) {
  PairWriter pair;
  pair.add("BOOM", {1, 2}).add("BOOM", {3, 4, 5}).add("ALARM", {6});
  const AudioIndex index = parse(retail_idx(pair.records, 36), pair.bag);
  // The sorted order is ALARM, BOOM, BOOM. The stable sort keeps the later BOOM at position 2, so
  // the last record of the file wins, and this depends on both the sort and the search.
  EXPECT_EQ(index.find_sample_index("boom"), 2u);
  const auto sound = index.get("BOOM").value();
  EXPECT_EQ(Bytes(sound.bytes.begin(), sound.bytes.end()), (Bytes{3, 4, 5}));
  // The entry points into the index and is no copy, so a found sound must not outlive its index.
  EXPECT_EQ(sound.entry, &index.entries()[2]);
}

// Each sound is a single byte that identifies its record, so the tables can name the expected
// match by number. The plain index also tries the name with .aud added or removed, while the
// extension index accepts exact names only.
TEST(AudioIndex, NameVariants) {
  PairWriter pair;
  pair.add("BOOM", {1}).add("ZAP.AUD", {2}).add("SIREN.WAV", {3}).add("X", {4}).add("X.AUD", {5});
  const Bytes retail = retail_idx(pair.records, 32);
  const AudioIndex plain = parse(retail, pair.bag);
  const AudioIndex exact = parse(write_idx(1, 0, pair.records, 32), pair.bag, AudioIndexMode::Extension);
  struct Case {
    const char* name;
    std::optional<std::uint8_t> plain;
    std::optional<std::uint8_t> exact;
  };
  const std::vector<Case> cases = {
      {"boom", 1, 1},
      {"boom.aud", 1, std::nullopt},
      {"Boom.AUD", 1, std::nullopt},
      {"boom.Aud", std::nullopt, std::nullopt},  // a mixed-case ending is not stripped
      {"zap", 2, std::nullopt},
      {"zap.aud", 2, 2},
      {"siren.wav", 3, 3},
      {"siren", std::nullopt, std::nullopt},  // only ".aud" is tried
      {"boom.wav", std::nullopt, std::nullopt},
      {"x", 4, 4},  // the exact name first
      {"x.aud", 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reduces a lookup to its identifying byte, or to nothing when the name was not found, so that
    // hits and misses compare alike.
    const auto first = [](const std::optional<assets::audio_bag::BagSound>& s) -> std::optional<std::uint8_t> {
      if (!s) return std::nullopt;
      return s->bytes.front();
    };
    EXPECT_EQ(first(plain.get(c.name)), c.plain);
    EXPECT_EQ(first(exact.get(c.name)), c.exact);
  }
  // The fallback belongs to get alone. get_exact misses ZAP.AUD even on an index that allows
  // variants.
  EXPECT_FALSE(plain.get_exact("zap"));
}

// Parsing accepts records that point outside the bag, and the range is checked on lookup. With 10
// bag bytes, 6 + 4 just fits and 7 + 4 does not. For WRAP, a 32-bit sum would come to 1 and pass
// as valid, so the addition needs a wider type.
TEST(AudioIndex, EntriesPastTheBagAreRefusedWithTheirNumbers) {
  const std::vector<Record> records = {
      {"EDGE", 6, 4},           // ends exactly at the bag's end
      {"EMPTY", 10, 0},         // empty, at the end
      {"LONG", 7, 4},           // one byte too many
      {"WRAP", 0xFFFFFFFF, 2},  // would wrap in 32 bits
  };
  const AudioIndex index = parse(retail_idx(records, 36), Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Drops what loading logged, so that only warnings from the lookups remain.
  test_log::capture().take();
  const auto edge = index.get_exact("edge").value();
  EXPECT_EQ(Bytes(edge.bytes.begin(), edge.bytes.end()), (Bytes{6, 7, 8, 9}));
  EXPECT_TRUE(index.get_exact("EMPTY").value().bytes.empty());
  EXPECT_TRUE(messages(util::log::Level::Warn).empty());

  EXPECT_FALSE(index.get_exact("long"));
  EXPECT_FALSE(index.get("wrap"));
  // The warning quotes the name as the caller wrote it, not the upper-cased entry, and each failed
  // lookup logs once.
  EXPECT_EQ(messages(util::log::Level::Warn),
            (std::vector<std::string>{
                "AudioIndex: entry 'long' overflows bag (offset=7, size=4, bag_len=10)",
                // get tries the exact name and then the ".aud" variant, which is absent
                "AudioIndex: entry 'wrap' overflows bag (offset=4294967295, size=2, bag_len=10)",
            }));
}

// Index numbers come from one counter shared by the process, so the test compares them with each
// other and expects no fixed values.
TEST(AudioIndex, NumbersAreFreshPerIndex) {
  const Bytes idx = write_idx(0, 1, {}, 32);
  const AudioIndex a = parse(idx);
  const AudioIndex b = parse(idx);
  EXPECT_GT(a.id(), 0u);
  EXPECT_GT(b.id(), a.id());
  const std::uint64_t next = assets::audio_bag::next_index_id();
  EXPECT_EQ(assets::audio_bag::next_index_id(), next + 1);
  EXPECT_FALSE(AudioIndex::parse(write_idx(0, 7, {}, 32), SharedBytes(), AudioIndexMode::Retail));
  // The counter gave next and then next + 1 to the two direct calls, so the following index gets
  // next + 2 only if the refused parse left the counter alone.
  EXPECT_EQ(parse(idx).id(), next + 2);  // a refused index takes no number

  // Sized before the threads start, because each thread holds a reference to its own element and
  // growing the vector would move them.
  std::vector<std::vector<std::uint64_t>> taken(4);
  std::vector<std::thread> threads;
  for (auto& ids : taken) {
    threads.emplace_back([&ids] {
      for (int i = 0; i < 1000; ++i) ids.push_back(assets::audio_bag::next_index_id());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::uint64_t> unique;
  for (const auto& ids : taken) unique.insert(ids.begin(), ids.end());
  // 4 threads of 1,000 calls each: a set drops duplicates, so a number handed out twice would
  // leave fewer than 4,000.
  EXPECT_EQ(unique.size(), 4000u);
}

// Joins two indexes by hand. The entries, their bag positions and the bags are parallel data that
// have to be extended together, and the entries must remain sorted: TWO.WAV goes after ONE.AUD.
TEST(AudioIndex, PartsRoundTripAcrossSeveralBags) {
  PairWriter first;
  first.add("ONE.AUD", {1, 1});
  PairWriter second;
  second.add("TWO.WAV", {9, 8, 7});
  AudioIndex a = parse(retail_idx(first.records, 32), first.bag);
  AudioIndex b = parse(retail_idx(second.records, 36), second.bag);
  const std::uint64_t later = b.id();

  AudioIndexParts parts = std::move(a).into_parts();
  AudioIndexParts more = std::move(b).into_parts();
  parts.entries.push_back(more.entries[0]);
  // Position 1 refers to the bag appended on the next line. With 0 the entry would be cut out of
  // the first bag.
  parts.entry_bags.push_back(1);
  parts.bags.push_back(more.bags[0]);
  parts.exact_only = true;
  const AudioIndex merged = AudioIndex::from_parts(std::move(parts));
  // Rebuilding from parts takes a new number and does not reuse that of either source.
  EXPECT_GT(merged.id(), later);
  EXPECT_TRUE(merged.exact_only());
  EXPECT_EQ(merged.entry_bags()[1], 1u);
  const auto two = merged.get("two.wav").value();
  EXPECT_EQ(Bytes(two.bytes.begin(), two.bytes.end()), (Bytes{9, 8, 7}));
  // The entry is stored as ONE.AUD, which is reachable as "one" only while variants are allowed.
  EXPECT_FALSE(merged.get("one"));  // exact-only now
}

// from_parts ends the process on inconsistent parts instead of returning an error, so the checks
// run as death tests that match the message. Each case breaks one rule: the name order, a bag
// position within range, and one position per entry.
TEST(AudioIndexDeathTest, InconsistentPartsAreABrokenInvariant) {
  const auto parts = [](std::vector<std::string> names, std::vector<std::size_t> bags) {
    AudioIndexParts p;
    for (auto& n : names) p.entries.push_back(AudioBagEntry{std::move(n)});
    p.entry_bags = std::move(bags);
    // A single empty bag makes 0 the only valid position.
    p.bags.resize(1);
    return p;
  };
  EXPECT_DEATH(AudioIndex::from_parts(parts({"B", "A"}, {0, 0})), "sorted by name");
  EXPECT_DEATH(AudioIndex::from_parts(parts({"A"}, {1})), "names one of the index's bags");
  EXPECT_DEATH(AudioIndex::from_parts(parts({"A"}, {})), "one bag position per entry");
}

TEST(DecodeBagAudio, PcmAndImaAdpcmInBothLayouts) {
  // Two blocks of 16 bytes follow each other in one sound. The second starts with its own
  // predictors, so its samples show whether the decoder reads a new header at every block
  // boundary.
  Bytes ima_stereo = flat_ima_block({100, -200}, 1);
  const Bytes second = flat_ima_block({300, 400}, 1);
  ima_stereo.insert(ima_stereo.end(), second.begin(), second.end());
  Samples ima_expected;
  for (const auto& [l, r] : std::vector<std::pair<std::int16_t, std::int16_t>>{{100, -200}, {300, 400}}) {
    // Nine frames per block: one from the header and eight from the single group. Left and right
    // alternate in the output.
    for (int i = 0; i < 9; ++i) ima_expected.insert(ima_expected.end(), {l, r});
  }

  PairWriter pair;
  pair.add("STEREO8.WAV", {0, 128, 255, 64}, kStereo, 0, 11025)
      .add("MONO16.WAV", {0x34, 0x12, 0xFF, 0xFF, 0x01}, k16Bit, 0, 44100)
      .add("BLOCKS.AUD", ima_stereo, kIma | kStereo | k16Bit, 16, 22050)
      .add("MONO.AUD", flat_ima_block({-5}, 2), kIma, 12, 8000);

  struct Case {
    const char* name;
    std::size_t layout;
    std::optional<Samples> samples;
    std::uint16_t channels;
    std::uint32_t rate;
  };
  const std::vector<Case> cases = {
      {"stereo8.wav", 32, Samples{-32768, 0, 32512, -16384}, 2, 11025},
      {"stereo8.wav", 36, Samples{-32768, 0, 32512, -16384}, 2, 11025},
      {"mono16.wav", 36, Samples{0x1234, -1}, 1, 44100},  // the odd byte is dropped
      {"blocks", 36, ima_expected, 2, 22050},
      {"mono", 36, Samples(17, -5), 1, 8000},
      {"blocks", 32, std::nullopt, 0, 0},  // a 32-byte record carries no block size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " in " << c.layout << "-byte records");
    const AudioIndex index = parse(retail_idx(pair.records, c.layout), pair.bag);
    const auto sound = index.get(c.name).value();
    const auto decoded = assets::audio_bag::decode_bag_audio(*sound.entry, sound.bytes);
    // The lookup succeeds in every case; only decoding may yield nothing, as for IMA data whose
    // block size is 0.
    ASSERT_EQ(decoded.has_value(), c.samples.has_value());
    if (!decoded) continue;
    EXPECT_EQ(decoded->samples, *c.samples);
    EXPECT_EQ(decoded->channels, c.channels);
    EXPECT_EQ(decoded->sample_rate, c.rate);
  }
}

// Each input is just too short for one sample: no byte for 8-bit, one byte for 16-bit, and three
// for IMA, whose mono block header needs four.
TEST(DecodeBagAudio, NothingFromBytesThatHoldNoSample) {
  const AudioBagEntry pcm8{"A", 0, 0, 22050, 0, 0};
  const AudioBagEntry pcm16{"B", 0, 1, 22050, k16Bit, 0};
  const AudioBagEntry ima{"C", 0, 3, 22050, kIma, 36};
  EXPECT_FALSE(assets::audio_bag::decode_bag_audio(pcm8, {}));
  EXPECT_FALSE(assets::audio_bag::decode_bag_audio(pcm16, Bytes{7}));
  EXPECT_FALSE(assets::audio_bag::decode_bag_audio(ima, Bytes{1, 2, 3}));  // shorter than a block header
}

TEST(AudioIndexPair, LoadsOverACopyWithItsSources) {
  PairWriter pair;
  pair.add("ABC", {'a', 'b', 'c'});
  const Bytes idx = retail_idx(pair.records, 36);
  const AudioPayload idx_payload{idx, "audiomd.mix", 0x12345678};
  const AudioPayload bag_payload{pair.bag, "loose:audio.bag", -1};

  auto loaded = assets::audio_bag::load_audio_index_pair(idx_payload, bag_payload).value();
  EXPECT_EQ(loaded.sources, assets::audio_bag::audio_index_sources(idx_payload, bag_payload));
  // The identity holds the archive name, the entry number, the length and the digest of the
  // payload, here the three bytes abc.
  EXPECT_EQ(loaded.sources.bag,
            (assets::audio_bag::AudioSourceIdentity{
                "loose:audio.bag", -1, 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}));
  EXPECT_EQ(loaded.sources.idx.source_archive, "audiomd.mix");
  EXPECT_EQ(loaded.sources.idx.entry_id, 0x12345678);
  EXPECT_EQ(loaded.sources.idx.payload_len, idx.size());
  EXPECT_TRUE(loaded.extra_sources.empty());
  EXPECT_FALSE(loaded.index.exact_only());

  const auto sound = loaded.index.get("abc").value();
  EXPECT_NE(sound.bytes.data(), pair.bag.data());  // the index owns its bag
  // Overwriting the caller's buffer at the same length would show up as zeros in the sound if the
  // index still read from it.
  pair.bag.assign(3, 0);
  EXPECT_EQ(Bytes(sound.bytes.begin(), sound.bytes.end()), (Bytes{'a', 'b', 'c'}));
}

TEST(AudioIndexPair, AMalformedIndexIsAParseErrorNamingItsSource) {
  const Bytes idx = write_idx(0, 3, {}, 36);  // version 3 is refused in the retail mode
  const Bytes bag;
  const auto loaded = assets::audio_bag::load_audio_index_pair({idx, "expandmd01.mix", 1}, {bag, "expandmd01.mix", 2});
  ASSERT_FALSE(loaded);
  // The index itself only logs a warning and yields nothing; the loader turns that into a
  // ParseError whose detail names the archive the index came from.
  const auto* error = loaded.error().get<assets::AssetError::ParseError>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->format, "audio.idx");
  EXPECT_EQ(error->detail, "unsupported or truncated index from expandmd01.mix");
  EXPECT_EQ(loaded.error().message(),
            "Parse error in audio.idx file: unsupported or truncated index from expandmd01.mix");
}

TEST(AudioIndexSources, JsonHoldsTheFieldsInDeclarationOrder) {
  const assets::audio_bag::AudioIndexSources sources{{"audiomd.mix", -836228515, 12, "ab"},
                                                     {"loose:/game/audio.bag", 7, 3, "cd"}};
  // ordered_json keeps the order in which fields were added, so the text is stable for an exact
  // comparison. The negative entry number has to stay signed.
  EXPECT_EQ(nlohmann::ordered_json(sources).dump(),
            R"({"idx":{"source_archive":"audiomd.mix","entry_id":-836228515,"payload_len":12,"source_sha256":"ab"},)"
            R"("bag":{"source_archive":"loose:/game/audio.bag","entry_id":7,"payload_len":3,"source_sha256":"cd"}})");
  // A report that keeps its keys sorted sorts these too.
  EXPECT_EQ(nlohmann::json(nlohmann::ordered_json(sources)).dump(),
            R"({"bag":{"entry_id":7,"payload_len":3,"source_archive":"loose:/game/audio.bag","source_sha256":"cd"},)"
            R"("idx":{"entry_id":-836228515,"payload_len":12,"source_archive":"audiomd.mix","source_sha256":"ab"}})");
}

}  // namespace
