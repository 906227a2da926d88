// The movie registry of the art INI and the theme catalog of the theme INIs.

#include <gtest/gtest.h>

#include "assets/tests/wav_test_writer.h"
#include "room_store.h"
#include "rules/ini_parser.h"
#include "rules/movies.h"
#include "rules/theme_ini.h"

namespace {

using rules::ini_parser::IniFile;
using rules::movies::MovieRegistry;
using rules::theme_ini::ThemeCatalog;
using rules::theme_ini::ThemeEntry;
using Bytes = std::vector<std::uint8_t>;

// Copies by range, so the zero bytes inside the binary files survive.
std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One Ogg page: header fields, lacing and body, with the page CRC.
Bytes ogg_page(const Bytes& packet, std::int64_t granule, std::uint8_t flags, std::uint32_t sequence) {
  Bytes out = {'O', 'g', 'g', 'S', 0, flags};
  // The granule position is stored as 64 bits, low byte first; the shifts work on the unsigned
  // value.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i)));
  // Stream serial 7, the page number and a zero in place of the CRC. The field has to be zero
  // while the sum is taken over the page.
  for (std::uint32_t v : {7u, sequence, 0u}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  out.push_back(1);
  // A single lacing byte can end a packet of at most 254 bytes; 255 would mean that the packet
  // goes on. The packets built here are far shorter.
  out.push_back(static_cast<std::uint8_t>(packet.size()));
  out.insert(out.end(), packet.begin(), packet.end());
  std::uint32_t crc = 0;
  for (std::uint8_t b : out) {
    // The Ogg CRC starts at zero, takes the high bit first and has no final inversion, so the
    // usual zip CRC-32 would not match.
    crc ^= static_cast<std::uint32_t>(b) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  // The field begins at byte 22: 4 for the mark, 1 version, 1 flags, 8 granule, 4 serial and 4
  // page number.
  for (int i = 0; i < 4; ++i) out[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

// A mono Opus stream whose last granule position gives `seconds` at 48 kHz.
Bytes opus_of_seconds(std::uint32_t seconds) {
  // Version 1, one channel, a pre-skip of 0 and 0xBB80 = 48000 Hz. With no pre-skip the last
  // granule position is the length itself, with nothing to take off.
  const Bytes head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0};
  const Bytes tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes silence = {0xF8};  // one concealed 20 ms frame
  Bytes out = ogg_page(head, 0, 0x02, 0);
  // Flag 2 opens the stream and 4 closes it. For 5 seconds the last page carries 240000, although
  // it holds a single short frame, so the length must be read from the granule and not from the
  // audio.
  for (const Bytes& page : {ogg_page(tags, 0, 0, 1), ogg_page(silence, std::int64_t{48'000} * seconds, 0x04, 2)}) {
    out.insert(out.end(), page.begin(), page.end());
  }
  return out;
}

// A PCM WAV file of `seconds` at 8000 bytes a second.
Bytes wav_of_seconds(std::uint32_t seconds) {
  Bytes file = wav_test::riff();
  wav_test::chunk(file, "fmt ", wav_test::fmt_body(1, 1, 8000, 1, 8));
  // In unsigned 8-bit PCM 0x80 is the middle level, so the data is silence. One byte a sample at
  // 8000 Hz makes 2 seconds 16000 bytes.
  wav_test::chunk(file, "data", Bytes(8000 * seconds, 0x80));
  return file;
}

TEST(MovieRegistry, KeepsNoneEveryTimeAndOtherNamesOnce) {
  const IniFile art = IniFile::from_str(
                          "[Movies]\n0=Intro\n1=INTRO\n2=<none>\n3=<NONE>\n4=\n5=Briefing\n"
                          "6=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n")
                          .value();
  const MovieRegistry registry = MovieRegistry::from_art(art);
  // INTRO repeats Intro in another case and is dropped, and so is the empty value. Both spellings
  // of none stay. The last name has 36 characters and is cut to 31.
  const std::vector<std::string> expected{"Intro", "<none>", "<NONE>", "Briefing", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"};
  EXPECT_EQ(registry.names, expected);
  // The none entries take up places 1 and 2 but can't be found by name.
  EXPECT_EQ(registry.find_index("<none>"), -1);
  EXPECT_EQ(registry.find_index("<None>"), -1);
  EXPECT_EQ(registry.find_index(""), -1);
  // The index is the place in the kept list, not the INI key: Briefing has key 5 but place 3. Case
  // is ignored.
  EXPECT_EQ(registry.find_index("briefing"), 3);
  EXPECT_EQ(registry.find_index("Outro"), -1);
  EXPECT_EQ(registry.name(0), std::optional<std::string_view>("Intro"));
  EXPECT_EQ(registry.name(-1), std::nullopt);
  EXPECT_EQ(registry.name(5), std::nullopt);
}

TEST(MovieRegistry, NoMoviesSectionGivesAnEmptyRegistry) {
  EXPECT_TRUE(MovieRegistry::from_art(IniFile::from_str("[Other]\n0=Intro\n").value()).names.empty());
}

TEST(ThemeCatalogFromIni, ReadsEntriesAndTheirSections) {
  const IniFile ini = IniFile::from_str(
                          "[Themes]\n0=Alpha\n1=Bare\n2=alpha\n3=\n4=Quiet\n"
                          "[ALPHA]\nSound=$#a#b$\nName=THEME:Alpha\nScenario=3\nRepeat=yes\nSide=North\n"
                          "[Quiet]\nSound=quiet\nNormal=no\nName=THEME:Quiet\n")
                          .value();
  const std::vector<ThemeEntry> entries = rules::theme_ini::catalog_from_ini(ini);
  // The five keys leave three entries, since alpha repeats Alpha and the empty value is skipped.
  // The assertion also guards the indexing below.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, "Alpha");
  // The leading run of $ and # is stripped from $#a#b$, while the same signs further on stay. The
  // entry also finds its section as ALPHA, so section names match without regard to case.
  EXPECT_EQ(entries[0].sound, "a#b$");
  EXPECT_EQ(entries[0].name, "THEME:Alpha");
  EXPECT_EQ(entries[0].scenario, 3);
  EXPECT_TRUE(entries[0].repeat);
  EXPECT_EQ(entries[0].side, std::optional<std::string>("North"));
  EXPECT_EQ(entries[1].id, "Bare");
  EXPECT_TRUE(entries[1].sound.empty());
  // Bare has no section, so it stays in the list with the defaults, among them normal set to true.
  EXPECT_TRUE(entries[1].normal);
  EXPECT_FALSE(entries[1].side);
  EXPECT_EQ(entries[2].sound, "quiet");
  EXPECT_FALSE(entries[2].normal);
  // The section does give THEME:Quiet, but the name stays empty in this entry with Normal=no.
  EXPECT_TRUE(entries[2].name.empty());
  // Reading the INI looks for no audio files; the select call tested below fills in availability
  // and length.
  for (const ThemeEntry& entry : entries) EXPECT_FALSE(entry.available);
  EXPECT_TRUE(rules::theme_ini::catalog_from_ini(IniFile::from_str("[Other]\n0=A\n").value()).empty());
}

class ThemeCatalogSelect : public room_test::RoomStoreTest {};

TEST_F(ThemeCatalogSelect, BothTheme_inisAndTheirAvailability) {
  install({{"rulesmd.ini", room_test::bytes("[General]\n")},
           {"thememd.ini", room_test::bytes("[Themes]\n0=Opus\n1=Wav\n2=Gone\n3=Empty\n4=Gone2\n"
                                            "[Opus]\nSound=Opus\n[Wav]\nSound=wav\n[Gone]\nSound=gone\n"
                                            "[Gone2]\nSound=gone\n")},
           {"theme.ini", room_test::bytes("[Themes]\n0=wav\n1=Extra\n2=Off\n3=Lost\n"
                                          "[wav]\nSound=other\n[Extra]\nSound=wav\n"
                                          "[Off]\nSound=wav\nNormal=no\n[Lost]\nSound=lost\n")}});
  loose_file("Opus.opus", as_text(opus_of_seconds(5)));
  loose_file("wav.wav", as_text(wav_of_seconds(2)));
  const assets::asset_manager::AssetStore store = open_store();
  const ThemeCatalog catalog = ThemeCatalog::select(store);
  std::vector<std::string> ids;
  for (const ThemeEntry& entry : catalog.entries()) ids.push_back(entry.id);
  // The thememd.ini entries come first and stay even when their sound is missing. From theme.ini
  // just Extra is added: wav repeats Wav, Off has Normal=no, and Lost has no sound file.
  EXPECT_EQ(ids, (std::vector<std::string>{"Opus", "Wav", "Gone", "Empty", "Gone2", "Extra"}));
  const ThemeEntry& opus = catalog.entries()[0];
  EXPECT_TRUE(opus.available);
  EXPECT_EQ(opus.duration_seconds, 5u);
  // Sound=Opus is recorded in lower case.
  EXPECT_EQ(*catalog.opus_sounds(), (rules::theme_ini::OpusSounds{"opus"}));
  EXPECT_TRUE(catalog.entries()[1].available);
  EXPECT_EQ(catalog.entries()[1].duration_seconds, 2u);
  EXPECT_FALSE(catalog.entries()[2].available);
  EXPECT_EQ(catalog.entries()[2].duration_seconds, 0u);
  // Empty has no section and so no sound to look for.
  EXPECT_FALSE(catalog.entries()[3].available);
  EXPECT_TRUE(catalog.entries()[5].available);

  EXPECT_EQ(catalog.from_name("EXTRA"), 5);
  EXPECT_EQ(catalog.from_name(""), -1);
  EXPECT_EQ(catalog.from_name("Lost"), -1);
  EXPECT_EQ(catalog.entry(-1), nullptr);
  EXPECT_EQ(catalog.entry(6), nullptr);
  ASSERT_NE(catalog.entry(1), nullptr);
  // The entry kept its own section from thememd.ini; the other sound of the dropped theme.ini
  // duplicate did not replace it.
  EXPECT_EQ(catalog.entry(1)->sound, "wav");

  const ThemeCatalog plain = catalog.without_scan();
  for (const ThemeEntry& entry : plain.entries()) {
    EXPECT_FALSE(entry.available);
    EXPECT_EQ(entry.duration_seconds, 0u);
  }
  // Leaving out the scan clears availability and lengths, but the set of Opus sounds is carried
  // over.
  EXPECT_EQ(plain.opus_sounds(), catalog.opus_sounds());

  // Gone and Gone2 share a sound, which is reported once. The report also covers theme.ini entries
  // that the catalog dropped, here wav with its sound other, and Lost. Empty, having no sound,
  // adds nothing.
  EXPECT_EQ(rules::theme_ini::missing_install_music(store),
            (std::vector<std::string>{"gone.wav: music track unavailable", "other.wav: music track unavailable",
                                      "lost.wav: music track unavailable"}));
}

TEST_F(ThemeCatalogSelect, MissingTheme_inisGiveAnEmptyCatalogAndOneReport) {
  install({{"rulesmd.ini", room_test::bytes("[General]\n")}});
  const assets::asset_manager::AssetStore store = open_store();
  EXPECT_TRUE(ThemeCatalog::select(store).entries().empty());
  const std::vector<std::string> missing = rules::theme_ini::missing_install_music(store);
  // Both theme INIs are absent, yet there is one report, for thememd.ini. The size is asserted
  // first because the next line indexes the list.
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_TRUE(missing[0].starts_with("thememd.ini: ")) << missing[0];
}

}  // namespace
