// The built-in commander document. Only its sections, keys and values are
// read; the comments explain them.

#include "rules/tilm_ai.h"

namespace rules::tilm_ai {

namespace {

// The text follows the INI form that TilmAiRules::from_text reads, so key names must agree with
// those asked for in read_tilm_ai and read_brain. A list key left out of [TilmAI] becomes nullopt,
// as MinimumAIDefensiveTeams and MaximumAIDefensiveTeams do here; a number or flag left out of
// [TilmAIBrain] falls back to its BrainTuning initializer instead. Turtle is left out and so stays
// false, and FavorUnits gives an empty list. MultiTactics is the one tuning value set here that
// differs from its initializer. The text must not contain a closing parenthesis directly followed
// by a double quote, which would end the raw string.
constexpr std::string_view kDocument = R"(; The values that a computer player reads in place of the match's rules
; while it plays the commander. A mod or a map does not change them: this
; document is not one of the match's INI files. A key left out here keeps
; the match's value. Every list runs hardest difficulty first: the hardest
; computer, then the middle one, then the easiest.

[TilmAI]
; Frames between two team-creation checks.
TeamDelays=900,1500,3000
; The most teams the house runs at once.
TotalAITeamCap=45,35,30
; Base defences in the base plan of an Allied house.
AlliedBaseDefenseCounts=30,22,6
; The same for a Soviet house.
SovietBaseDefenseCounts=30,24,6
; The same for a house of the third side.
ThirdBaseDefenseCounts=30,24,6
; Minutes a damaged building waits before its next repair decision.
RepairDelay=.01,.015,.05
; Percent chance to raise the force shield when a superweapon is aimed at
; its base.
AISuperDefenseProbability=100,80,25
; Percent chance that one of its units sees through a disguised tank that
; has just fired.
DisabledDisguiseDetectionPercent=40,15,5
; Frames its guarding infantry waits before deploying.
AIAutoDeployFrameDelay=5,15,60
; Credits above which, while every war factory it planned stands, it plans
; one more.
ExtraFactoryCredits=5000,5000,5000
; The most war factories it plans that way, the first included.
WarFactoryCounts=3,1,1
; 1: the commander plays the house in place of the match's AI teams;
; 0: the match's AI teams play it.
Brain=1,0,0

[TilmAIBrain]
; Distances are in cells; percents compare the fighting strength of one
; side with the other's.
; Frames between two looks at the match.
ThinkFrames=30
; How far from its base, towards the enemy, the army gathers.
RallyDistance=14
; How close to that point a unit counts as gathered.
RallyRadius=9
; How far from its own buildings an enemy counts as inside its base.
BaseRadius=13
; An attack sets out once the army outweighs the target's defence by this
; percent.
AttackPercent=140
; And is worth at least this many credits.
MinAttackValue=6000
; An army worth this much sets out at FullAttackPercent.
FullAttackValue=24000
; See FullAttackValue.
FullAttackPercent=85
; An attack falls back once the enemy around it outweighs it by this
; percent.
RetreatPercent=170
; Strength sent against an enemy inside the base, in percent of that
; enemy's.
DefendPercent=150
; How far around a target its defence is counted.
GuardRadius=10
; How far ahead of the army's middle a unit may run during an advance.
Leash=9
; Cells between two steps of an advance.
StepCells=14
; Percent of the army that must reach a step first.
StepPercent=65
; An air strike goes in when the target's anti-aircraft fire is at most
; this percent of the strike's strength.
AirPercent=35
; Credits held before its barracks build beside its war factories.
InfantryCredits=1200
; Frames it keeps counting an enemy unit it no longer sees.
MemoryFrames=5400
; Frames an army that could win gathers before it sets out anyway.
GatherFrames=2700
; Frames between two scouts while it knows no enemy building.
ScoutFrames=900
; The enemy it plans its first units against before it has seen any.
PriorEnemy=HTNK,MTNK,LTNK,E2,E1,INIT
; What it counts the enemy to have spent, in percent of its own spending.
EnemySpendPercent=60
; Each unit type fires at what it hits best (no: fire is spread by health).
FocusFire=yes
; Credits past which barracks build infantry whatever the infantry share
; is (0: never).
RichInfantryCredits=5000
; Counts the enemy defences that stop when the enemy runs short of power.
PowerTargets=yes
; Its engineers mend broken bridges near its base too.
MendBridges=yes
; Its deployable infantry deploys where an enemy it hurts more deployed is
; in reach.
DeployInfantry=yes
; Its fliers and ships search the map once it has seen every start place
; and knows no enemy building.
SearchMap=yes
; The most transports it keeps to carry its land army over water.
FerryTransports=6
; Its infantry occupies buildings it fires on (no: it stays with its army).
Garrison=no
; Its units go around the enemy fire they know of.
Routes=yes
; A cheap unit keeps scouting all match once the enemy is found.
KeepScouting=yes
; It posts a cheap unit at each unwatched land way into its base.
Guard=yes
; Worth kept at home during an attack, in percent of the biggest recent
; raid (0: none).
GuardPercent=100
; Frame from which it wants a radar.
RadarFrames=4500
; Frame from which it wants a battle lab.
LabFrames=9000
; Its transports cross only with a landing force that outweighs the known
; enemy there by AttackPercent.
FerryOdds=yes
; Its infantry boards the carrier vehicles that gain from it.
FillCarriers=yes
; It drops infantry from the air by enemy buildings.
AirDrops=no
; A drop keeps to its way, and landings where a drop failed are shunned
; for a while.
DropLessons=yes
; It counts the enemy army it has not seen from units alone.
HiddenArmy=no
; An occupied building counts as a defence.
RateGarrisons=yes
; Its factories weigh the enemy's fliers as a front of their own.
AirFront=yes
; Its factories weigh the army's edge on each front by its square root.
BalanceFronts=yes
; Idle terror drones keep behind the army.
HoldDrones=yes
; The most terror drones, in percent of the enemy vehicles it knows, two
; at least (negative: no limit).
DronePercent=50
; It weighs each attack's odds by how its earlier attacks traded.
TrustOdds=yes
; It remembers where its attacks were beaten back.
Repulses=no
; It weighs the enemy units seen lately around each target and way.
ShunArmy=yes
; It shells bridges with enemy units on them.
BlowBridges=no
; Its engineers also mend broken bridges on the way to the enemy.
MendWays=yes
; It follows enemy groups and meets raids on their way.
ReadGroups=yes
; An attack discounts enemy groups far from its target.
StrikeAway=yes
; Its fast vehicles hunt exposed miners, refineries and small groups.
HuntExposed=yes
; Scouts come only from free, cheap units.
CheapScout=yes
; The house's built-in automatic responses do not pull units out of the
; commander's control.
CommanderControl=yes
; Strike aircraft go in batches and one-unit trickles stop.
GroupForces=yes
; It builds its economy and technology without waiting on idle money.
SmartMacro=yes
; It moves or builds construction vehicles to reach water and remote ore.
ExpandBases=yes
; It coordinates flank wings, siege, superweapon tactics, spies and
; sabotage.
MultiTactics=yes
)";

}  // namespace

// Returns a view of a string literal, which lives as long as the program, so callers may keep it
// without copying and must not try to free or change it. Each call gives the same text, still
// unparsed: the floors on the tuning and the fallbacks for keys left out take effect only when
// from_text reads it. Changing a value in the document therefore needs a rebuild, not a change to
// a data file.
std::string_view builtin_document() { return kDocument; }

}  // namespace rules::tilm_ai
