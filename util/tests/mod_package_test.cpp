/*
 * Exercises opening a mod folder, which is either used where it lies (loose) or merged from its
 * folder and zip parts into a new temporary folder (prepared). A test lays out files and archives
 * under the fixture's mod folder, opens it, and then checks the resulting path and contents or the
 * exact error text. Many tests finish by counting what is left in the fixture's temporary folder,
 * since neither a failure nor a dropped result may leave a prepared folder behind.
 */
#include "util/mod_package.h"
#include "util/quoted.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "zip_test_writer.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using util::mod_package::ModFolder;
using zip_test::Entry;

// Each test gets its own mod folder and its own temporary folder (TMPDIR),
// so that leftover prepared folders can be counted.
class ModPackageTest : public testing::Test {
 protected:
  // TMPDIR is saved before it is overwritten, and the folder it will name is created first so that
  // a prepared folder has somewhere to go.
  void SetUp() override {
    if (const char* tmp = std::getenv("TMPDIR")) saved_tmpdir_ = tmp;
    fs::create_directories(dir_ / "tmp");
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    fs::create_directories(mod_);
  }
  // An unset TMPDIR is restored by unsetting it, not by setting it to an empty string. Without
  // this step, later tests in the process would still point at this fixture's folder.
  void TearDown() override {
    if (saved_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Tests call this again with the same name to swap one archive for another, without clearing the
  // mod folder in between.
  void zip(std::string_view name, const std::vector<Entry>& entries) {
    write_file(mod_ / name, zip_test::write(entries));
  }

  // Counts direct children of the temporary folder only, so one prepared folder counts as 1
  // however much it holds.
  std::size_t temporary_folders() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_ / "tmp"), fs::directory_iterator()));
  }

  std::expected<ModFolder, util::IoError> open() { return ModFolder::open(mod_); }

  // The preparation's error message, or "ok".
  std::string failure() {
    // The ModFolder is local, so a successfully prepared folder is released on return. That is why
    // temporary_folders() can still be expected to be 0 after a call that gave "ok".
    auto folder = open();
    return folder ? "ok" : folder.error().message();
  }

  test_support::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  fs::path mod_ = dir_ / "mod";
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(ModPackageTest, LooseMods) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"asset folders", {"INI", "Maps"}, {}},
      {"an unknown top-level file", {}, {"rulesmd.ini"}},
      {"one folder part", {"Part"}, {}},
      {"two folder parts without assets", {"A", "B"}, {"A/readme.doc", "B/sub/rules.ini"}},
      {"the pseudo-language strings", {}, {"strings.qps-ploc.ini", "part.zip"}},
      {"a name that is not UTF-8", {}, {"\xFF.zip", "mod.ini"}},
  };
  // The mod folder is rebuilt for every case, otherwise files of an earlier layout would influence
  // how the next one is classified.
  for (const Case& c : cases) {
    fs::remove_all(mod_);
    fs::create_directories(mod_);
    for (const auto& folder : c.folders) fs::create_directories(mod_ / folder);
    // A .zip name gets a valid archive without entries, so a loose result cannot be put down to an
    // unreadable part.
    for (const auto& file : c.files) write_file(mod_ / file, file.ends_with(".zip") ? zip_test::write({}) : "x");
    auto folder = open();
    ASSERT_TRUE(folder) << c.what << ": " << folder.error().message();
    EXPECT_FALSE(folder->is_prepared()) << c.what;
    EXPECT_EQ(folder->path(), mod_) << c.what;
  }
  // Loose mods are used in place, so six successful opens must not have created anything here.
  EXPECT_EQ(temporary_folders(), 0u);
}

TEST_F(ModPackageTest, PackagedModMergesPartsInNameOrder) {
  // Notes and desktop clutter beside the parts neither make the mod loose, as an unknown file such
  // as rulesmd.ini does in LooseMods, nor reach the merged folder.
  for (const char* note : {"readme.txt", "notes.md", ".DS_Store", "Thumbs.db"}) write_file(mod_ / note, "note");
  write_file(mod_ / "A" / "INI" / "Rules.ini", "from A");
  write_file(mod_ / "A" / "INI" / "art.ini", "art");
  // Part b comes after A, so its ini/RULES.INI replaces the bytes of A's INI/Rules.ini, matched
  // without regard to case. The directory entry "ini/" follows a file already inside that
  // directory and must not count as a duplicate.
  zip("b.zip", {{.name = "ini/RULES.INI", .content = "from b, deflated and longer", .deflate = true},
                {.name = "ini/", .unix_mode = S_IFDIR | 0755},
                {.name = "__MACOSX/._x.ini", .content = "skipped"},
                {.name = "Maps/map.mpr", .content = "map", .unix_mode = S_IFREG | 0644}});
  // A mod.ini beside the parts wins over one inside a part: the merged file must say Root although
  // c.zip brings its own.
  write_file(mod_ / "mod.ini", "[mod]\nname=Root\n");
  zip("c.zip", {{.name = "mod.ini", .content = "[mod]\nname=Part\n"}});
  write_file(mod_ / "strings.de.ini", "de");
  write_file(mod_ / "strings.pt-br.ini", "pt");

  // Held in an optional so that this handle can be dropped by reset() further down while a copy of
  // it is still alive.
  std::optional<ModFolder> folder;
  if (auto opened = open()) {
    folder = std::move(*opened);
  } else {
    FAIL() << opened.error().message();
  }
  ASSERT_TRUE(folder->is_prepared());
  const fs::path root = folder->path();
  EXPECT_EQ(root.parent_path(), dir_ / "tmp");
  EXPECT_TRUE(root.filename().string().starts_with("tilmark-mod-"));
  // The prefix has 12 characters, which leaves 6 that vary from folder to folder.
  EXPECT_EQ(root.filename().string().size(), 18u);
  EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);

  EXPECT_EQ(read_file(root / "INI" / "Rules.ini"), "from b, deflated and longer");  // A's spelling, b's bytes
  EXPECT_EQ(read_file(root / "INI" / "art.ini"), "art");
  EXPECT_EQ(read_file(root / "Maps" / "map.mpr"), "map");
  EXPECT_EQ(read_file(root / "mod.ini"), "[mod]\nname=Root\n");
  EXPECT_EQ(read_file(root / "strings.de.ini"), "de");
  EXPECT_EQ(read_file(root / "strings.pt-br.ini"), "pt");
  for (const char* absent : {"readme.txt", "notes.md", ".DS_Store", "Thumbs.db", "__MACOSX"}) {
    EXPECT_FALSE(fs::exists(root / absent)) << absent;
  }

  // Copies share the prepared folder. Dropping the first handle keeps it on disk; assigning a
  // loose ModFolder over the copy releases the last one and deletes it.
  ModFolder copy = *folder;
  folder.reset();
  EXPECT_TRUE(fs::exists(root));
  copy = ModFolder::loose(mod_);
  EXPECT_FALSE(fs::exists(root));  // the last handle took the folder with it
}

// Counterpart of the LooseMods case with folders A and B: there rules.ini lies in B/sub and the
// mod stays loose, here it lies directly in B and the mod is packaged.
TEST_F(ModPackageTest, TwoFolderPartsWithAnAssetFileArePackaged) {
  write_file(mod_ / "A" / "readme.doc", "x");
  write_file(mod_ / "B" / "rules.ini", "rules");
  auto folder = open();
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_TRUE(folder->is_prepared());
  EXPECT_EQ(read_file(folder->path() / "rules.ini"), "rules");
}

// Part names are compared without case and without the .zip ending, so the folder Music and the
// archive music.zip collide. Both rounds report "music" because 'm' (0x6D) sorts after 'M' (0x4D)
// in byte order.
TEST_F(ModPackageTest, PartLimitsAndNames) {
  fs::create_directories(mod_ / "Music");
  zip("music.zip", {});
  EXPECT_EQ(failure(), "more than one mod part is named \"music\". Keep one copy of each part");
  // The name reported is the later in byte order, whatever the folder lists first.
  fs::remove_all(mod_);
  fs::create_directories(mod_ / "music");
  zip("Music.zip", {});
  EXPECT_EQ(failure(), "more than one mod part is named \"music\". Keep one copy of each part");

  fs::remove_all(mod_);
  // p0 to p31 make exactly 32 parts and pass; p32 is the 33rd and is refused.
  for (int i = 0; i < 32; ++i) zip("p" + std::to_string(i) + ".zip", {});
  EXPECT_EQ(failure(), "ok");
  zip("p32.zip", {});
  EXPECT_EQ(failure(), "a mod can have at most 32 parts");
}

TEST_F(ModPackageTest, MergeConflicts) {
  const std::string part = (mod_ / "a.zip").string();
  // Two names that differ only in case are an error inside one part, because neither has
  // precedence. Spread over two parts, the same names are an ordinary override, as the next step
  // shows.
  zip("a.zip", {{.name = "Data/A.ini", .content = "1"}, {.name = "data/a.INI", .content = "2"}});
  EXPECT_EQ(failure(), part + ": a mod part contains data/a.INI twice");
  EXPECT_EQ(temporary_folders(), 0u);

  zip("a.zip", {{.name = "Data/A.ini", .content = "1"}});
  zip("b.zip", {{.name = "data/a.INI", .content = "2"}});
  auto folder = open();
  ASSERT_TRUE(folder) << folder.error().message();
  // Read back under the first part's spelling with the second part's content.
  EXPECT_EQ(read_file(folder->path() / "Data" / "A.ini"), "2");

  // Names a case-folding file system takes as one: the Kelvin sign and "k",
  // the long s and "S", in one part (refused) and across parts (merged).
  fs::remove_all(mod_);
  zip("a.zip", {{.name = "Data/k.ini", .content = "1"}, {.name = "data/\u212A.ini", .content = "2"}});
  EXPECT_EQ(failure(), part + ": a mod part contains data/\u212A.ini twice");
  zip("a.zip", {{.name = "Data/\u00C4s.ini", .content = "1"}});
  zip("b.zip", {{.name = "data/\u00E4\u017F.INI", .content = "2"}});
  auto folded = open();
  ASSERT_TRUE(folded) << folded.error().message();
  EXPECT_EQ(read_file(folded->path() / "Data" / "\u00C4s.ini"), "2");

  fs::remove_all(mod_);
  // A file in one part and a directory of the same folded name in a later part cannot both exist.
  // The error is charged to b.zip, where the clash arises, but spells the path as a.zip did.
  zip("a.zip", {{.name = "maps", .content = "file"}});
  zip("b.zip", {{.name = "Maps/", .unix_mode = S_IFDIR | 0755}});
  EXPECT_EQ(failure(), (mod_ / "b.zip").string() + ": mod package uses maps as both a file and a directory");
}

TEST_F(ModPackageTest, UnsafeAndSpecialZipEntries) {
  const std::string prefix = (mod_ / "a.zip").string() + ": ";
  struct Unsafe {
    const char* entry;
    const char* component;
  };
  // A leading or doubled slash yields an empty component, which is refused like "..". Device names
  // are caught with an extension or a space before the dot. The last case shows that entries under
  // __MACOSX are checked too, although they are skipped when merging.
  for (const Unsafe& c : {Unsafe{"../x.ini", ".."},
                          {"/x.ini", ""},
                          {"a//b.ini", ""},
                          {"AUX.txt", "AUX.txt"},
                          {"con .ini", "con .ini"},
                          {"file.", "file."},
                          {"a|b", "a|b"},
                          {"C:/x.ini", "C:"},
                          {"__MACOSX/../x", ".."}}) {
    zip("a.zip", {{.name = c.entry, .content = "x"}});
    EXPECT_EQ(failure(), prefix + "unsafe mod package path component " + util::quoted::debug(c.component)) << c.entry;
  }
  // A symbolic link, a FIFO and a character device. A regular file's mode is accepted in
  // PackagedModMergesPartsInNameOrder, so the file type bits decide here.
  for (std::uint32_t mode : {S_IFLNK | 0777u, S_IFIFO | 0644u, S_IFCHR | 0644u}) {
    zip("a.zip", {{.name = "x.ini", .content = "x", .unix_mode = mode}});
    EXPECT_EQ(failure(), prefix + "mod package contains a link or special file at \"x.ini\"");
  }
  zip("a.zip", {{.name = "x.ini", .content = "x", .encrypted = true}});
  EXPECT_EQ(failure(), prefix + "\"x.ini\" is encrypted");

  std::string deep;
  // 15 folders plus the file name make 16 components, the most allowed; one more "d/" makes 17 and
  // fails.
  for (int i = 0; i < 15; ++i) deep += "d/";
  zip("a.zip", {{.name = deep + "x.ini", .content = "x"}});
  EXPECT_EQ(failure(), "ok");
  zip("a.zip", {{.name = deep + "d/x.ini", .content = "x"}});
  EXPECT_EQ(failure(), prefix + "mod package paths exceed 16 levels");
  EXPECT_EQ(temporary_folders(), 0u);
}

// The declared size is checked from both sides: "short" delivers 5 of 10 bytes and ends early,
// while "longer than said" has 16 bytes where 4 were declared. A wrong CRC-32 is reported for
// stored and deflated entries alike. Three 0xFF bytes are no deflate stream, since the first block
// type read from them is the reserved one.
TEST_F(ModPackageTest, ZipEntriesMustDeliverTheirDeclaredBytes) {
  const std::string prefix = (mod_ / "a.zip").string() + ": ";
  struct Case {
    Entry entry;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{.name = "x.ini", .content = "short", .deflate = true, .declared_size = 10}, "x.ini ended early"},
      {{.name = "x.ini", .content = "longer than said", .deflate = true, .declared_size = 4},
       "x.ini grew while being read"},
      // The archive reader refuses a stored entry whose sizes disagree.
      {{.name = "x.ini", .content = "short", .declared_size = 10}, "Zip archive inconsistent"},
      {{.name = "x.ini", .content = "checked", .crc = 1234}, "\"x.ini\" does not match its recorded CRC-32"},
      {{.name = "x.ini", .content = "checked too", .deflate = true, .crc = 99},
       "\"x.ini\" does not match its recorded CRC-32"},
      {{.name = "x.ini", .content = "\xFF\xFF\xFF", .deflate = true, .raw = true},
       "\"x.ini\" holds damaged compressed data"},
  };
  for (const Case& c : cases) {
    zip("a.zip", {c.entry});
    EXPECT_EQ(failure(), prefix + c.expected) << c.entry.content;
  }
  write_file(mod_ / "a.zip", "not a zip archive at all");
  // Only the failure is checked, not its wording.
  EXPECT_NE(failure(), "ok");
  EXPECT_EQ(temporary_folders(), 0u);
}

// A zip stores an entry's details twice, in the local header before the data and in the central
// directory at the end. Every entry in this list contradicts itself in one field, and the field's
// name labels a failed check.
TEST_F(ModPackageTest, LocalHeadersMustAgreeWithTheCentralDirectory) {
  for (const auto& [field, entry] : zip_test::local_header_lies({.name = "INI/rules.ini", .content = "rules"})) {
    zip("a.zip", {entry});
    EXPECT_EQ(failure(), (mod_ / "a.zip").string() + ": Zip archive inconsistent") << field;
  }
  EXPECT_EQ(temporary_folders(), 0u);
}

TEST_F(ModPackageTest, EntryBudgetIsCheckedAgainstTheCentralDirectory) {
  // One entry over the limit of 50000. Only names are set, from f0 to f50000, so it is the count
  // that trips the check and not the amount of data.
  std::vector<Entry> entries(50001);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].name = "f" + std::to_string(i);
  zip("a.zip", entries);
  EXPECT_EQ(failure(), (mod_ / "a.zip").string() + ": mod package exceeds 50000 entries");
}

// Folder parts obey the same limits as archives. The error names the part by its full path and the
// link relative to that part, and the link is refused even though its target lies inside the mod.
TEST_F(ModPackageTest, FolderPartsRefuseLinksAndDeepFolders) {
  write_file(mod_ / "A" / "rules.ini", "x");
  fs::create_directories(mod_ / "B");
  fs::create_symlink(mod_ / "A" / "rules.ini", mod_ / "B" / "link.ini");
  EXPECT_EQ(failure(), (mod_ / "B").string() + ": mod package contains a link at \"link.ini\"");

  fs::remove(mod_ / "B" / "link.ini");
  fs::path deep = mod_ / "B";
  // Sixteen nested folders are too deep even with no file in them. The later fs::remove takes away
  // just the innermost one, and the remaining 15 pass.
  for (int i = 0; i < 16; ++i) deep /= "d";
  fs::create_directories(deep);
  EXPECT_EQ(failure(), (mod_ / "B").string() + ": mod package paths exceed 16 levels");
  fs::remove(deep);
  EXPECT_EQ(failure(), "ok");
}

TEST_F(ModPackageTest, CancelIsAnInterruptedError) {
  zip("a.zip", {{.name = "x.ini", .content = "x"}});
  // The flag is already set when open starts, so the outcome does not depend on timing. Callers
  // can tell a cancel from a real failure by the error kind.
  auto flag = std::make_shared<std::atomic<bool>>(true);
  auto folder = ModFolder::open(mod_, flag);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind(), util::IoErrorKind::Interrupted);
  EXPECT_EQ(temporary_folders(), 0u);
}

TEST(ModPackageNames, ModStringsFiles) {
  // Case is ignored, and a language tag may have several subtags, with digits allowed in the later
  // ones, as in "2x".
  for (const char* yes : {"strings.ini", "STRINGS.INI", "strings.de.ini", "strings.pt-br.ini", "strings.zh-hant-tw.ini",
                          "strings.sr-latn-rs-2x.ini"}) {
    EXPECT_TRUE(util::mod_package::is_mod_strings_file(yes)) << yes;
  }
  for (const char* no :
       {"strings.qps-ploc.ini", "strings..ini", "strings.d.ini", "strings.deut.ini", "strings.de-a.ini",
        "strings.de-toolongtag.ini", "strings.a-bb-cc-dd-ee.ini", "strings.de.txt", "strings.1a.ini"}) {
    EXPECT_FALSE(util::mod_package::is_mod_strings_file(no)) << no;
  }
}

TEST(ModPackageNames, PortableComponents) {
  // Near misses of device names must pass: com10 has two digits, lpt has none, and conin lacks the
  // dollar sign. Bytes outside ASCII are fine when they form a printable letter.
  for (const char* ok : {"rules.ini", "Mod Folder", "com10", "lpt", "conin", "\xC3\xA9t\xC3\xA9.ini", "aux_x"}) {
    EXPECT_TRUE(util::mod_package::portable_component(ok)) << ok;
  }
  // Besides the reserved characters this covers a tab, the control character U+0085 written as
  // \xC2\x85, and a superscript one (\xC2\xB9), which counts as the digit in a COM name.
  for (const char* bad : {"",        ".",    "..",     "a.",          "a ",          "a:b",     "a*b",      "a?b",
                          "a<b",     "a>b",  "a\"b",   "a\\b",        "a/b",         "a\tb",    "\xC2\x85", "CON",
                          "nul.txt", "Com1", "lpt9.x", "com\xC2\xB9", "conout$.ini", "con .ini"}) {
    EXPECT_FALSE(util::mod_package::portable_component(bad)) << bad;
  }
  // The length limit counts against a name made of harmless characters; 256 bytes is already too
  // long.
  EXPECT_FALSE(util::mod_package::portable_component(std::string(256, 'a')));
  EXPECT_EQ(util::mod_package::portable_component("a|b").error().message(),
            "unsafe mod package path component \"a|b\"");
}

}  // namespace
