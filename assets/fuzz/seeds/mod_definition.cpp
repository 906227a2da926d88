// Seeds for the mod.ini target.

#include <vector>

#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using test_support::fuzz_seeds::text;

// The first text mixes a byte order mark, CRLF and LF endings, a trailing comment, a line without
// "=" and a second name outside [Mod]; the other adds sections for files, archives and extensions.
std::vector<Seed> mod_definition_seeds() {
  return {
      {"mod-section.ini", text("\xEF\xBB\xBF[Mod]\r\nName = My Mod ; comment\r\nVERSION=1.2\nauthor=A;B\nhello\n"
                               "[other]\nname=not this one\n")},
      {"resources.ini",
       text("[Mod]\nName=Red Sands\nAbout=Two lines\nNeeds=base\n[Files]\nrules=rules.ini\nart=art.ini\n"
            "[Archives]\nmapprefix=maps\ntheme=theme.mix\n[Extensions]\nonyx=yes\nzavido=0\n")},
  };
}

const Register kModDefinition("mod_definition_fuzz", mod_definition_seeds);

}  // namespace
