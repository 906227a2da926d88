// The Onyx INI syntax: the put rule, parent clauses, numbered entries, loads
// into a file and the live section index.

#include "rules/ini_onyx_syntax.h"

#include <gtest/gtest.h>

#include <random>

#include "crc_forge.h"
#include "log_capture.h"
#include "util/retail_pointer_sort.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using Views = std::vector<std::string_view>;
namespace onyx = rules::ini_onyx_syntax;

// The span refers to the characters of the text without copying them, so the text has to outlive
// it. The string literals and local strings passed below do.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Taking the lines also empties the capture, so each call returns what was logged since the one
// before. Other targets and levels are dropped here, which keeps unrelated log lines out of the
// comparisons.
std::vector<std::string> warnings() {
  std::vector<std::string> out;
  for (auto& line : rules_test::capture_logs().take()) {
    if (line.level == util::log::Level::Warn && line.target == onyx::kLogTarget) out.push_back(line.message);
  }
  return out;
}

TEST(OnyxSyntax, FromStrUsesItWhenTheThreadReadsTheOnyxWay) {
  // The way of reading lasts as long as this object lives, and the one declared further down takes
  // over from it for the last check.
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::kOnyxWay);
  const IniFile file = IniFile::from_str("[A]\nx=1\nx=2\n").value();
  // The second x replaces the first, so no duplicate line is left, whereas the stock way keeps
  // both lines and answers 1.
  EXPECT_EQ(file.section("A")->get("x"), "2");
  EXPECT_EQ(file.section("A")->duplicate_count(), 0u);
  // Three lines of four bytes each, line feeds included.
  EXPECT_EQ(file.loaded_bytes(), 12u);
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  EXPECT_EQ(IniFile::from_str("[A]\nx=1\nx=2\n")->section("A")->get("x"), "1");
}

// A key that is put again loses its old place and goes to the end with its new value: a, b, a
// becomes b, a.
TEST(OnyxSyntax, PutRuleMovesRewrittenKeysToTheEnd) {
  const IniFile file = onyx::load_fresh("[A]\na=1\nb=2\na=3\n");
  EXPECT_EQ(file.section("A")->keys().to_vector(), (Views{"b", "a"}));
  EXPECT_EQ(file.section("A")->get("a"), "3");
  const auto [first, second] = rules_test::colliding_ascii_names();
  // Keys are matched by CRC, so the second name pushes out the first although they differ. The new
  // name is the one that remains, behind z.
  const IniFile collided = onyx::load_fresh("[A]\n" + first + "=1\nz=0\n" + second + "=2\n");
  EXPECT_EQ(collided.section("A")->keys().to_vector(), (Views{"z", second}));
}

TEST(OnyxSyntax, NumberedEntriesContinueAcrossLoads) {
  IniFile file = onyx::load_fresh("[L]\n+=red\n+=blue\n");
  EXPECT_EQ(file.section("L")->keys().to_vector(), (Views{"var_0", "var_1"}));
  // The counter belongs to the file, not to one load. The next load therefore names its entry
  // var_2 instead of overwriting var_0.
  EXPECT_EQ(file.plus_key_counter(), 2);
  onyx::load_into(file, bytes("[L]\n+=green\n"), "#include");
  EXPECT_EQ(file.section("L")->get("var_2"), "green");
  // Outside a section "+" lines do not count.
  EXPECT_EQ(onyx::load_fresh("+=x\n[L]\n+=y\n").section("L")->keys().to_vector(), (Views{"var_0"}));
}

TEST(OnyxSyntax, NumberedValuesLoadedIntoAFileAreCutWithAWarning) {
  const std::string text = "[L]\n+=" + std::string(600, 'v') + "\n+=short\n";
  // The line itself is cut to 511 characters, leaving 509 for the value.
  EXPECT_EQ(onyx::load_fresh(text).section("L")->get("var_0")->size(), 509u);
  // Throws away what the fresh load logged, so that the warnings checked below come from the load
  // into the file.
  rules_test::capture_logs().take();
  IniFile file = onyx::load_fresh("[L]\nx=1\n");
  onyx::load_into(file, bytes(text), "#include");
  // The name and the value share 510 characters on this route. The name var_0 takes 5 of them,
  // which leaves 505, fewer than the 509 of a fresh load.
  EXPECT_EQ(file.section("L")->get("var_0")->size(), 510u - 5u);
  EXPECT_EQ(file.section("L")->get("var_1"), "short");
  EXPECT_EQ(
      warnings(),
      (std::vector<std::string>{"The value of [L] var_0 is cut to 505 characters; the text after them is dropped"}));
}

TEST(OnyxSyntax, ParentClauses) {
  rules_test::capture_logs().take();
  const IniFile file = onyx::load_fresh("[A]\nk=1\nj=2\n[B]:[A]\nk=3\n");
  // A parent clause makes a section of its own: first a B with the copied keys k and j, then a
  // second B with the entries written under the header. The copy is not merged with k=3.
  EXPECT_EQ(file.section_names(), (Views{"A", "B", "B"}));
  EXPECT_EQ(file.section_at(1).keys().to_vector(), (Views{"k", "j"}));
  EXPECT_EQ(file.section_at(2).keys().to_vector(), (Views{"k"}));
  EXPECT_EQ(file.section_position("B").has_value(), true);
  // Counts the characters of the copied names and values: k, 1, j and 2.
  EXPECT_EQ(file.inherited_bytes(), 4u);
  EXPECT_TRUE(warnings().empty());

  // Spaces around the colon and inside the parent's brackets are accepted, as is a comment after
  // the clause. B has no entries of its own here, so it exists only through the copy.
  for (std::string_view clause : {"[B] : [ A ]", "[B]:[A] ; note"}) {
    const IniFile with = onyx::load_fresh("[A]\nk=1\n" + std::string(clause) + "\n");
    EXPECT_EQ(with.section("B")->get("k"), "1") << clause;
  }
  // Missing brackets, a semicolon inside them and an empty name each void the clause without a
  // warning. The x=1 line is needed because a header without entries leaves no section, and B
  // would then be null.
  for (std::string_view clause : {"[B]:A", "[B]:[A;]", "[B]:[]"}) {
    const IniFile without = onyx::load_fresh("[A]\nk=1\n" + std::string(clause) + "\nx=1\n");
    EXPECT_EQ(without.section("B")->get("k"), std::nullopt) << clause;
  }
  EXPECT_TRUE(warnings().empty());

  // The text is read once from top to bottom, so a parent has to stand above its child.
  onyx::load_fresh("[B]:[Later]\nx=1\n[Later]\nk=1\n");
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "An INI section inherits from section 'Later', which doesn't exist or has not been parsed "
                            "yet."}));
  // A header without entries leaves no section to inherit from.
  onyx::load_fresh("[Empty]\n[B]:[Empty]\nx=1\n");
  EXPECT_EQ(warnings().size(), 1u);
}

// Small inputs still get 1 MiB, and the limit stops at 32 MiB. The largest possible size must not
// wrap around to a small limit.
TEST(OnyxSyntax, CopyLimit) {
  EXPECT_EQ(onyx::copy_limit(16 * 1024), 1u << 20);
  EXPECT_EQ(onyx::copy_limit(1u << 20), 32u << 20);
  EXPECT_EQ(onyx::copy_limit(~0ull), 32u << 20);
}

TEST(OnyxSyntax, CopyBeyondTheLimitIsSkippedWithAWarning) {
  rules_test::capture_logs().take();
  std::string text = "[P]\n";
  for (int i = 0; i < 10; ++i) text += "k" + std::to_string(i) + "=" + std::string(500, 'v') + "\n";
  for (int i = 0; i < 400; ++i) text += "[C" + std::to_string(i) + "]:[P]\n";
  const IniFile file = onyx::load_fresh(text);
  // Each copy counts 10 names of 2 characters and 10 values of 500, which is 5020. The limit of
  // 1048576 has room for 208 whole copies (1044160), so C0 to C207 inherit and the other 192
  // headers each log a warning.
  const std::uint64_t parent_size = 10 * (2 + 500);
  const std::uint64_t copies = (1u << 20) / parent_size;
  EXPECT_EQ(file.inherited_bytes(), copies * parent_size);
  EXPECT_NE(file.section("C" + std::to_string(copies - 1)), nullptr);
  // The skipped header has no entries of its own either, so no section is left.
  EXPECT_EQ(file.section("C" + std::to_string(copies)), nullptr);
  const auto logged = warnings();
  ASSERT_EQ(logged.size(), 400 - copies);
  EXPECT_EQ(logged.front(), "Section 'C" + std::to_string(copies) +
                                "' does not inherit from 'P': the INI's inherited sections exceed TILM's copy limit.");
}

TEST(OnyxSyntax, LoadIntoPutsIntoTheFilesSectionsAndCollectsItsOwn) {
  IniFile file = onyx::load_fresh("[A]\nx=1\ny=2\n");
  // The first header names the section this load collects for the caller. The later headers
  // address the file's sections: x is put again and moves behind y, and [New] is added.
  const IniSection own =
      onyx::load_into(file, bytes("[#include]:[A]\n1=c.ini\n[A]\nx=3\n[New]\nz=1\n[Tail]"), "#include");
  EXPECT_EQ(own.keys().to_vector(), (Views{"1"}));
  EXPECT_EQ(file.section("A")->keys().to_vector(), (Views{"y", "x"}));
  EXPECT_EQ(file.section("A")->get("x"), "3");
  EXPECT_EQ(file.section("New")->get("z"), "1");
  // A header on the last line without entries disappears like any other.
  EXPECT_EQ(file.section("Tail"), nullptr);
  EXPECT_EQ(file.section("#include")->keys().to_vector(), (Views{"1"}));  // the first header's clause is ignored
  EXPECT_TRUE(file.is_indexed());
  EXPECT_TRUE(file.section("A")->is_indexed());
  // An entry on the unterminated last line belongs to the open section.
  onyx::load_into(file, bytes("[A]\nw=5"), "#include");
  EXPECT_EQ(file.section("A")->get("w"), "5");
}

TEST(OnyxSyntax, LiveIndexCachesTheLastHitUntilItGrows) {
  onyx::LiveSectionIndex live;
  EXPECT_EQ(live.find(1), std::nullopt);
  live.push(5, 0);
  // The first push makes room for 10 entries.
  EXPECT_EQ(live.capacity(), 10u);
  live.push(3, 1);
  EXPECT_FALSE(live.sorted());
  // The lookup sorts the table to (3, 1), (5, 0) first. The result is the payload 1, while the
  // remembered hit is the place 0 in the table.
  EXPECT_EQ(live.find(3), 1u);
  EXPECT_TRUE(live.sorted());
  EXPECT_EQ(live.last_hit(), 0u);
  live.push(3, 2);
  EXPECT_EQ(live.find(3), 1u);  // the cache answers even unsorted
  EXPECT_FALSE(live.sorted());
  // Seven more pushes fill the 10 places. The eleventh entry makes the table grow to 20, and that
  // forgets the remembered hit.
  for (std::uint32_t i = 3; i < 10; ++i) live.push(100 + static_cast<std::int32_t>(i), i);
  live.push(200, 10);
  EXPECT_EQ(live.capacity(), 20u);
  EXPECT_EQ(live.last_hit(), std::nullopt);
  IniFile file = IniFile::load_plain("[A]\nk=1\n[B]\nk=1\n");
  // Resuming takes the section index out of the file, which stays without one until the live index
  // is stored back.
  onyx::LiveSectionIndex resumed = onyx::LiveSectionIndex::resume(file);
  EXPECT_FALSE(file.is_indexed());
  EXPECT_EQ(resumed.capacity(), 10u);
  EXPECT_TRUE(resumed.sorted());
  std::move(resumed).store(file);
  EXPECT_TRUE(file.is_indexed());
}

// The engine's live table, step for step: the retail sort on every lookup
// after a push.
struct EngineLiveTable {
  // A place in the table, not a section position. It holds until entries move, so sorting and
  // growing both clear it.
  std::optional<std::size_t> last_hit;
  rules::ini_parser::SectionIndex table;
  std::size_t capacity = 0;
  bool sorted = false;

  std::optional<std::size_t> find(std::int32_t crc) {
    if (table.empty()) return std::nullopt;
    // Checked before the sorted flag, so a repeated lookup costs no sort even after pushes. A push
    // appends, which leaves the remembered place as it was.
    if (last_hit && table[*last_hit].crc == crc) return table[*last_hit].payload;
    if (!sorted) {
      sort();
      last_hit.reset();
    }
    const auto hit =
        rules::ini_parser::find_crc_retail(std::span<const rules::ini_parser::CrcPair<std::uint32_t>>(table), crc);
    // A miss leaves the remembered hit alone, unless the sort above has just cleared it.
    if (!hit) return std::nullopt;
    last_hit = *hit;
    return table[*hit].payload;
  }
  void sort() {
    // The order this sort gives to equal CRCs decides which of several sections a lookup finds.
    // Another algorithm would answer differently for repeated names.
    util::retail_pointer_sort::sort_by(std::span(table), [](const auto& a, const auto& b) { return a.crc < b.crc; });
    sorted = true;
  }
  void push(std::int32_t crc, std::uint32_t position) {
    if (table.size() == capacity) {
      // Capacities run 0, 10, 20, 40, 80 and so on: ten more up to 10, doubled after that.
      capacity = capacity <= 10 ? capacity + 10 : capacity * 2;
      last_hit.reset();
    }
    table.push_back({crc, position});
    // Cleared even when the new entry happens to belong at the end.
    sorted = false;
  }
};

TEST(OnyxSyntax, LiveIndexAnswersLikeTheEnginesTable) {
  // Runs of pushes and lookups over few CRCs (so they repeat at some point)
  // and over many (so they mostly differ).
  for (const std::int32_t spread : {4, 40, 4000}) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      std::mt19937 random(seed);
      onyx::LiveSectionIndex live;
      EngineLiveTable engine;
      for (std::uint32_t step = 0; step < 300; ++step) {
        // Moves the range around zero, so a spread of 4 gives CRCs from -2 to 1 and the signed
        // order is tested too. The remainder is cast to signed before the subtraction.
        const auto crc = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(spread)) - spread / 2;
        if (random() % 3 == 0) {
          live.push(crc, step);
          engine.push(crc, step);
        } else {
          // Lookups change state as well, since they sort and remember hits. The flags are
          // therefore compared after every step, not just the answers.
          ASSERT_EQ(live.find(crc), engine.find(crc)) << "spread " << spread << " seed " << seed << " step " << step;
        }
        ASSERT_EQ(live.sorted(), engine.sorted);
        ASSERT_EQ(live.last_hit(), engine.last_hit);
        ASSERT_EQ(live.capacity(), engine.capacity);
      }
      IniFile file;
      std::move(live).store(file);
      // Storing leaves the live index sorted, so the engine's table needs its pending sort before
      // the two are compared.
      if (!engine.sorted) engine.sort();
      const auto& stored = *file.section_index();
      ASSERT_EQ(stored.size(), engine.table.size());
      for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(stored[i].crc, engine.table[i].crc);
        // Payloads are compared place by place, which also fixes the order among equal CRCs.
        ASSERT_EQ(stored[i].payload, engine.table[i].payload);
      }
    }
  }
}

TEST(OnyxSyntax, ParentClausesAfterManySectionsCostNoResorting) {
  // "[P]" then headers "[Sk]:[P]": each header looks up its parent and then
  // its new child; the table is never re-sorted while its CRCs differ.
  std::string text = "[P]\nk=v\n";
  constexpr int kHeaders = 5000;
  for (int k = 0; k < kHeaders; ++k) text += "[S" + std::to_string(k) + "]:[P]\n";
  const IniFile file = onyx::load_fresh(text);
  // One section for P and one copy for each header; the headers have no entries that would add a
  // second section.
  ASSERT_EQ(file.sections().size(), kHeaders + 1u);
  EXPECT_EQ(file.section("S4999")->get("k"), "v");

  onyx::LiveSectionIndex live;
  live.push(1, 0);
  for (std::uint32_t k = 1; k <= kHeaders; ++k) {
    // Each round looks up the parent, pushes a child and finds that child, the sequence that would
    // make the engine's table sort again every time.
    EXPECT_EQ(live.find(1), 0u);
    live.push(static_cast<std::int32_t>(k + 1), k);
    EXPECT_EQ(live.find(static_cast<std::int32_t>(k + 1)), k);
  }
  EXPECT_EQ(live.sorted_entries(), 0u);
}

TEST(OnyxSyntax, RepeatedSectionsStopTheResortingAtItsLimit) {
  // With one CRC repeated the engine's table is sorted on every lookup after
  // a push; past the limit the index stops and answers through its CRCs.
  onyx::LiveSectionIndex live;
  EngineLiveTable engine;
  // The tables grow by one entry a round, so sorting 3, 4, 5 and more entries adds up to 5000
  // after about a hundred rounds. The rest of the 1000 pushes run past the limit.
  live.limit_resorting(5000);
  live.push(1, 0);
  live.push(1, 1);
  engine.push(1, 0);
  engine.push(1, 1);
  rules_test::capture_logs();
  constexpr std::uint32_t kPushes = 1000;
  for (std::uint32_t k = 2; k < kPushes; ++k) {
    const auto crc = static_cast<std::int32_t>(k);
    live.push(crc, k);
    engine.push(crc, k);
    // These CRCs occur once, apart from 1 in the first round, so the answers must still match the
    // engine's after the re-sorting stops.
    ASSERT_EQ(live.find(crc), engine.find(crc));
    ASSERT_EQ(live.find(crc - 1), engine.find(crc - 1));
  }
  // The total may pass the limit by the last sort, and that one covers at most kPushes entries.
  EXPECT_LT(live.sorted_entries(), 5000u + kPushes);
  // Asks only for some answer: past the limit, which of the two sections with CRC 1 is found may
  // differ from the engine.
  EXPECT_TRUE(live.find(1).has_value());
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "The INI's sections were re-sorted more often than TILM's limit allows; a repeated "
                            "section name may now find another of its sections than the engine would."}));
  IniFile file;
  std::move(live).store(file);
  EXPECT_EQ(file.section_index()->size(), kPushes);
}

}  // namespace
