// Include and inherit directives through a fake loader.

#include "rules/ini_directives.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using rules::ini_directives::DiagnosticKind;
using rules::ini_directives::DirectiveDiagnostic;
using rules::ini_directives::DirectiveOptions;
using rules::ini_directives::IncludeOutcome;
using rules::ini_directives::process_directives;
using rules::ini_parser::IniFile;
using Views = std::vector<std::string_view>;
namespace onyx_switch = rules::onyx_switch;

// Files by name; names it lacks are missing; "broken" fails.
struct FakeFiles {
  std::map<std::string, std::string> files;
  // Each name handed to the loader, in order, including those that turn out missing or broken.
  // Tests use it to prove both the reading order and that a name was never asked for.
  std::vector<std::string> asked;

  // The returned function holds a pointer to this object, so the FakeFiles must outlive each
  // process_directives call that uses it. The log is not cleared between calls.
  rules::ini_directives::IncludeLoader loader() {
    return [this](std::string_view name) {
      // Logged before the outcome is known, so failures show up in the list too.
      asked.emplace_back(name);
      // Fails without needing an entry in the map, which keeps a load failure distinct from a
      // missing file.
      if (name == "broken.ini") return IncludeOutcome::failed("disk on fire");
      auto found = files.find(std::string(name));
      if (found == files.end()) return IncludeOutcome::missing();
      return IncludeOutcome::bytes(
          assets::shared_bytes::SharedBytes::from_vector({found->second.begin(), found->second.end()}));
    };
  }
};

DirectiveOptions hash_options() {
  DirectiveOptions options;
  options.hash_includes = true;
  return options;
}

// Turns on both forms, so a test can show which one is followed when a file holds both.
DirectiveOptions dollar_options() {
  DirectiveOptions options;
  options.dollar_includes = true;
  options.hash_includes = true;
  return options;
}

// Keeps the order of the diagnostics, so comparisons check sequence as well as content.
std::vector<DiagnosticKind> kinds(const std::vector<DirectiveDiagnostic>& diagnostics) {
  std::vector<DiagnosticKind> out;
  for (const auto& d : diagnostics) out.push_back(d.kind);
  return out;
}

TEST(IncludeIdentity, NormalisesNames) {
  // Backslashes become slashes, letters become lower case, and ".." cancels the part before it:
  // ini/sub/../rules.ini turns into ini/rules.ini.
  EXPECT_EQ(rules::ini_directives::include_identity("INI\\Sub\\..\\Rules.INI"), "ini/rules.ini");
  EXPECT_EQ(rules::ini_directives::include_identity("./a//b.ini"), "a/b.ini");
  EXPECT_EQ(rules::ini_directives::include_identity("..\\X.ini"), "../x.ini");
  // The first ".." cancels "a"; the second has nothing left to cancel and stays in front, which
  // marks the name as leaving the root.
  EXPECT_EQ(rules::ini_directives::include_identity("a/../../b"), "../b");
  // A ".." is accepted as long as it does not climb above the starting folder.
  for (std::string_view inside : {"a.ini", "Sub\\..\\a.ini", "x/y.ini"}) {
    EXPECT_TRUE(rules::ini_directives::include_name_is_inside(inside)) << inside;
  }
  // Refused are names that climb out, start at a root or a drive, hold a control character, or
  // come down to no file name at all, such as "./".
  for (std::string_view outside :
       {"../a.ini", "a/../../b.ini", "/etc/passwd", "\\share\\a.ini", "C:\\a.ini", "a\tb", "", "./", ".."}) {
    EXPECT_FALSE(rules::ini_directives::include_name_is_inside(outside)) << outside;
  }
}

TEST(Directives, DiagnosticTexts) {
  const DirectiveDiagnostic d{
      DiagnosticKind::IncludeCycle, "rulesmd.ini", {"rulesmd.ini", "a.ini"}, "Circular reference skipped"};
  EXPECT_EQ(d.display(), "IncludeCycle in rulesmd.ini: Circular reference skipped (chain: rulesmd.ini -> a.ini)");
  EXPECT_EQ(d.debug(),
            "DirectiveDiagnostic { kind: IncludeCycle, source_name: \"rulesmd.ini\", reference_chain: "
            "[\"rulesmd.ini\", \"a.ini\"], message: \"Circular reference skipped\" }");
}

TEST(Directives, ZeroDepthFailsWhateverTheFileHolds) {
  FakeFiles files;
  DirectiveOptions options;
  // Zero is rejected as an option value. The file holds no directives, so the error cannot come
  // from following one, and the chain is still empty.
  options.max_depth = 0;
  auto result = process_directives(IniFile::load_plain("[A]\nx=1\n"), "rulesmd.ini", files.loader(), options);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "InvalidDepth in rulesmd.ini: max_depth must be positive (chain: )");
}

TEST(Directives, FilesWithoutDirectivesComeBackUnchanged) {
  FakeFiles files;
  auto result = process_directives(IniFile::load_plain("[A]\nx=1\nx=2\n"), "r.ini", files.loader(), hash_options());
  ASSERT_TRUE(result);
  // The index and the count of repeated keys both survive, which shows that a file without
  // directives is handed back as it was parsed.
  EXPECT_TRUE(result->ini.is_indexed());
  EXPECT_EQ(result->ini.section("A")->duplicate_count(), 1u);
  EXPECT_TRUE(result->diagnostics.empty());
  EXPECT_TRUE(files.asked.empty());
}

TEST(Directives, DollarFormWinsAndReadsDepthFirstOnce) {
  FakeFiles files;
  files.files = {{"a.ini", "[$Include]\n1=c.ini\n[A]\nx=1\n"},
                 {"b.ini", "[B]\ny=2\n"},
                 {"c.ini", "[C]\nz=3\n"},
                 {"h.ini", "[H]\nh=1\n"}};
  // a.ini is read first and its own include c.ini follows before b.ini. A.INI has the same
  // identity as a.ini and is not asked for again. The [$Include] section takes precedence, so
  // h.ini under [#include] is never requested.
  const IniFile top = IniFile::load_plain("[$Include]\n1=a.ini\n2=b.ini\n3=A.INI\n[#include]\n1=h.ini\n");
  auto result = process_directives(top, "top.ini", files.loader(), dollar_options());
  ASSERT_TRUE(result);
  EXPECT_EQ(files.asked, (std::vector<std::string>{"a.ini", "c.ini", "b.ini"}));
  EXPECT_EQ(result->ini.section("C")->get("z"), "3");
  EXPECT_EQ(result->ini.section("H"), nullptr);
  // Merging the included files drops the index.
  EXPECT_FALSE(result->ini.is_indexed());
}

TEST(Directives, MissingDollarIncludeEndsWhileHashIncludeGoesOn) {
  FakeFiles files;
  // A missing file ends the whole run in the dollar form, and the chain names the missing file as
  // its last link. The hash form below records a diagnostic and carries on.
  auto dollar =
      process_directives(IniFile::load_plain("[$Include]\n1=gone.ini\n"), "top.ini", files.loader(), dollar_options());
  ASSERT_FALSE(dollar);
  EXPECT_EQ(dollar.error().kind, DiagnosticKind::IncludeMissing);
  EXPECT_EQ(dollar.error().reference_chain, (std::vector<std::string>{"top.ini", "gone.ini"}));
  EXPECT_EQ(dollar.error().message, "Included file 'gone.ini' is missing");

  files.files = {{"ok.ini", "[K]\nk=1\n"}};
  auto hash = process_directives(IniFile::load_plain("[#include]\n1=gone.ini\n2=broken.ini\n3=ok.ini\n"), "top.ini",
                                 files.loader(), hash_options());
  ASSERT_TRUE(hash);
  // One diagnostic for each failed include, in reading order; ok.ini is still merged after both.
  EXPECT_EQ(kinds(hash->diagnostics),
            (std::vector<DiagnosticKind>{DiagnosticKind::IncludeMissing, DiagnosticKind::IncludeLoadFailed}));
  EXPECT_EQ(hash->diagnostics[1].message, "Unable to load 'broken.ini': disk on fire");
  EXPECT_EQ(hash->ini.section("K")->get("k"), "1");

  DirectiveOptions fast = hash_options();
  // With fail_fast, the missing file that was a mere diagnostic above becomes the returned error.
  fast.fail_fast = true;
  auto failed = process_directives(IniFile::load_plain("[#include]\n1=gone.ini\n"), "top.ini", files.loader(), fast);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, DiagnosticKind::IncludeMissing);
}

TEST(Directives, TheTopFileIncludingItselfIsACycle) {
  FakeFiles files;
  // The top file's name is part of the active chain from the start, so the reference is caught
  // before the loader runs. This depends on the source name passed in having the same identity as
  // the name in the include.
  auto result = process_directives(IniFile::load_plain("[#include]\n1=rulesmd.ini\n"), "rulesmd.ini", files.loader(),
                                   hash_options());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->diagnostics.size(), 1u);
  EXPECT_EQ(result->diagnostics[0].kind, DiagnosticKind::IncludeCycle);
  EXPECT_EQ(result->diagnostics[0].reference_chain, (std::vector<std::string>{"rulesmd.ini", "rulesmd.ini"}));
  EXPECT_TRUE(files.asked.empty());
}

TEST(Directives, NamesOfOneFileAreReadOnce) {
  FakeFiles files;
  files.files = {{"ini/a.ini", "[A]\nx=1\n"}};
  auto result = process_directives(
      IniFile::load_plain("[#include]\n1=ini/a.ini\n2=INI\\A.ini\n3=./ini//a.ini\n4=ini/sub/../a.ini\n"), "top.ini",
      files.loader(), hash_options());
  ASSERT_TRUE(result);
  EXPECT_EQ(files.asked, (std::vector<std::string>{"ini/a.ini"}));
  EXPECT_TRUE(result->diagnostics.empty());
}

TEST(Directives, NamesLeavingTheGameFilesAreRefusedBeforeTheLoader) {
  FakeFiles files;
  // The fake does hold this file, so a name that slipped past the check would load and its section
  // S would appear in the result.
  files.files = {{"../secret.ini", "[S]\nx=1\n"}};
  auto result = process_directives(IniFile::load_plain("[#include]\n1=../secret.ini\n2=/etc/x.ini\n"), "top.ini",
                                   files.loader(), hash_options());
  ASSERT_TRUE(result);
  EXPECT_TRUE(files.asked.empty());
  // A refused name is reported as a load failure; it has no kind of its own. The run goes on to
  // the next include, as for other failures of the hash form.
  EXPECT_EQ(kinds(result->diagnostics),
            (std::vector<DiagnosticKind>{DiagnosticKind::IncludeLoadFailed, DiagnosticKind::IncludeLoadFailed}));
  EXPECT_EQ(result->diagnostics[0].message, "Unable to load '../secret.ini': the name leaves the game's files");
  EXPECT_EQ(result->ini.section("S"), nullptr);
}

TEST(Directives, WorkLimitCountsEveryReference) {
  FakeFiles files;
  std::string text = "[#include]\n";
  // 1025 references, one more than the limit. The names all differ, so none is saved by the
  // read-once rule.
  for (int i = 0; i < 1025; ++i) text += std::to_string(i) + "=f" + std::to_string(i) + ".ini\n";
  auto result = process_directives(IniFile::load_plain(text), "top.ini", files.loader(), hash_options());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, DiagnosticKind::IncludeWorkLimit);
  EXPECT_EQ(result.error().message, "Maximum total include references 1024 exceeded");
  EXPECT_TRUE(files.asked.empty());  // every pending key counts before the first is read

  std::string dollar = "[$Include]\n";
  for (int i = 0; i < 1025; ++i) dollar += std::to_string(i) + "=f" + std::to_string(i) + ".ini\n";
  auto dollar_result = process_directives(IniFile::load_plain(dollar), "top.ini", files.loader(), dollar_options());
  ASSERT_FALSE(dollar_result);
  // The fake has no f0.ini, and a missing file is an error in the dollar form. Getting the work
  // limit instead shows that the count is checked before the first file is read.
  EXPECT_EQ(dollar_result.error().kind, DiagnosticKind::IncludeWorkLimit);
}

TEST(Directives, SixtyFourNestedLevelsAreReadAndTheSixtyFifthIsRefused) {
  FakeFiles files;
  for (int level = 1; level <= 65; ++level) {
    // File f1 includes f2 under key k1, and so on down the line. Each level has its own key, so a
    // nested include shares no key with the levels above it.
    files.files["f" + std::to_string(level) + ".ini"] = "[#include]\nk" + std::to_string(level) + "=f" +
                                                        std::to_string(level + 1) + ".ini\n[L" + std::to_string(level) +
                                                        "]\nx=1\n";
  }
  auto result =
      process_directives(IniFile::load_plain("[#include]\nk0=f1.ini\n"), "top.ini", files.loader(), hash_options());
  ASSERT_TRUE(result);
  // f1 to f64 are read. f65 would be the sixty-fifth active level and is refused before the loader
  // is asked, so f66, which the fake lacks, never comes up.
  EXPECT_EQ(files.asked.size(), 64u);
  EXPECT_NE(result->ini.section("L64"), nullptr);
  EXPECT_EQ(result->ini.section("L65"), nullptr);
  ASSERT_EQ(result->diagnostics.size(), 1u);
  const DirectiveDiagnostic& refused = result->diagnostics[0];
  EXPECT_EQ(refused.kind, DiagnosticKind::IncludeDepthLimit);
  EXPECT_EQ(refused.message, "Maximum active reference depth 64 exceeded");
  // The chain holds top.ini and f1 to f65, which makes 66 names, the refused one included.
  EXPECT_EQ(refused.reference_chain.size(), 66u);
  EXPECT_EQ(refused.reference_chain.front(), "top.ini");
  EXPECT_EQ(refused.reference_chain.back(), "f65.ini");
}

TEST(Directives, OnyxIncludesFollowThePutRule) {
  // Set before the text is parsed and before production() is called, since both depend on the way.
  const onyx_switch::OnyxWay way(onyx_switch::kOnyxWay);
  FakeFiles files;
  files.files = {{"a.ini", "[#include]\n1=c.ini\n[A]\nx=1\n"}, {"b.ini", "[B]\ny=1\n"}, {"c.ini", "[C]\nz=1\n"}};
  const IniFile top = IniFile::from_str("[#include]\n1=a.ini\n2=b.ini\n").value();
  auto result = process_directives(top, "top.ini", files.loader(), DirectiveOptions::production());
  ASSERT_TRUE(result);
  // Merging a.ini puts its key 1, c.ini, into the top section's list. A put of an existing key
  // moves it to the end, so the pending order becomes 2 then 1: b.ini is read next and c.ini last.
  // The dollar form would read c.ini before b.ini.
  EXPECT_EQ(files.asked, (std::vector<std::string>{"a.ini", "b.ini", "c.ini"}));
  EXPECT_EQ(result->ini.section("#include")->keys().to_vector(), (Views{"2", "1"}));
  EXPECT_NE(result->ini.section("C"), nullptr);
  // Merging by the put rule keeps the index, unlike the merge in the dollar test above.
  EXPECT_TRUE(result->ini.is_indexed());
}

TEST(Directives, ProductionOptionsFollowTheReadingMode) {
  {
    // The inner scope ends this way before the stock one is set below.
    const onyx_switch::OnyxWay way(onyx_switch::kOnyxWay);
    EXPECT_TRUE(DirectiveOptions::production().hash_includes);
  }
  const onyx_switch::OnyxWay stock(onyx_switch::kStockWay);
  const DirectiveOptions production = DirectiveOptions::production();
  EXPECT_EQ(production.max_depth, 64u);
  EXPECT_FALSE(production.hash_includes);
  EXPECT_FALSE(production.dollar_includes);
  EXPECT_FALSE(production.fail_fast);
  // The section alone is not enough: an option must also enable its form. The same text expands
  // under hash_options.
  EXPECT_FALSE(production.expands_includes(IniFile::load_plain("[#include]\n1=a\n")));
  EXPECT_TRUE(hash_options().expands_includes(IniFile::load_plain("[#include]\n1=a\n")));
}

TEST(Inheritance, ParentsFillWhatTheChildLacks) {
  FakeFiles files;
  // C takes its parents left to right and keeps its own k. The blank after A is trimmed and the
  // empty piece between the two commas is skipped. A's missing parent Z costs one diagnostic but
  // leaves A usable as a parent.
  const IniFile file = IniFile::load_plain(
      "[A]\nk=a\nonly_a=1\n$Inherits=Z\n#include=no\n[B]\nk=b\nonly_b=2\n[C]\n$Inherits=A ,,B\nk=c\n");
  auto result = process_directives(file, "r.ini", files.loader(), hash_options());
  ASSERT_TRUE(result);
  const auto& c = *result->ini.section("C");
  EXPECT_EQ(c.get("k"), "c");
  EXPECT_EQ(c.get("only_a"), "1");
  EXPECT_EQ(c.get("only_b"), "2");
  // Directive keys are not inherited: C gets no #include from A, and its $Inherits stays its own
  // text, not A's "Z".
  EXPECT_EQ(c.get("#include"), std::nullopt);
  EXPECT_EQ(c.get("$Inherits"), "A ,,B");
  EXPECT_EQ(kinds(result->diagnostics), (std::vector<DiagnosticKind>{DiagnosticKind::InheritanceParentMissing}));
  EXPECT_EQ(result->diagnostics[0].message, "Parent section 'Z' is missing");
  // For inheritance the chain lists section names, not file names.
  EXPECT_EQ(result->diagnostics[0].reference_chain, (std::vector<std::string>{"A", "Z"}));
}

TEST(Inheritance, BlankParentsAndCycles) {
  FakeFiles files;
  // A blank between commas counts as a parent whose trimmed name is empty, and is reported as
  // missing. The wholly empty piece in "A ,,B" is skipped without a word, so the two forms must
  // not be merged.
  auto blank = process_directives(IniFile::load_plain("[A]\nx=1\n[B]\ny=1\n[C]\n$Inherits=A, ,B\n"), "r.ini",
                                  files.loader(), hash_options());
  ASSERT_TRUE(blank);
  EXPECT_EQ(kinds(blank->diagnostics), (std::vector<DiagnosticKind>{DiagnosticKind::InheritanceParentMissing}));
  EXPECT_EQ(blank->diagnostics[0].message, "Parent section '' is missing");

  auto cycle = process_directives(IniFile::load_plain("[A]\n$Inherits=B\na=1\n[B]\n$Inherits=A\nb=1\n"), "r.ini",
                                  files.loader(), hash_options());
  ASSERT_TRUE(cycle);
  // Neither section of the cycle gains keys from the other. Each is resolved in turn, so the one
  // cycle is reported twice.
  EXPECT_EQ(cycle->ini.section("A")->get("b"), std::nullopt);
  EXPECT_EQ(cycle->ini.section("B")->get("a"), std::nullopt);
  EXPECT_EQ(kinds(cycle->diagnostics),
            (std::vector<DiagnosticKind>{DiagnosticKind::InheritanceCycle, DiagnosticKind::InheritanceCycle}));
}

TEST(Inheritance, WorkLimit) {
  FakeFiles files;
  // 3000 children of a 16 KB parent copy far more than 64 times the text.
  std::string text = "[P]\n";
  for (int i = 0; i < 40; ++i) text += "k" + std::to_string(i) + "=" + std::string(400, 'v') + "\n";
  // The parent's key lines come to 16,190 bytes, so 3000 copies would need about 48 MB. The whole
  // text is about 75 KB, and 64 times that is under 5 MB.
  for (int i = 0; i < 3000; ++i) text += "[C" + std::to_string(i) + "]\n$Inherits=P\n";
  auto result = process_directives(IniFile::load_plain(text), "r.ini", files.loader(), hash_options());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, DiagnosticKind::InheritanceWorkLimit);
  EXPECT_TRUE(result.error().message.starts_with("Maximum expanded inheritance text ")) << result.error().message;
  EXPECT_NE(result.error().message.find(" bytes exceeded: "), std::string::npos);
}

TEST(Inheritance, KeysVisitedAreBoundedToo) {
  FakeFiles files;
  // Children naming one 2000-key parent 60 times each copy nothing after the
  // first time, but visit 1.2 million keys, above the floor of 2^20.
  std::string text = "[P]\n";
  for (int i = 0; i < 2000; ++i) text += "k" + std::to_string(i) + "=1\n";
  std::string parents = "P";
  // Starts at 1 because the string already holds the first P, giving 60 names.
  for (int i = 1; i < 60; ++i) parents += ",P";
  for (int i = 0; i < 10; ++i) text += "[C" + std::to_string(i) + "]\n$Inherits=" + parents + "\n";
  auto result = process_directives(IniFile::load_plain(text), "r.ini", files.loader(), hash_options());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, DiagnosticKind::InheritanceWorkLimit);
  // Each child would visit 60 times 2000, or 120,000 keys. Eight children reach 960,000, and the
  // ninth passes the limit at its forty-fifth parent: 960,000 + 90,000 = 1,050,000. The count is
  // checked after each parent, not after each child.
  EXPECT_EQ(result.error().message, "Maximum inheritance work 1048576 keys visited exceeded: 1050000 keys");
}

TEST(Inheritance, TheInheritsKeyIsRecorded) {
  FakeFiles files;
  // The lambda covers parsing and expansion, so reads made by either are recorded.
  auto [result, reads] = onyx_switch::record([&] {
    return process_directives(IniFile::load_plain("[A]\nx=1\n[B]\n$Inherits=A\nx=2\n"), "r.ini", files.loader(),
                              hash_options());
  });
  ASSERT_TRUE(result);
  const auto plain = reads.keys(onyx_switch::ReadKind::Plain);
  EXPECT_TRUE(plain.contains({"B", "$Inherits"}));
  // The child's own x is recorded as well, although its value stays in place.
  EXPECT_TRUE(plain.contains({"B", "x"}));
}

}  // namespace
