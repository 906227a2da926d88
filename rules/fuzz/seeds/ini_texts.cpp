// Seeds for the INI targets (a mode byte, then INI text, pieces cut at
// "\x01") and the room INI documents (a document byte, then the JSON text the
// records' own writers make).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rules/room_inis/official_ruleset.h"
#include "rules/room_inis/pack.h"
#include "rules/room_inis/recorded_rules.h"
#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

// Built by size and copy (inserting into a one-byte vector trips a false
// array-bounds warning of g++ 12).
Bytes with_mode(std::uint8_t mode, std::string_view text) {
  // One byte longer than the text, so empty text still gives a valid input holding the mode byte
  // alone.
  Bytes out(1 + text.size());
  out[0] = mode;
  // The guard matters because the data pointer of an empty view may be null, which memcpy does not
  // accept even for a length of zero.
  if (!text.empty()) std::memcpy(out.data() + 1, text.data(), text.size());
  return out;
}

// Mixes the ways a number can be written, such as 50%, .25 and 3.0, so that one seed leads the
// fuzzer into several number forms. Being constexpr, it is ready before the registrations at the
// end of the file run.
constexpr std::string_view kGeneral =
    "[General]\nLandNearby=3\nRefundPercent=50%\nPathDelay=.25\nPlacementDelay=2\n"
    "VeteranRatio=3.0\nVeteranCap=2\nConditionRed=25%\nConditionYellow=.5\n"
    "LightningStormMaxConcurrent=30\nLightningStormDuration=180\n"
    "MaximumBuildingPlacementFailures=4\n"
    "[AudioVisual]\nConditionRedSparkingProbability=0.1\nSellSound=Sell1\nLightningSounds=Bolt1,Bolt2\n"
    "[AI]\nAIFireSale=yes\nAIFireSaleDelay=600\nAISafeDistance=9\n";

// The same text goes in under both modes. The third seed adds a second piece that changes
// LandNearby, leaves VeteranCap empty and gives a negative distance, so a later piece meets values
// already set.
std::vector<Seed> general_rules_seeds() {
  return {
      {"stock.ini", with_mode(0, kGeneral)},
      {"onyx.ini", with_mode(1, kGeneral)},
      {"two-passes.ini", with_mode(1, std::string(kGeneral) + "\x01[General]\nLandNearby=9\nVeteranCap=\n" +
                                          "[AI]\nAISafeDistance=-4\n")},
  };
}

// The plain text repeats the value Tank, the key 1 and the section [Tank], and has both comment
// positions and padded values.
std::vector<Seed> ini_parser_seeds() {
  constexpr std::string_view kPlain =
      "; a comment\n[Units]\n1=Tank\n2=Jeep\n1=Tank\n\n[Tank]\nStrength=400\nSpeed=6.5\n"
      "Armor=heavy ; trailing\nColor=255,0,0\nRect=1,2,3,4\nName=  spaced  \n[Tank]\nCost=900\n"
      "[Digest]\n1=AAAA\n";
  // Three pieces: the main text, then [FromOne] and [FromTwo]. The last one names 1.ini again, and
  // missing.ini has no piece of its own. [Child] inherits from a section that comes after it.
  constexpr std::string_view kIncludes =
      "[#include]\n1=1.ini\n2=missing.ini\n[$Include]\n1=2.ini\n[Child]\n$Inherits=Base\nOwn=1\n"
      "[Base]\nOwn=0\nShared=2\n\x01[FromOne]\nA=1\n\x01[FromTwo]\nB=2\n[$Include]\n1=1.ini\n";
  // The mode byte is a set of bits: 2 | 4 gives 6, and the shallow seed sets the five lowest bits,
  // giving 31, over the same text.
  return {
      {"plain.ini", with_mode(0, kPlain)},
      {"onyx.ini", with_mode(1, "[Units]\n+=Tank\n+=Jeep\n[Tank]\nStrength=400\nStrength+=10\n")},
      {"includes.ini", with_mode(2 | 4, kIncludes)},
      {"includes-shallow.ini", with_mode(1 | 2 | 4 | 8 | 16, kIncludes)},
  };
}

// The document byte sits where the mode byte does, so both seed kinds share one layout.
Bytes with_document(std::uint8_t document, const std::string& json) { return with_mode(document, json); }

// The JSON comes from the records' own to_json, so the seeds follow a change of the saved form
// without being edited by hand.
std::vector<Seed> room_ini_pack_seeds() {
  using namespace rules::room_inis;
  // Uses four kinds of Content (File, Retail, Edit and Installed), so the pack body holds each of
  // these shapes.
  Sources sources;
  sources.names[0] = "rules.ini";
  sources.roots[0] = Content{Content::File{"W0dlbmVyYWxdCg=="}};
  sources.roots[1] = Content{Content::Retail{std::string(64, 'a')}};
  sources.includes.emplace("extra.ini", Content{Content::Edit{std::string(64, 'b'), 4, 2, "eHk="}});
  sources.includes.emplace("tiles.pal", Content{Content::Installed{std::string(64, 'c')}});
  // Written once and used twice: as a seed and as the bytes the manifest is made from, which keeps
  // the two in agreement.
  const std::string body = sources.to_json();
  const Bytes body_bytes(body.begin(), body.end());

  OfficialRuleset official;
  official.version = "1.2-b";
  // The letters a to f repeated 64 times have the length and alphabet of a SHA-256 digest in hex.
  official.source_sha256 = std::string(64, 'd');
  official.byte_length = 4096;
  official.files[0] = OfficialFile{"rules.ini", 100, std::string(64, 'e')};
  // Slots 1 and 2 keep their default, so the document has a gap between filled entries.
  official.files[3] = OfficialFile{"mode.ini", 7, std::string(64, 'f')};

  RecordedRoomRules recorded;
  recorded.mode = "Mode.ini";
  // Copies the ruleset, so its fields must be filled in before this line.
  recorded.official = official;

  return {
      {"pack-body.json", with_document(0, body)},
      {"manifest.json", with_document(1, RoomIniManifest::of(body_bytes).to_json())},
      {"official.json", with_document(2, official.to_json())},
      {"recorded.json", with_document(3, recorded.to_json())},
  };
}

std::vector<Seed> sound_ini_seeds() {
  using test_support::fuzz_seeds::text;
  // No mode byte here: the target reads its whole input as INI text. Boom is listed at 1 and 3 to
  // bring in a duplicate name.
  return {{"sounds.ini",
           text("[SoundList]\n1=Boom\n2=Click\n3=Boom\n[Boom]\nSounds=boom1 $boom2 boom3\nControl=random loop\n"
                "Priority=high\nVolume=80\nLimit=2\nRange=10\nMinVolume=5\nType=normal screen\nAttack=1\n"
                "Decay=1\n[Click]\nSounds=click\nControl=all\nDelay=1,3\nVShift=-2,4\n"
                "[DialogList]\n1=EVA_Ready\n[EVA_Ready]\nPriority=Important\nType=Queue\nAllied=ready1\n")}};
}

// Namespace-scope objects, so the registrations happen during static initialisation, with no call
// from elsewhere.
const Register kGeneralRules("general_rules_fuzz", general_rules_seeds);
const Register kIniParser("ini_parser_fuzz", ini_parser_seeds);
const Register kRoomIniPack("room_ini_pack_fuzz", room_ini_pack_seeds);
const Register kSoundIni("sound_ini_fuzz", sound_ini_seeds);

}  // namespace
