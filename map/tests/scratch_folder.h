#pragma once

// A fresh folder for one test in the test binary's own folder, removed with
// everything in it at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/temp_dir.h"

namespace map_test {

class ScratchFolder : public test_support::TempDir {
 public:
  ScratchFolder() : TempDir(root(), leaf()) {}

 private:
  static std::filesystem::path root() {
    std::error_code ec;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path folder = (ec ? std::filesystem::current_path() : binary.parent_path()) / "scratch";
    std::filesystem::create_directories(folder, ec);
    return folder;
  }
  static std::string leaf() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return name;
  }
};

}  // namespace map_test
