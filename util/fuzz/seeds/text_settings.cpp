// Seeds for the config.toml and INI editing targets.

#include <vector>

#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using test_support::fuzz_seeds::text;

// Supplies texts for the config reader and the INI editor, registered under their target names.
// The config seeds are plain text, whereas an INI seed carries the edit to make in front of the
// text it applies to. Both sets mix ordinary input with awkward spellings, such as a byte order
// mark, CRLF line ends and repeated sections.
std::vector<Seed> config_seeds() {
  return {
      {"paths.toml", text("[paths]\ndu2_dir = \"/games/retail\"\nmod = \"My Mod\"\n")},
      {"every-section.toml",
       text("\xEF\xBB\xBF# settings\r\n[paths]\r\ndu2_dir = 'game'   # relative\r\n"
            "settings_dir = \"/elsewhere/settings\"\r\n[ profile ]\r\nname = \"  Vela \\u00e9\\U0001F600\\t \"\r\n"
            "[ini]\r\nprofile = \"custom\"\r\nrules = \"r.ini\"\r\nart = \"a.ini\"\r\nai = \"i.ini\"\r\n"
            "map_catalog = \"m.pkt\"\r\ntheater_suffix = \"\"\r\n[graphics]\r\ntranslucent_fog = true\r\n"
            "extra_animations = false\r\nhigh_terrain_building_lift = true\r\n"
            "[gameplay]\r\ninput_delay_ticks = +1_2\r\npause_on_focus_loss = true\r\n")},
      {"bad-value.toml", text("[paths]\ndu2_dir = /games\n[gameplay]\ninput_delay_ticks = 99999999999\n")},
  };
}

// Section, key and value, NUL-separated, then the text to edit.
std::vector<Seed> ini_writer_seeds() {
  using namespace std::string_view_literals;
  // The literal is split before "7" because \07 would be read as a single octal escape, losing
  // both the separator and the value.
  return {
      {"set-existing.ini", text("Video\0Width\0"
                                "800\0[Video]\r\nWidth=640\r\nHeight=480\r\n"sv)},
      {"new-section.ini", text("Audio\0Volume\0"
                               "7\0; comment\n[Video]\nWidth=640\n"sv)},
      {"duplicates.ini", text("S\0K\0v\0[S]\nK=1\n[s]\nk=2\n[S]\r\nK = 3 ; tail\r\n\r\n"sv)},
  };
}

const Register kConfig("config_file", config_seeds);
const Register kIniWriter("ini_writer", ini_writer_seeds);

}  // namespace
