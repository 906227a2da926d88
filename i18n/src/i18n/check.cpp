/*
 * Compares one language file with the built-in English catalog and words the result for a
 * translator. check parses the file, groups both sides by case-folded label, then walks the
 * English groups for missing texts, plural forms and placeholders, and the file's groups for
 * labels English lacks. The findings collect in a CheckReport, whose text function prints them and
 * whose complete function decides on the closing line. Groups hold pointers to entries, so the
 * parsed contents must outlive them unchanged.
 */
#include "i18n/check.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "i18n/catalog_file.h"
#include "i18n/char_classes.h"
#include "i18n/english_catalog.h"
#include "i18n/fill.h"
#include "i18n/language_tag.h"
#include "i18n/plural_rules.h"
#include "i18n/text.h"

namespace i18n {
namespace {

struct Group {
  std::string label;  // as first written
  std::string key;    // label_key of the label
  std::vector<const Entry*> entries;
  bool counted = false;
};

// Entries grouped by label ignoring ASCII case, in order of first appearance.
class Groups {
 public:
  // A new label maps to groups_.size(), the position its group is about to take. Positions are
  // stored rather than pointers because groups_ moves its elements as it grows. try_emplace copies
  // the key, so it can still be moved into the group afterwards.
  explicit Groups(const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
      std::string key = label_key(entry.label);
      auto [it, inserted] = index_.try_emplace(key, groups_.size());
      if (inserted) groups_.push_back(Group{entry.label, std::move(key), {}, false});
      Group& group = groups_[it->second];
      group.entries.push_back(&entry);
      // One entry with a form is enough to make the whole label counted, even beside a plain
      // entry.
      if (entry.form) group.counted = true;
    }
  }

  const std::vector<Group>& all() const { return groups_; }

  // The group of a label_key.
  const Group* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &groups_[it->second];
  }

 private:
  std::vector<Group> groups_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Undoes what parse did to \n, so each listed text stays on one line and can be copied back into a
// language file.
void append_escaping_line_feeds(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
}

// Reports each form the language needs and the file lacks. With the forms one and other, a file
// that has only TILM:Files[other] gets "TILM:Files[one]", spelt as English first writes it.
void compare_forms(const Group& english, const Group& file, const PluralRules& rules, CheckReport& report) {
  const std::vector<PluralForm>& forms = rules.forms();
  bool plain = std::any_of(file.entries.begin(), file.entries.end(), [](const Entry* e) { return !e->form; });
  // A language with the single form other has nothing to tell apart, so a text without a form will
  // do.
  if (forms.size() == 1 && forms[0] == PluralForm::Other && plain) return;
  for (PluralForm form : forms) {
    // A plain entry has an empty form, which equals no plural form, so it satisfies none of them
    // here.
    bool satisfied =
        std::any_of(file.entries.begin(), file.entries.end(), [&](const Entry* e) { return e->form == form; });
    if (!satisfied) report.plural_missing.push_back(fmt::format("{}[{}]", english.label, plural_form_name(form)));
  }
}

void compare_placeholders(const Group& english, const Group& file, CheckReport& report) {
  std::set<std::string_view> wanted;
  for (const Entry* entry : english.entries) {
    for (std::string_view name : placeholders(entry->text)) wanted.insert(name);
  }
  // For a counted label {count} is optional: a form such as [one] may put the number in words.
  // Taken out here, it is never demanded, and the second loop below does not object to it either.
  if (english.counted) wanted.erase("count");

  for (const Entry* entry : file.entries) {
    std::vector<std::string_view> found = placeholders(entry->text);
    std::set<std::string_view> have(found.begin(), found.end());
    std::string line;
    for (std::string_view name : wanted) {
      // Doubled braces print as single ones, so the name appears as {name}.
      if (!have.contains(name)) line += fmt::format(", needs {{{}}}", name);
    }
    for (std::string_view name : have) {
      if (wanted.contains(name) || (english.counted && name == "count")) continue;
      line += fmt::format(", English has no {{{}}}", name);
    }
    if (line.empty()) continue;
    std::string label = label_key(entry->label);
    if (entry->form) label += fmt::format("[{}]", plural_form_name(*entry->form));
    report.differing.push_back(fmt::format("line {}: {}{}", entry->line, label, line));
  }
}

// `more` items past those listed count in the heading and end the list.
void write_list(std::string& out, std::string_view heading, const std::vector<std::string>& items,
                std::size_t more = 0) {
  if (items.empty()) return;
  // With 100 items listed and 7 more, the heading says 107 and the last line "and 7 more".
  out += fmt::format("\n{} ({}):\n", heading, items.size() + more);
  for (const std::string& item : items) {
    out += "  ";
    out += item;
    out += '\n';
  }
  if (more != 0) out += fmt::format("  and {} more\n", more);
}

}  // namespace

std::optional<std::string> tag_from_file_name(std::string_view name) {
  constexpr std::string_view kPrefix = "tilmark.";
  constexpr std::string_view kSuffix = ".ini";
  // The prefix, the suffix and at least one character of tag make 13. "tilmark.de.ini" has 14,
  // which leaves a tag of 2 characters from position 8; "tilmark.ini" has 11 and is refused. The
  // test also keeps the substr calls below in range.
  if (name.size() < kPrefix.size() + kSuffix.size() + 1) return std::nullopt;
  if (!equals_ascii_ignoring_case(name.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
  if (!equals_ascii_ignoring_case(name.substr(name.size() - kSuffix.size()), kSuffix)) return std::nullopt;
  std::string_view tag = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (!parse_language_identifier(tag)) return std::nullopt;
  return std::string(tag);
}

CheckReport check(std::string_view file_name, std::string_view file_text) {
  const FileContents& english = english_catalog();
  FileContents file = parse(file_text);

  CheckReport report;
  report.file = std::string(file_name);
  report.tag = tag_from_file_name(file_name);
  report.name = file.name;
  report.problems = file.problems;
  report.more_problems = file.more_problems;

  // A file name without a usable tag is checked by the English rules, so the report is still
  // filled, though its text then gives only the advice on naming.
  PluralRules rules = plural_rules(report.tag ? std::string_view(*report.tag) : std::string_view("en"));
  for (PluralForm form : rules.forms()) report.plural_forms.emplace_back(plural_form_name(form));

  std::vector<std::string_view> texts;
  texts.reserve(file.entries.size());
  for (const Entry& entry : file.entries) texts.push_back(entry.text);
  report.right_to_left = reads_right_to_left(texts);

  // Built on the first call and kept for later ones, so the object english_catalog() refers to has
  // to last as long as the program.
  static const Groups english_groups(english.entries);
  Groups file_groups(file.entries);
  // Counts labels, not entries: a label with an [one] and an [other] text is one.
  report.total = english_groups.all().size();
  report.untranslated.reserve(report.total);

  for (const Group& group : english_groups.all()) {
    const Group* translated = file_groups.find(group.key);
    if (!translated) {
      // A counted label is shown by its plain or [other] text, whichever comes first; with
      // neither, the English is left empty.
      auto shown = std::find_if(group.entries.begin(), group.entries.end(),
                                [](const Entry* e) { return !e->form || *e->form == PluralForm::Other; });
      report.untranslated.emplace_back(group.label, shown == group.entries.end() ? std::string_view() : (*shown)->text);
      continue;
    }
    // English decides whether forms are required. Forms given for a label that is plain in English
    // are not compared with the rules, though their placeholders are checked below.
    if (group.counted) compare_forms(group, *translated, rules, report);
    compare_placeholders(group, *translated, report);
  }

  for (const Group& group : file_groups.all()) {
    if (english_groups.find(group.key)) continue;
    // The key is upper-cased, so "tilm:" in the file counts too. Other labels may belong to the
    // game itself and are counted instead of reported.
    if (group.key.starts_with("TILM:")) {
      report.unknown_labels.push_back(fmt::format("line {}: {}", group.entries.front()->line, group.label));
    } else {
      ++report.game_texts;
    }
  }
  std::sort(report.unknown_labels.begin(), report.unknown_labels.end());
  return report;
}

bool CheckReport::complete() const {
  // more_problems needs no test, because it rises only once problems is full. A missing [Language]
  // name does not prevent completeness.
  return tag && untranslated.empty() && plural_missing.empty() && differing.empty() && unknown_labels.empty() &&
         problems.empty();
}

std::string CheckReport::text() const {
  if (!tag) {
    return fmt::format("{}: name a language file tilmark.<tag>.ini, with a language tag such as de, pt-BR or zh-CN\n",
                       file);
  }
  std::string forms;
  for (const std::string& form : plural_forms) forms += (forms.empty() ? "" : ", ") + form;
  std::string out = fmt::format("{}: {} ({}), plural forms {}{}\n", file, name ? *name : "no [Language] Name=", *tag,
                                forms, right_to_left ? ", reads right to left" : "");
  // Cannot go below zero, since each English label adds at most one untranslated entry: 200 labels
  // with 3 untranslated give "197 of 200".
  out += fmt::format("{} of {} TILM texts translated\n", total - untranslated.size(), total);
  if (game_texts != 0) out += fmt::format("{} of the game's own texts translated\n", game_texts);

  if (!untranslated.empty()) {
    out += fmt::format("\nUntranslated, with the English ({}):\n", untranslated.size());
    for (const auto& [label, english] : untranslated) {
      out += "  ";
      out += label;
      out += '=';
      append_escaping_line_feeds(out, english);
      out += '\n';
    }
  }
  write_list(out, "Plural forms missing", plural_missing);
  write_list(out, "Values that differ from the English", differing);
  write_list(out, "TILM labels English does not have (misspelt, or no longer used)", unknown_labels);
  write_list(out, "Lines not understood", problems, more_problems);
  if (complete()) out += "\nComplete.\n";
  return out;
}

std::ostream& operator<<(std::ostream& out, const CheckReport& report) { return out << report.text(); }

}  // namespace i18n
