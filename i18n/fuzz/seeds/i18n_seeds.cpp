// Seeds for the interface-language targets: cameo labels made by the tests'
// writer, language files and mod strings in the catalog file format.

#include <string_view>
#include <vector>

#include "cameo_labels_test_writer.h"
#include "test_support/fuzz_seeds.h"

namespace {

using namespace std::string_view_literals;
using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using test_support::fuzz_seeds::text;

std::vector<Seed> cameo_label_seeds() {
  using namespace cameo_test;
  const Bytes base = picture();
  return {
      {"two.cameos", file({{"e1icon.shp", 48, region_checksum(base, 48), {}},
                           {"adogicon.shp", 40, region_checksum(base, 40), patch_for(40, 3)}})},
      {"one-row.cameos", file({{"htnkicon.shp", 47, region_checksum(base, 47), patch_for(47, 9)}})},
  };
}

// The first line also names the file for the check.
std::vector<Seed> language_file_seeds() {
  return {
      {"de.ini", text("tilmark.de.ini\n; comment\n[Language]\nName=Deutsch\n\n[Strings]\nTILM:A=Eins\nbroken\n")},
      {"plural.ini", text("\xEF\xBB\xBF[Language]\r\nName=Polski\r\n[Strings]\r\nTILM:Files[one]={count} plik\r\n"
                          "TILM:Files[few]={count} pliki\r\nTILM:Files[other]={count} plik\xC3\xB3w\r\n"
                          "TILM:Hello=Witaj, {name}!\\n\r\n")},
      {"odd-keys.ini", text("[strings]\nTILM:Odd]=x\n[ Strings ]\nTILM:B=a\\nb\\tc\\\\n\n[Strings\n")},
  };
}

// Tags, the default strings file, then one file per tag, NUL-separated.
std::vector<Seed> mod_strings_seeds() {
  return {
      {"two-languages.txt", text("en,de\0[Strings]\nGUI:Save=Mod save\nGUI:Load=Mod load\n\0"
                                 "[Strings]\nGUI:Save=Save it\n\0[Strings]\ngui:save=Mod speichern\n"sv)},
      {"damaged.txt", text("pt-BR\0[Strings]\nbroken\nGUI:Files[one]=x\n\0[Strings]\r\nGUI:Ok=\xC3\xB3k\r\n"sv)},
  };
}

const Register kCameoLabels("cameo_labels_fuzz", cameo_label_seeds);
const Register kLanguageFile("language_file_fuzz", language_file_seeds);
const Register kModStrings("mod_strings_fuzz", mod_strings_seeds);

}  // namespace
