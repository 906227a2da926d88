// Seeds for the campaign manifest target: a whole series and a stage alone.

#include <string>
#include <vector>

#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using test_support::fuzz_seeds::text;

std::vector<Seed> campaign_manifest_seeds() {
  // Stage names recur in differing case ([Stage Opening] beside [Roles opening], [Stage Next]
  // beside Win=NEXT), so the sections only link up for a reader that ignores case. The hash value
  // is 64 hexadecimal digits, the length of a SHA-256, and MaxPlayers carries a sign and leading
  // zeros.
  const std::string series =
      "; a series\n[Campaign]\nTitle=Red Dawn\nTitle.de=Rote Morgen\n"
      "[Stage Opening]\nMap=maps/op1.map\nMapSha256=" +
      std::string(64, 'A') +
      "\nMinPlayers=2\nMaxPlayers=+004\nTitle=First\n"
      "[Stage Next]\nMap=op2.map\n"
      "[Grants Opening]\ncommander.Allies=unitsonly\nCommander.Allies.North=FullControl\n"
      "[Roles opening]\nCommander=Soviet\nAide=Thorn\n"
      "[Routes Opening]\nWin=NEXT\nRetry=opening\nRetry2=next\n"
      "[CarryOver Opening]\nGlobals=Yes\nCountdown=0\nMapStage=TRUE\n"
      "House.Soviet=Credits, Difficulty\n"
      "[Rules Opening]\nCrates=skip\nUsesAiEconomy=yes\n";
  // The second seed has no [Campaign] section, so its only stage stands without a series title.
  return {{"series.ini", text(series)}, {"one-stage.ini", text("[Stage Op]\nMap=op.map\n")}};
}

const Register kCampaignManifest("campaign_manifest_fuzz", campaign_manifest_seeds);

}  // namespace
