#pragma once

// An INI file that is either borrowed from its owner or owned outright: the
// answer of the rules steps that change a file only sometimes (personal
// rules, a mod's scenario root), so that an unchanged file is never copied.

#include <utility>
#include <variant>

#include "rules/ini_parser/file.h"

namespace rules::ini_cow {

class IniCow {
 public:
  // The borrowed file must outlive the value.
  static IniCow borrowed(const ini_parser::IniFile& file) { return IniCow(&file); }
  static IniCow owned(ini_parser::IniFile file) { return IniCow(std::move(file)); }

  const ini_parser::IniFile& get() const {
    if (const auto* borrowed = std::get_if<const ini_parser::IniFile*>(&value_)) return **borrowed;
    return std::get<ini_parser::IniFile>(value_);
  }
  const ini_parser::IniFile& operator*() const { return get(); }
  const ini_parser::IniFile* operator->() const { return &get(); }
  bool is_owned() const { return std::holds_alternative<ini_parser::IniFile>(value_); }
  // The file, copied only when it is borrowed.
  ini_parser::IniFile into_owned() && {
    if (auto* owned = std::get_if<ini_parser::IniFile>(&value_)) return std::move(*owned);
    return *std::get<const ini_parser::IniFile*>(value_);
  }

 private:
  explicit IniCow(const ini_parser::IniFile* file) : value_(file) {}
  explicit IniCow(ini_parser::IniFile file) : value_(std::move(file)) {}

  std::variant<const ini_parser::IniFile*, ini_parser::IniFile> value_;
};

}  // namespace rules::ini_cow
