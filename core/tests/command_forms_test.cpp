/*
 * Checks that a command survives its two outside forms, the saved bytes and the JSON, and that bad
 * input to either is refused with a useful message. One list with a command of each kind drives
 * the round trips: encode then decode, and write then read, must both give back an equal value.
 * The remaining tests pin exact bytes and text, the range checks made at decode, the looser and
 * stricter rules of the JSON readers, and which kinds name an actor. Because the list stands in
 * kind order, a command's position doubles as its expected index, so a new or moved kind must be
 * matched there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/command/command.h"
#include "sim/command/command_json.h"

namespace {

using namespace sim::command;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using Json = nlohmann::ordered_json;

// Fills the record with a run of consecutive values, so that a byte which is lost or moved makes
// the record compare unequal.
CommandRecord record_of(std::uint8_t first) {
  CommandRecord record;
  // The cast wraps at 256: starting from 200, byte 55 is 255 and byte 56 is 0.
  for (std::size_t i = 0; i < record.bytes.size(); ++i) record.bytes[i] = static_cast<std::uint8_t>(first + i);
  return record;
}

// One command of every kind, in kind order, each field away from its
// default so that a field lost or swapped in a form shows.
std::vector<Command> one_of_each() {
  // Three different values, the last one the largest 64-bit number, so that a swapped field or a
  // sequence cut to 32 bits breaks equality.
  const PaidSuperWeaponSelection paid{7, 8, UINT64_MAX};
  return {
      PlanningRecord{record_of(1)},
      Select{{5, UINT64_MAX, 5}, true},
      Move{12, 40, 52},
      MoveToObject{12, 13},
      Stop{7},
      Attack{1, 2},
      AttackMove{9, EntityTarget{5}, CellTarget{3, 4}},
      Guard{9, CellTarget{65535, 0}},
      DeployMcv{21},
      UndeployBuilding{22},
      SetRally{30, 31, {40, 41}},
      QueueProduction{UINT32_MAX},
      SuspendProduction{ProductionCategory::Ship},
      CycleProducerFocus{ProductionCategory::Infantry},
      PlaceReadyBuilding{17, 2, 3},
      CancelProductionByType{18, true},
      SellBuilding{23},
      ToggleRepair{24},
      EjectBunker{25},
      UnloadPassengers{26},
      CaptureBuilding{27, 28},
      PlantC4{29, 30},
      LaunchSuperWeapon{3, 60, 61},
      ToggleInfantryDeploy{31},
      ForceAttackCell{1, 65535, 1},
      SellWallAtCell{-1, -32768},
      ExitMatch{},
      SetGameSpeed{255},
      PlaceProducedMobile{ProductionCategory::Aircraft},
      Scatter{32},
      TogglePrimaryFactory{33},
      Cheer{},
      MegaMission{9, rules::mission_data::MissionType::SpyplaneOverfly, std::nullopt, EntityTarget{2}},
      Destruct{},
      RemovePlayer{127},
      MoveFlash{8, 9},
      Ally{-5},
      CompletePaidSuperWeapon{paid, 10, 11},
      CancelPaidSuperWeapon{paid},
      BeginPaidSuperWeapon{{1, 2, 3}, 12, 13},
      LiveGameSpeed{8},
      SetBuildingOnLine{34, true},
      ArchiveObject{35, 36},
      OpenOptions{},
      SetLatencyFudge{-2147483647 - 1},
      SynchronizedRecord{record_of(200)},
      AssignControlGroup{-1, {37, 38, 39}},
      ModuleMessage{1, std::vector<std::uint8_t>(kModuleMessageMaxBytes, 0xAB)},
  };
}

TEST(CommandFormsTest, EveryKindKeepsItsNumberAndRoundTripsThroughBothForms) {
  const std::vector<Command> commands = one_of_each();
  // Fatal on purpose: the loop uses positions as kind indices, which means nothing once the list
  // and the kind count disagree.
  ASSERT_EQ(commands.size(), kKindCount);
  for (std::uint32_t i = 0; i < commands.size(); ++i) {
    const Command& command = commands[i];
    SCOPED_TRACE(std::string(kind_name(command)));
    // Pins the number of each kind. The same index is written into the saved bytes, so reordering
    // the kinds would change the meaning of existing saves.
    EXPECT_EQ(kind_index(command), i);
    EXPECT_EQ(kind_name_at(i), kind_name(command));
    // Compares only which alternative is held, not the fields; the check below compares the
    // values.
    EXPECT_EQ(default_command(i).index(), command.index());
    // Every field differs from the default, so equality reads each one.
    if (!std::holds_alternative<ExitMatch>(command) && !std::holds_alternative<Cheer>(command) &&
        !std::holds_alternative<Destruct>(command) && !std::holds_alternative<OpenOptions>(command)) {
      // The four kinds left out above have no fields, so their value cannot differ from the
      // default.
      EXPECT_NE(command, default_command(i));
    }
    // Owner and tick differ from each other and from zero, so exchanging them or dropping one is
    // noticed as well.
    const CommandEnvelope envelope{3, 120, command};
    const std::vector<std::uint8_t> bytes = encode(envelope);
    auto saved = decode(bytes);
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(*saved, envelope);
    // One byte short must fail for every kind. For a kind without fields the cut falls inside the
    // kind index itself, as its envelope is just 16 bytes.
    EXPECT_FALSE(decode(std::span(bytes).first(bytes.size() - 1)));

    // The JSON type is the ordered one, which keeps keys as inserted; the text comparison below
    // therefore also covers the order of the fields.
    const Json written = command_json::write_envelope(envelope);
    auto read = command_json::read_envelope(written);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, envelope);
    // Written, read and written again gives the same text.
    EXPECT_EQ(command_json::write_envelope(*read).dump(), written.dump());
    // A command is also read and written without its envelope, through a separate pair of
    // functions with rules of its own.
    auto bare = command_json::read_command(command_json::write_command(command));
    ASSERT_TRUE(bare) << bare.error().message();
    EXPECT_EQ(*bare, command);
  }
}

TEST(CommandFormsTest, FieldsAreWrittenInDeclaredOrderInBothForms) {
  // Owner, tick, kind 10, rx, ry, then the list's count and items.
  const std::vector<std::uint8_t> rally = encode({3, 120, SetRally{30, 31, {40}}});
  // Numbers are little-endian: owner in 4 bytes, tick in 8, kind in 4, each coordinate in 2, then
  // an 8-byte count and 8 bytes for the one id, 36 bytes in all.
  const std::vector<std::uint8_t> expected = {3,  0, 0, 0, 120, 0, 0, 0, 0, 0, 0,  0, 10, 0, 0, 0, 30, 0,
                                              31, 0, 1, 0, 0,   0, 0, 0, 0, 0, 40, 0, 0,  0, 0, 0, 0,  0};
  EXPECT_EQ(rally, expected);
  // A kind without fields is its index alone.
  for (const Command& unit : {Command{Cheer{}}, Command{Destruct{}}, Command{OpenOptions{}}, Command{ExitMatch{}}}) {
    // The 16 bytes are the envelope's own: 4 for the owner, 8 for the tick and 4 for the kind
    // index. Field offsets in the decode tests start from this number.
    EXPECT_EQ(encode({0, 0, unit}).size(), 16u);
    // In JSON such a kind is a bare string and not an object with an empty body.
    EXPECT_EQ(command_json::write_command(unit).dump(), "\"" + std::string(kind_name(unit)) + "\"");
  }
  // The record adds its 111 bytes and nothing more, since its fixed length needs no count in
  // front.
  EXPECT_EQ(encode({0, 0, PlanningRecord{}}).size(), 16u + 111u);
  // The selection takes 4 + 4 + 8 bytes: source, destination and sequence.
  EXPECT_EQ(encode({0, 0, CancelPaidSuperWeapon{}}).size(), 16u + 16u);

  // Exact texts fix the key names, their order and the absence of spaces. Enumerations are written
  // by name, byte lists as arrays of numbers, and the largest 64-bit id stays a whole number
  // instead of turning into a rounded floating-point one.
  const std::vector<std::pair<Command, std::string>> texts = {
      {Move{12, 40, 52}, R"({"Move":{"entity_id":12,"target_rx":40,"target_ry":52}})"},
      {SetRally{1, 2, {}}, R"({"SetRally":{"rx":1,"ry":2,"producer_ids":[]}})"},
      {SellWallAtCell{-1, 2}, R"({"SellWallAtCell":{"x":-1,"y":2}})"},
      {CancelProductionByType{4, false}, R"({"CancelProductionByType":{"type_id":4,"all":false}})"},
      {SuspendProduction{ProductionCategory::Defense}, R"({"SuspendProduction":{"category":"Defense"}})"},
      {CancelPaidSuperWeapon{{1, 2, 3}},
       R"({"CancelPaidSuperWeapon":{"selection":{"source":1,"destination":2,"sequence":3}}})"},
      {ModuleMessage{0, {1, 255}}, R"({"ModuleMessage":{"source":0,"data":[1,255]}})"},
      {AssignControlGroup{-3, {9}}, R"({"AssignControlGroup":{"group":-3,"entity_ids":[9]}})"},
      {Select{{18446744073709551615u}, false}, R"({"Select":{"entity_ids":[18446744073709551615],"additive":false}})"},
  };
  for (const auto& [command, text] : texts) EXPECT_EQ(command_json::write_command(command).dump(), text);
}

TEST(CommandFormsTest, SavedValuesOutsideTheirRangeAreRefusedAtDecode) {
  // Encodes a valid command and overwrites bytes from the given offset. Offset 12 is the kind
  // index and 16 the first field. The length never grows, so the replacement must fit inside the
  // encoded command.
  const auto with = [](const Command& command, std::size_t at, std::vector<std::uint8_t> replacement) {
    std::vector<std::uint8_t> bytes = encode({1, 2, command});
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  // Byte 16 is the source and bytes 17 to 24 the count. Setting the count to 97 and adding 97
  // bytes keeps the two consistent, so the limit of 96 is the only reason left to refuse.
  std::vector<std::uint8_t> long_message = encode({1, 2, ModuleMessage{0, {}}});
  long_message[17] = 97;
  long_message.insert(long_message.end(), 97, 0);
  std::vector<std::uint8_t> huge_list = encode({1, 2, Select{{}, false}});
  // Bytes 16 to 23 hold the count, lowest byte first, so 0x80 in the last one sets bit 63. The
  // byte left over is the additive flag.
  huge_list[23] = 0x80;  // a count of 2^63 with one byte left
  // Replacing one byte of a four-byte field is enough for small values: 200 in byte 16 reads as
  // slot 200, while four 0xFF bytes read as -1. The flag of SetBuildingOnLine sits at 24, after an
  // 8-byte id.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {with(Cheer{}, 12, {48}), "invalid command kind 48: expected variant index 0 <= i < 48"},
      {with(ModuleMessage{0, {}}, 16, {2}), "invalid module message source 2: expected 0 or 1"},
      {long_message, "module message of 97 bytes is longer than 96"},
      {with(RemovePlayer{0}, 16, {0xFF, 0xFF, 0xFF, 0xFF}),
       "invalid player slot -1 to remove: expected 0 <= source <= 127"},
      {with(RemovePlayer{0}, 16, {200}), "invalid player slot 200 to remove: expected 0 <= source <= 127"},
      {with(LiveGameSpeed{0}, 16, {7}), "invalid live game speed 7: expected 0 to 6 or 8"},
      {with(LiveGameSpeed{0}, 16, {9}), "invalid live game speed 9: expected 0 to 6 or 8"},
      {with(SetBuildingOnLine{1, false}, 24, {2}), "invalid on 2: expected a bool 0 or 1"},
      {with(PlaceProducedMobile{}, 16, {6}), "invalid category 6: expected a production category 0 <= c < 6"},
      {huge_list, "entity_ids of 9223372036854775808 items is longer than the 1 bytes left"},
  };
  for (const auto& [bytes, message] : cases) {
    auto read = decode(bytes);
    ASSERT_FALSE(read) << message;
    // The whole message is compared, so its wording, the rejected value and the stated range are
    // all part of what is kept.
    EXPECT_EQ(read.error().message(), message);
  }
  // The edges themselves read.
  for (const Command& edge : {Command{RemovePlayer{0}}, Command{LiveGameSpeed{6}}, Command{LiveGameSpeed{0}},
                              Command{ModuleMessage{1, {}}}, Command{SetGameSpeed{7}}}) {
    // Speed 7 is fine for SetGameSpeed although LiveGameSpeed refuses it; the two kinds do not
    // share a range check.
    EXPECT_TRUE(decode(encode({1, 2, edge}))) << kind_name(edge);
  }
  // A list that ends early is refused, not padded.
  std::vector<std::uint8_t> cut = encode({1, 2, AssignControlGroup{0, {1, 2}}});
  // Drops exactly the second id while the count still says 2, so what remains ends on an item
  // boundary and only the count reveals the loss.
  cut.resize(cut.size() - 8);
  EXPECT_FALSE(decode(cut));
}

TEST(CommandFormsTest, TheJsonReadersFollowTheirRules) {
  // The texts must be well-formed JSON, because parse throws on a syntax error before the reader
  // under test is reached.
  const auto command = [](std::string_view text) { return command_json::read_command(Json::parse(text)); };
  const auto envelope = [](std::string_view text) { return command_json::read_envelope(Json::parse(text)); };
  // Accepted forms and what they read as.
  EXPECT_EQ(command(R"("Cheer")").value(), Command{Cheer{}});
  // A kind without fields may also be given as a key with null, but an empty object in that place
  // is refused further down.
  EXPECT_EQ(command(R"({"Cheer":null})").value(), Command{Cheer{}});
  // A missing optional field reads as no value; a missing required one is an error that names the
  // field.
  EXPECT_EQ(command(R"({"Guard":{"entity_id":4}})").value(), (Command{Guard{4, std::nullopt}}));
  // Unknown keys are skipped whatever they contain, and the known ones may follow them.
  EXPECT_EQ(command(R"({"Stop":{"extra":{"nested":[1]},"entity_id":4}})").value(), Command{Stop{4}});
  EXPECT_EQ(command(R"({"SellWallAtCell":{"x":-1,"y":0}})").value(), (Command{SellWallAtCell{-1, 0}}));
  // A nested struct may be given as an array in field order, even where the command's own fields
  // may not.
  EXPECT_EQ(command(R"({"CancelPaidSuperWeapon":{"selection":[1,2,3]}})").value(),
            (Command{CancelPaidSuperWeapon{{1, 2, 3}}}));
  // The envelope also takes an array, in the order owner, tick, command.
  EXPECT_EQ(envelope(R"([3,120,"Cheer"])").value(), (CommandEnvelope{3, 120, Cheer{}}));
  // Keys may come in any order. Inside an envelope the command's fields may be an array too,
  // whereas the bare command reader refuses the same array for Move below.
  EXPECT_EQ(envelope(R"({"payload":{"Move":[12,40,52]},"execute_tick":1,"owner":2})").value(),
            (CommandEnvelope{2, 1, Move{12, 40, 52}}));

  // Refused forms, with the reason the error names.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"("Move")", "bare kind name"},
      {R"({"Cheer":{}})", "carries no fields"},
      {R"({"move":{"entity_id":1,"target_rx":1,"target_ry":1}})", "PlanningRecord, Select, Move"},
      {R"({"Guard":{}})", "\"entity_id\""},
      {R"({"Move":{"entity_id":-1,"target_rx":1,"target_ry":1}})", "\"entity_id\" is not an unsigned integer"},
      {R"({"Move":{"entity_id":1.5,"target_rx":1,"target_ry":1}})", "\"entity_id\" is not an unsigned integer"},
      {R"({"Move":{"entity_id":"1","target_rx":1,"target_ry":1}})", "\"entity_id\" is not an unsigned integer"},
      {R"({"Move":{"entity_id":1,"target_rx":65536,"target_ry":1}})", "above its largest value 65535"},
      {R"({"Move":[12,40,52]})", "expected struct variant Command::Move"},
      {R"({"SellWallAtCell":{"x":-32769,"y":0}})", "outside -32768 to 32767"},
      {R"({"Ally":{"house_index":2147483648}})", "above its largest value 2147483647"},
      {R"({"CancelProductionByType":{"type_id":1,"all":1}})", "not true or false"},
      {R"({"SuspendProduction":{"category":"building"}})", "not one of Building"},
      {R"({"ModuleMessage":{"source":2,"data":[]}})", "source 2"},
      {R"({"ModuleMessage":{"source":0,"data":"abc"}})", "not an array"},
      {R"({"RemovePlayer":{"source":128}})", "invalid player slot 128"},
      {R"({"LiveGameSpeed":{"speed":7}})", "invalid live game speed 7"},
      {R"({"AssignControlGroup":{"group":1,"entity_ids":[1,-2]}})", "not an unsigned integer"},
      {R"({"Guard":{"entity_id":1,"target":{"Object":3}}})", "expected Entity or Cell"},
      {R"({"Stop":{"entity_id":1},"Cheer":null})", "one kind"},
      {R"({})", "one kind"},
      {R"(3)", "one kind"},
  };
  for (const auto& [text, reason] : refused) {
    auto read = command(text);
    ASSERT_FALSE(read) << text;
    // Only a part of the message is looked for, so the wording around it may change, but the
    // reason must still be named.
    EXPECT_NE(read.error().message().find(reason), std::string::npos) << text << ": " << read.error().message();
  }
  std::string message = R"({"ModuleMessage":{"source":0,"data":[)";
  // Builds 97 numbers, one above the limit of 96, with a comma before each but the first.
  for (int i = 0; i < 97; ++i) message += i == 0 ? "0" : ",0";
  EXPECT_FALSE(command(message + "]}}"));
  // Envelope-only forms.
  EXPECT_NE(envelope(R"({"owner":1,"execute_tick":1,"payload":{"Move":[12,40]}})")
                .error()
                .message()
                .find("struct variant Command::Move with 3 elements"),
            std::string::npos);
  // The trailing comma in the searched text ensures the singular form: a kind with one field must
  // not be said to need "1 elements".
  EXPECT_NE(envelope(R"({"owner":1,"execute_tick":1,"payload":{"Stop":[]}})").error().message().find("1 element,"),
            std::string::npos);
  // Two elements are one too few: an array envelope has no optional tail.
  EXPECT_NE(envelope(R"([3,120])").error().message().find("struct CommandEnvelope with 3 elements"), std::string::npos);
  EXPECT_NE(envelope(R"("Cheer")").error().message().find("struct CommandEnvelope"), std::string::npos);
}

TEST(CommandFormsTest, TheActorIsTheFirstFieldOfTheOrderKindsOnly) {
  // The second field is 1 where there is one, so returning the target instead of the actor would
  // show. Stop, DeployMcv, Scatter and SellBuilding also carry a number but give no actor, so
  // having an id as first field is not enough.
  const std::vector<std::pair<Command, std::optional<std::uint64_t>>> cases = {
      {EjectBunker{4}, 4},
      {UnloadPassengers{5}, 5},
      {CaptureBuilding{6, 1}, 6},
      {PlantC4{7, 1}, 7},
      {ToggleInfantryDeploy{8}, 8},
      {Attack{9, 1}, 9},
      {Stop{1}, std::nullopt},
      {DeployMcv{1}, std::nullopt},
      {Scatter{1}, std::nullopt},
      {SetRally{1, 1, {1}}, std::nullopt},
      {ExitMatch{}, std::nullopt},
      {ModuleMessage{}, std::nullopt},
      {SellBuilding{1}, std::nullopt},
  };
  for (const auto& [command, actor] : cases) EXPECT_EQ(megamission_actor(command), actor) << kind_name(command);
}

}  // namespace
