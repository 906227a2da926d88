/*
 * Checks a text-level INI editor that changes single lines and leaves the rest of the text byte
 * for byte. The text is split into lines with their own endings, lines are recognised as headers
 * or keys, and the set, remove and replace functions build on those two notions. Functions that
 * can write refuse line breaks in what they are given, while the removing ones return plain text.
 * Lines that the editor adds end in CRLF whatever the rest of the text uses.
 */
#include "util/ini_writer.h"

#include <gtest/gtest.h>

namespace {

namespace iw = util::ini_writer;

// Holds a comment line, a spaced key with a trailing note and a blank line before the next
// section, the places where an edit could disturb its neighbours.
const std::string kAudio = "[Audio]\r\n; comment\r\nvolume = 5 ; loud\r\nOther=1\r\n\r\n[Video]\r\nGamma=2\r\n";

// Puts an error into the returned string, so an unexpected refusal shows up as a readable mismatch
// in the table.
std::string set(std::string_view text, std::string_view section, const iw::Values& values) {
  auto out = iw::set_ini_values(text, section, values);
  return out ? *out : "<error: " + out.error().message() + ">";
}

TEST(IniWriter, SplitLines) {
  using L = iw::Line;
  EXPECT_EQ(iw::split_lines("a\r\nb\nc"), (std::vector<L>{{"a", "\r\n"}, {"b", "\n"}, {"c", ""}}));
  EXPECT_EQ(iw::split_lines("a\r"), (std::vector<L>{{"a\r", ""}}));
  // Only LF or CRLF ends a line. Of the two CRs before the LF the last belongs to the ending, and
  // the others stay in the content.
  EXPECT_EQ(iw::split_lines("x\ry\r\r\n"), (std::vector<L>{{"x\ry\r", "\r\n"}}));
  // A final line ending does not start another, empty line.
  EXPECT_EQ(iw::split_lines("\n"), (std::vector<L>{{"", "\n"}}));
  EXPECT_EQ(iw::split_lines(""), std::vector<L>{});
}

TEST(IniWriter, KeyAndHeaderLines) {
  struct Case {
    const char* content;
    std::optional<std::string_view> key;
    std::optional<std::string_view> header;
  };
  // A key needs a nonempty name before '=' and must not start with '#', ';' or '['. Invalid UTF-8
  // is allowed in the value but not in the name. A header must end in ']' after trimming, so a
  // trailing note disqualifies it, while '[]' is a header with an empty name.
  const Case cases[] = {
      {" Key = v", "Key", std::nullopt},
      {"k=\xff", "k", std::nullopt},
      {"#k=1", std::nullopt, std::nullopt},
      {" ;k=1", std::nullopt, std::nullopt},
      {"[k]=1", std::nullopt, std::nullopt},
      {"=v", std::nullopt, std::nullopt},
      {"  =v", std::nullopt, std::nullopt},
      {"k\xff=1", std::nullopt, std::nullopt},
      {"no equals", std::nullopt, std::nullopt},
      {" [ Name ] ", std::nullopt, "Name"},
      {"[]", std::nullopt, ""},
      {"[", std::nullopt, std::nullopt},
      {"[a] ; note", std::nullopt, std::nullopt},
      {"[a\xff]", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iw::key_name_bytes(c.content), c.key) << c.content;
    EXPECT_EQ(iw::section_header_name(c.content), c.header) << c.content;
  }
}

TEST(IniWriter, SetValues) {
  struct Case {
    const char* name;
    std::string text;
    std::string section;
    iw::Values values;
    std::string expected;
  };
  // Sections and keys match without regard to case or edge spaces, and only the first match is
  // changed. A rewritten line loses its old spacing and note but keeps its ending; a new key goes
  // after the section's last key line. For 'k=1' and a comment, setting k to 2 and n to 3 gives
  // 'k=2' with LF, 'n=3' with CRLF, then the comment. With a=1, b=0, A=2 the last value wins but
  // keeps the first position: A=2, b=0.
  const std::vector<Case> cases = {
      {"rewrites the key line only",
       kAudio,
       "Audio",
       {{"Volume", "7"}},
       "[Audio]\r\n; comment\r\nVolume=7\r\nOther=1\r\n\r\n[Video]\r\nGamma=2\r\n"},
      {"new key after the last key line",
       kAudio,
       " audio ",
       {{"Music", "3"}},
       "[Audio]\r\n; comment\r\nvolume = 5 ; loud\r\nOther=1\r\nMusic=3\r\n\r\n[Video]\r\nGamma=2\r\n"},
      {"missing section after an unterminated line",
       "a=1",
       "S",
       {{"k", "v"}, {"j", "w"}},
       "a=1\r\n[S]\r\nk=v\r\nj=w\r\n"},
      {"empty text", "", "S", {{"k", "v"}}, "[S]\r\nk=v\r\n"},
      {"section name as given", "x\n", " S ", {{" k ", "v"}}, "x\n[ S ]\r\nk=v\r\n"},
      {"duplicates collapse to the last", "", "S", {{"a", "1"}, {"b", "0"}, {"A", "2"}}, "[S]\r\nA=2\r\nb=0\r\n"},
      {"only the first section of a name",
       "[A]\nx=1\n[B]\n[A]\ny=2\n",
       "a",
       {{"y", "3"}},
       "[A]\nx=1\ny=3\r\n[B]\n[A]\ny=2\n"},
      {"a repeated key rewrites its first line", "[A]\nk=1\nk=2\n", "A", {{"K", "9"}}, "[A]\nK=9\nk=2\n"},
      {"LF endings stay on kept and rewritten lines",
       "[A]\nk=1\n; c\n",
       "A",
       {{"k", "2"}, {"n", "3"}},
       "[A]\nk=2\nn=3\r\n; c\n"},
      {"insertion after an unterminated last line", "[A]\nk=1", "A", {{"j", "2"}}, "[A]\nk=1\r\nj=2\r\n"},
      {"rewritten unterminated last line", "[A]\nk=1", "A", {{"k", "2"}, {"j", "3"}}, "[A]\nk=2\r\nj=3\r\n"},
      {"header only", "[A]", "A", {{"k", "1"}}, "[A]\r\nk=1\r\n"},
      {"no key lines: after the header",
       "[A]\r\n; only a comment\r\n",
       "A",
       {{"k", "1"}},
       "[A]\r\nk=1\r\n; only a comment\r\n"},
      {"invalid UTF-8 lines are opaque", "[A]\nk\xff=1\n", "A", {{"k", "\xfe"}}, "[A]\nk=\xfe\r\nk\xff=1\n"},
      {"a header with a comment is no header",
       "[A] ; note\nk=1\n",
       "A",
       {{"k", "2"}},
       "[A] ; note\nk=1\n[A]\r\nk=2\r\n"},
      {"lines before the first header are kept", "k=1\n[A]\n", "A", {{"k", "2"}}, "k=1\n[A]\nk=2\r\n"},
      {"no values: a copy", "[A]\nk=1", "A", {}, "[A]\nk=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(set(c.text, c.section, c.values), c.expected) << c.name;
}

TEST(IniWriter, LineBreaksAreRefused) {
  struct Case {
    std::string section;
    iw::Values values;
    std::string message;
  };
  // A line break inside a value would end its line, so the first case would otherwise add a
  // section of its own to the text.
  const std::vector<Case> cases = {
      {"S", {{"Name", "evil\r\n[Other]\r\nx=1"}}, "the INI value of Name cannot hold a line break"},
      {"S", {{"Name", "a\nb"}}, "the INI value of Name cannot hold a line break"},
      {"S", {{"Name", "a\rb"}}, "the INI value of Name cannot hold a line break"},
      {"S", {{"k\nj", "v"}}, "an INI key cannot hold a line break"},
      {"S\r\n[T]", {{"k", "v"}}, "an INI section name cannot hold a line break"},
  };
  for (const Case& c : cases) {
    auto out = iw::set_ini_byte_values("[S]\r\n", c.section, c.values);
    ASSERT_FALSE(out) << c.message;
    EXPECT_EQ(out.error().message(), c.message);
    auto replaced = iw::replace_ini_section("[S]\r\n", c.section, c.values);
    ASSERT_FALSE(replaced) << c.message;
    EXPECT_EQ(replaced.error().message(), c.message);
  }
  // Nothing is written without values, so nothing is refused.
  EXPECT_EQ(iw::set_ini_byte_values("[S]\r\n", "S\n", {}).value(), "[S]\r\n");
  // The name 'S\nT' matches no header, so nothing is removed; in the next case trimming turns '
  // S\n' into S, and that section goes.
  EXPECT_EQ(iw::replace_ini_section("[S]\r\nk=1\r\n", "S\nT", {}).value(), "[S]\r\nk=1\r\n");
  EXPECT_EQ(iw::replace_ini_section("[S]\r\nk=1\r\n", " S\n", {}).value(), "");
}

TEST(IniWriter, RemoveKeys) {
  const std::string text = "top=1\n[A]\nk=1\n;k=2\nj = 3\n[B]\nk=4\n[a]\r\n K =5\r\nk";
  // Unlike setting, removal covers each section of that name, here [A] and [a]. The commented-out
  // key stays, and so does the last line, which has no '=' and is therefore no key line.
  EXPECT_EQ(iw::remove_ini_keys(text, " a ", {"K", " j "}), "top=1\n[A]\n;k=2\n[B]\nk=4\n[a]\r\nk");
  EXPECT_EQ(iw::remove_ini_keys(text, "A", {}), text);
  // Lines before the first header belong to no section, so a key's own name cannot reach them.
  EXPECT_EQ(iw::remove_ini_keys(text, "top", {"top"}), text);
}

TEST(IniWriter, RemoveSections) {
  const std::string text = "; head\n[Layouts]\n0=Main\n\n[Main]\nx=1\n[Main.Sidebar]\ny=2\n[Other]\nz=3";
  auto layouts = [](std::string_view name) { return name == "Layouts" || name == "layouts"; };
  // A section runs up to the next header, so its blank last line is removed with it.
  EXPECT_EQ(iw::remove_ini_sections(text, layouts), "; head\n[Main]\nx=1\n[Main.Sidebar]\ny=2\n[Other]\nz=3");
  // The dot in the prefix limits the match to Main and its dotted children.
  auto main_layout = [](std::string_view name) { return name == "Main" || name.starts_with("Main."); };
  EXPECT_EQ(iw::remove_ini_sections(text, main_layout), "; head\n[Layouts]\n0=Main\n\n[Other]\nz=3");
  // Text before the first header survives even when the callback picks each section.
  EXPECT_EQ(iw::remove_ini_sections(text, [](std::string_view) { return true; }), "; head\n");
}

TEST(IniWriter, ReplaceSection) {
  const std::string text = "[Game]\nA=1\n[Setup]\nold=1\n[game]\nB=2\n";
  // Both sections of that name are dropped and one new section is appended at the end, with the
  // name spelled as the caller gave it.
  EXPECT_EQ(iw::replace_ini_section(text, "GAME", {{"c", "3"}, {"d", "4"}}).value(),
            "[Setup]\nold=1\n[GAME]\r\nc=3\r\nd=4\r\n");
  EXPECT_EQ(iw::replace_ini_section(text, "Game", {}).value(), "[Setup]\nold=1\n");
  // The unterminated last line first gets a CRLF, or the new header would be glued to it.
  EXPECT_EQ(iw::replace_ini_section("[Setup]\nold=1", "New", {{"k", "v"}}).value(),
            "[Setup]\nold=1\r\n[New]\r\nk=v\r\n");
}

}  // namespace
