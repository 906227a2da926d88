/*
 * Supplies the 95 built-in mouse cursors as one constant array in which a row's position is its
 * cursor index. Each MouseCursors starts with a copy of the rows, so INI passes change the copy
 * and not this array. Defaults elsewhere refer to rows by bare number: TechnoCursors::deploy is
 * 27, the row "Deploy", and SuperWeaponCursors::no_cursor is 60, the row "CUR_3C". Inserting,
 * removing or reordering rows would therefore silently point those defaults at other cursors, and
 * the index written after each row is only a comment that the compiler does not check.
 */
#include "rules/onyx_mouse_cursor.h"

namespace rules::onyx_mouse_cursor {

// Hot spots: x then y; kHotLeft is also top, kHotCenter middle, kHotRight bottom.
const std::array<CursorTypeEntry, 95>& built_in_cursors() {
  // Each row gives frame, count, interval, mini_frame, mini_count, then the hot spot. "Move" runs
  // for 10 frames from 31, so through 40, at interval 4, with a small variant of 10 frames from
  // 42; "MoveNE" has its hot spot at the right and top, 54321 and 0. Rows may share art: "Repair",
  // "UnitRepair" and "RepairTrench" all use 20 frames from 150. An extra row would not compile,
  // but a missing one would leave a last entry with an empty name and the default cursor. Being a
  // local static, the array is built on the first call, so static initializers in other source
  // files can use it.
  static const std::array<CursorTypeEntry, 95> table = {
      CursorTypeEntry{"Default", {0, 1, 0, 1, 1, kHotLeft, kHotLeft}},                    // 0
      CursorTypeEntry{"MoveN", {2, 1, 0, -1, -1, kHotCenter, kHotLeft}},                  // 1
      CursorTypeEntry{"MoveNE", {3, 1, 0, -1, -1, kHotRight, kHotLeft}},                  // 2
      CursorTypeEntry{"MoveE", {4, 1, 0, -1, -1, kHotRight, kHotCenter}},                 // 3
      CursorTypeEntry{"MoveSE", {5, 1, 0, -1, -1, kHotRight, kHotRight}},                 // 4
      CursorTypeEntry{"MoveS", {6, 1, 0, -1, -1, kHotCenter, kHotRight}},                 // 5
      CursorTypeEntry{"MoveSW", {7, 1, 0, -1, -1, kHotLeft, kHotRight}},                  // 6
      CursorTypeEntry{"MoveW", {8, 1, 0, -1, -1, kHotLeft, kHotCenter}},                  // 7
      CursorTypeEntry{"MoveNW", {9, 1, 0, -1, -1, kHotLeft, kHotLeft}},                   // 8
      CursorTypeEntry{"NoMoveN", {10, 1, 0, -1, -1, kHotCenter, kHotLeft}},               // 9
      CursorTypeEntry{"NoMoveNE", {11, 1, 0, -1, -1, kHotRight, kHotLeft}},               // 10
      CursorTypeEntry{"NoMoveE", {12, 1, 0, -1, -1, kHotRight, kHotCenter}},              // 11
      CursorTypeEntry{"NoMoveSE", {13, 1, 0, -1, -1, kHotRight, kHotRight}},              // 12
      CursorTypeEntry{"NoMoveS", {14, 1, 0, -1, -1, kHotCenter, kHotRight}},              // 13
      CursorTypeEntry{"NoMoveSW", {15, 1, 0, -1, -1, kHotLeft, kHotRight}},               // 14
      CursorTypeEntry{"NoMoveW", {16, 1, 0, -1, -1, kHotLeft, kHotCenter}},               // 15
      CursorTypeEntry{"NoMoveNW", {17, 1, 0, -1, -1, kHotLeft, kHotLeft}},                // 16
      CursorTypeEntry{"Select", {18, 13, 4, -1, -1, kHotCenter, kHotCenter}},             // 17
      CursorTypeEntry{"Move", {31, 10, 4, 42, 10, kHotCenter, kHotCenter}},               // 18
      CursorTypeEntry{"NoMove", {41, 1, 0, 52, 1, kHotCenter, kHotCenter}},               // 19
      CursorTypeEntry{"Attack", {53, 5, 4, 63, 5, kHotCenter, kHotCenter}},               // 20
      CursorTypeEntry{"AttackOutOfRange", {58, 5, 4, 63, 5, kHotCenter, kHotCenter}},     // 21
      CursorTypeEntry{"CUR_16", {68, 5, 4, 73, 5, kHotCenter, kHotCenter}},               // 22
      CursorTypeEntry{"DesolatorDeploy", {78, 10, 4, -1, 10, kHotCenter, kHotCenter}},    // 23
      CursorTypeEntry{"CUR_18", {88, 1, 0, -1, 1, kHotCenter, kHotCenter}},               // 24
      CursorTypeEntry{"Enter", {89, 10, 4, 100, 10, kHotCenter, kHotCenter}},             // 25
      CursorTypeEntry{"NoEnter", {99, 1, 0, 63, 1, kHotCenter, kHotCenter}},              // 26
      CursorTypeEntry{"Deploy", {110, 9, 4, -1, -1, kHotCenter, kHotCenter}},             // 27
      CursorTypeEntry{"NoDeploy", {119, 1, 0, -1, -1, kHotCenter, kHotCenter}},           // 28
      CursorTypeEntry{"CUR_1D", {120, 9, 4, -1, -1, kHotCenter, kHotCenter}},             // 29
      CursorTypeEntry{"Sell", {129, 10, 4, -1, -1, kHotCenter, kHotCenter}},              // 30
      CursorTypeEntry{"SellUnit", {139, 10, 4, -1, -1, kHotCenter, kHotCenter}},          // 31
      CursorTypeEntry{"NoSell", {149, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 32
      CursorTypeEntry{"Repair", {150, 20, 4, -1, -1, kHotCenter, kHotCenter}},            // 33
      CursorTypeEntry{"EngineerRepair", {170, 20, 4, -1, -1, kHotCenter, kHotCenter}},    // 34
      CursorTypeEntry{"NoRepair", {190, 1, 0, -1, -1, kHotCenter, kHotCenter}},           // 35
      CursorTypeEntry{"CUR_24", {191, 7, 0, -1, -1, kHotCenter, kHotCenter}},             // 36
      CursorTypeEntry{"Disguise", {199, 5, 0, -1, -1, kHotCenter, kHotCenter}},           // 37
      CursorTypeEntry{"IvanBomb", {204, 5, 4, -1, -1, kHotCenter, kHotCenter}},           // 38
      CursorTypeEntry{"MindControl", {209, 5, 0, -1, -1, kHotCenter, kHotCenter}},        // 39
      CursorTypeEntry{"RemoveSquid", {214, 5, 0, -1, -1, kHotCenter, kHotCenter}},        // 40
      CursorTypeEntry{"Crush", {219, 5, 0, -1, -1, kHotCenter, kHotCenter}},              // 41
      CursorTypeEntry{"SpyTech", {224, 5, 0, -1, -1, kHotCenter, kHotCenter}},            // 42
      CursorTypeEntry{"SpyPower", {229, 5, 0, -1, -1, kHotCenter, kHotCenter}},           // 43
      CursorTypeEntry{"CUR_2C", {234, 5, 0, -1, -1, kHotCenter, kHotCenter}},             // 44
      CursorTypeEntry{"GIDeploy", {239, 10, 0, -1, -1, kHotCenter, kHotCenter}},          // 45
      CursorTypeEntry{"CUR_2E", {249, 10, 0, -1, -1, kHotCenter, kHotCenter}},            // 46
      CursorTypeEntry{"Paradrop", {259, 10, 4, 516, -1, kHotCenter, kHotCenter}},         // 47
      CursorTypeEntry{"CUR_30", {269, 10, 0, -1, -1, kHotCenter, kHotCenter}},            // 48
      CursorTypeEntry{"CUR_31", {356, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 49
      CursorTypeEntry{"LightningStorm", {279, 20, 4, 514, 1, kHotCenter, kHotCenter}},    // 50
      CursorTypeEntry{"Detonate", {299, 10, 4, -1, -1, kHotCenter, kHotCenter}},          // 51
      CursorTypeEntry{"Demolish", {309, 10, 4, -1, -1, kHotCenter, kHotCenter}},          // 52
      CursorTypeEntry{"Nuke", {319, 10, 4, 513, 1, kHotCenter, kHotCenter}},              // 53
      CursorTypeEntry{"CUR_36", {329, 10, 4, -1, -1, kHotCenter, kHotCenter}},            // 54
      CursorTypeEntry{"Power", {339, 6, 0, -1, -1, kHotCenter, kHotCenter}},              // 55
      CursorTypeEntry{"CUR_38", {345, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 56
      CursorTypeEntry{"IronCurtain", {346, 5, 4, -1, -1, kHotCenter, kHotCenter}},        // 57
      CursorTypeEntry{"Chronosphere", {357, 12, 4, -1, -1, kHotCenter, kHotCenter}},      // 58
      CursorTypeEntry{"Disarm", {369, 15, 0, -1, -1, kHotCenter, kHotCenter}},            // 59
      CursorTypeEntry{"CUR_3C", {384, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 60
      CursorTypeEntry{"Scroll", {385, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 61
      CursorTypeEntry{"ScrollESW", {386, 1, 0, -1, -1, kHotCenter, kHotCenter}},          // 62
      CursorTypeEntry{"ScrollSW", {387, 1, 0, -1, -1, kHotCenter, kHotCenter}},           // 63
      CursorTypeEntry{"ScrollNSW", {388, 1, 0, -1, -1, kHotCenter, kHotCenter}},          // 64
      CursorTypeEntry{"ScrollNW", {389, 1, 0, -1, -1, kHotCenter, kHotCenter}},           // 65
      CursorTypeEntry{"ScrollNEW", {390, 1, 0, -1, -1, kHotCenter, kHotCenter}},          // 66
      CursorTypeEntry{"ScrollNE", {391, 1, 0, -1, -1, kHotCenter, kHotCenter}},           // 67
      CursorTypeEntry{"ScrollNES", {392, 1, 0, -1, -1, kHotCenter, kHotCenter}},          // 68
      CursorTypeEntry{"ScrollES", {393, 1, 0, -1, -1, kHotCenter, kHotCenter}},           // 69
      CursorTypeEntry{"CUR_46", {394, 10, 4, -1, -1, kHotCenter, kHotCenter}},            // 70
      CursorTypeEntry{"AttackMove", {404, 9, 4, 63, 5, kHotCenter, kHotCenter}},          // 71
      CursorTypeEntry{"CUR_48", {413, 9, 4, -1, -1, kHotCenter, kHotCenter}},             // 72
      CursorTypeEntry{"InfantryAbsorb", {422, 9, 4, -1, -1, kHotCenter, kHotCenter}},     // 73
      CursorTypeEntry{"NoMindControl", {431, 1, 0, -1, -1, kHotCenter, kHotCenter}},      // 74
      CursorTypeEntry{"CUR_4B", {432, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 75
      CursorTypeEntry{"CUR_4C", {433, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 76
      CursorTypeEntry{"CUR_4D", {434, 1, 0, -1, -1, kHotCenter, kHotCenter}},             // 77
      CursorTypeEntry{"Beacon", {435, 15, 4, -1, -1, kHotCenter, kHotCenter}},            // 78
      CursorTypeEntry{"ForceShield", {450, 10, 4, -1, 1, kHotCenter, kHotCenter}},        // 79
      CursorTypeEntry{"NoForceShield", {460, 10, 4, -1, -1, kHotCenter, kHotCenter}},     // 80
      CursorTypeEntry{"GeneticMutator", {470, 10, 4, -1, -1, kHotCenter, kHotCenter}},    // 81
      CursorTypeEntry{"AirStrike", {480, 8, 4, -1, -1, kHotCenter, kHotCenter}},          // 82
      CursorTypeEntry{"PsychicDominator", {488, 8, 4, 516, -1, kHotCenter, kHotCenter}},  // 83
      CursorTypeEntry{"PsychicReveal", {496, 8, 4, 515, 1, kHotCenter, kHotCenter}},      // 84
      CursorTypeEntry{"SpyPlane", {504, 8, 4, 512, 1, kHotCenter, kHotCenter}},           // 85
      CursorTypeEntry{"Tote", {329, 10, 4, -1, -1, kHotCenter, kHotCenter}},              // 86
      CursorTypeEntry{"EngineerDamage", {299, 10, 4, -1, -1, kHotCenter, kHotCenter}},    // 87
      CursorTypeEntry{"TogglePower", {339, 6, 0, -1, -1, kHotCenter, kHotCenter}},        // 88
      CursorTypeEntry{"NoTogglePower", {384, 1, 0, -1, -1, kHotCenter, kHotCenter}},      // 89
      CursorTypeEntry{"InfantryHeal", {355, 1, 0, -1, -1, kHotCenter, kHotCenter}},       // 90
      CursorTypeEntry{"UnitRepair", {150, 20, 4, -1, -1, kHotCenter, kHotCenter}},        // 91
      CursorTypeEntry{"TakeVehicle", {89, 10, 4, 100, 10, kHotCenter, kHotCenter}},       // 92
      CursorTypeEntry{"Sabotage", {89, 10, 4, 100, 10, kHotCenter, kHotCenter}},          // 93
      CursorTypeEntry{"RepairTrench", {150, 20, 4, -1, -1, kHotCenter, kHotCenter}},      // 94
  };
  // Must stay a reference to the one static array. The initializer of MouseCursors::entries calls
  // this function twice, once for begin() and once for end(); returning a copy would give it
  // iterators into two different arrays, both already destroyed when used later.
  return table;
}

}  // namespace rules::onyx_mouse_cursor
