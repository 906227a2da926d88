// Writes the seed inputs of the ZIP fuzz targets with the tests' ZIP writer:
// small archives that reach each path of the mod package merge and of the
// pack plan and unpack, valid ones and ones with each kind of fault. Run
// ./make_seeds from this folder after changing it; the seeds are committed.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "zip_test_writer.h"

namespace {

namespace fs = std::filesystem;
using zip_test::Entry;

// One archive to write: the name becomes the file's stem, so it must be unique within its list,
// and the entries go to the ZIP writer in the order given. An empty list, as in the seed "empty",
// still makes a file.
struct Seed {
  std::string name;
  std::vector<Entry> entries;
};

// Rebuilds a corpus folder from nothing, so a seed that was renamed or dropped leaves no old file
// behind. Whatever else lies in the folder goes too, so an input found by fuzzing has to be turned
// into a Seed to survive the next run.
void write_seeds(const fs::path& folder, const std::vector<Seed>& seeds) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const Seed& seed : seeds) {
    // Binary mode keeps the archive's bytes as they are. The stream closes at the end of each
    // pass, which flushes one seed before the next is opened.
    std::ofstream out(folder / (seed.name + ".zip"), std::ios::binary);
    const std::string bytes = zip_test::write(seed.entries);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// The level count includes the file name, since the loop starts at 1: deep_path(1) is "x.ini",
// deep_path(3) is "d/d/x.ini". The "deep" seed puts 16 and 17 levels side by side, to have a path
// on each side of a depth limit.
std::string deep_path(int levels) {
  std::string out;
  for (int i = 1; i < levels; ++i) out += "d/";
  return out + "x.ini";
}

// A deflate stream of the text with one byte in its middle flipped.
std::string damaged(const std::string& text) {
  zip_test::Bytes packed = zip_test::raw_deflate(text);
  // XOR with a nonzero constant is certain to change the byte, and the stream keeps its length, so
  // only its content is at fault. The caller passes the result as content with raw set, because it
  // is deflated already.
  packed[packed.size() / 2] ^= 0x5A;
  return std::string(packed.begin(), packed.end());
}

// This text is 52 bytes long, and the seeds with a false size depend on that: a declared 200 is
// more than the data gives and a declared 8 is less. Keep the length between those two when
// editing it.
const std::string kRules = "[General]\nName=Seed\nStrength=300\n[Tags]\nA=1\nB=2\nC=3\n";

// Most seeds carry a single fault, so that an early refusal of one fault doesn't hide another. In
// "case_twins" the two names differ in letter case alone, and in "file_and_folder" the name "maps"
// is a file in one entry and a folder in the other. The bytes 0x81 and 0x84 in "cp437_name" are ü
// and ä in code page 437 but aren't valid UTF-8 by themselves.
std::vector<Seed> mod_part_seeds() {
  const Entry rules = {.name = "INI/rules.ini", .content = kRules, .deflate = true};
  Entry lying = rules;
  // Only the local name changes, so the entry goes by two different names within one archive.
  lying.local_name = "INI/other.ini";
  return {
      {"empty", {}},
      {"stored_and_deflated",
       {{.name = "INI/", .unix_mode = S_IFDIR | 0755},
        rules,
        {.name = "Maps/map.mpr", .content = "[Map]\nSize=0,0,50,50\n", .unix_mode = S_IFREG | 0644},
        {.name = "mod.ini", .content = "[mod]\nname=Seed\n"}}},
      {"skipped_litter",
       {{.name = "__MACOSX/._x.ini", .content = "x"},
        {.name = "INI/.hidden", .content = "x"},
        {.name = "Thumbs.db", .content = "x"},
        rules}},
      {"case_twins", {{.name = "Data/A.ini", .content = "1"}, {.name = "data/a.INI", .content = "2"}}},
      {"file_and_folder", {{.name = "maps", .content = "file"}, {.name = "Maps/x.map", .content = "x"}}},
      {"unsafe_names",
       {{.name = "a\\b.ini", .content = "x"},
        {.name = "AUX.txt", .content = "x"},
        {.name = "../x.ini", .content = "x"}}},
      {"deep", {{.name = deep_path(16), .content = "x"}, {.name = deep_path(17), .content = "x"}}},
      {"link", {{.name = "INI/link.ini", .content = "../../x", .unix_mode = S_IFLNK | 0777}}},
      {"cp437_name", {{.name = "M\x81sik/\x84.ini", .content = "x", .deflate = true}}},
      {"encrypted", {{.name = "x.ini", .content = "x", .encrypted = true}}},
      {"wrong_crc", {{.name = "x.ini", .content = kRules, .deflate = true, .crc = 1}}},
      {"shorter_than_said", {{.name = "x.ini", .content = kRules, .deflate = true, .declared_size = 200}}},
      {"longer_than_said", {{.name = "x.ini", .content = kRules, .deflate = true, .declared_size = 8}}},
      {"damaged_deflate", {{.name = "x.ini", .content = damaged(kRules), .deflate = true, .raw = true}}},
      {"local_header_lies", {lying}},
  };
}

// The pair du2.mix and du2md.mix in one folder is the base of these seeds, and the faulty ones add
// an entry to it or spoil the expansion while the main archive stays intact. "two_games" repeats
// the pair in a second folder, B. In "cp437_names" the literal is split after \x81 because a hex
// escape takes in every hex digit that follows, and the b and e of "ber" are such digits.
std::vector<Seed> pack_seeds() {
  const Entry main = {.name = "Game/du2.mix", .content = "main archive bytes", .deflate = false};
  const Entry expansion = {.name = "Game/du2md.mix", .content = kRules + kRules, .deflate = true};
  const Entry art = {.name = "TILM HD/art.mix", .content = "art", .deflate = true};
  Entry lying = expansion;
  // The content is kRules twice, 104 bytes, so a local size of 1 contradicts it.
  lying.local_size = 1;
  Entry bad_crc = expansion;
  bad_crc.crc = 1;
  Entry short_entry = expansion;
  // 400 is well over the 104 bytes of content, so the data ends before the declared size is
  // reached.
  short_entry.declared_size = 400;
  return {
      {"game_and_hd", {{.name = "Game/", .unix_mode = S_IFDIR | 0755}, main, expansion, art}},
      {"litter",
       {main,
        expansion,
        {.name = "Game/Thumbs.db", .content = "x"},
        {.name = "__MACOSX/Game/._du2.mix", .content = "x"},
        {.name = "Game/.DS_Store", .content = "x"},
        {.name = "Other/readme.txt", .content = "x"}}},
      {"two_games", {main, expansion, {.name = "B/du2.mix", .content = "b"}, {.name = "B/du2md.mix", .content = "b"}}},
      {"climb", {main, expansion, {.name = "../evil.ini", .content = "x"}}},
      {"drive", {main, expansion, {.name = "C:\\x", .content = "x"}}},
      {"link", {main, expansion, {.name = "Game/data", .content = "/etc", .unix_mode = S_IFLNK | 0777}}},
      {"cp437_names",
       {{.name = "Spiel/du2.mix", .content = "m"},
        {.name = "Spiel/du2md.mix", .content = "e"},
        {.name = "Spiel/\x81"
                 "ber.ini",
         .content = "x"}}},
      {"wrong_crc", {main, bad_crc}},
      {"shorter_than_said", {main, short_entry}},
      {"local_header_lies", {main, lying}},
  };
}

}  // namespace

// Without an argument the current folder is the root. Only the two subfolders named here are
// deleted and rebuilt, and anything else under the root stays.
int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::current_path();
  write_seeds(root / "mod_package_fuzz", mod_part_seeds());
  write_seeds(root / "pack_import_fuzz", pack_seeds());
  return 0;
}
