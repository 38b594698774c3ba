/*
 * Checks the conversion between binary sceneries and their JSON source in both directions. A
 * sample scenery goes to bytes, is read back as stored, becomes JSON and is compiled again, and
 * the bytes must match. Other tests look at the names used in the JSON, compile a short source
 * written by hand, and feed in sources that must be refused or accepted. When SceneryFromJson
 * refuses a source it returns false and puts the place and the reason in its last argument.
 */
#include "assets/scenery_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/assets/assets_support.h"

namespace assets {
namespace {

using missions_test::MissionsTest;
using missions_test::NewScenery;
using missions_test::SampleScenery;

// Reads .SCN bytes as a content tool does: stored coordinates and sound words.
std::unique_ptr<Scenery> AsStored(const std::vector<uint8_t>& bytes) {
    auto s = NewScenery();
    // Both switches are off, so the values stay as the file has them and can be written back
    // unchanged.
    EXPECT_EQ(sceneryFromBytes(bytes.data(), bytes.size(), *s, nullptr, {false, false}), SceneryLoad::Loaded);
    return s;
}

TEST_F(MissionsTest, CompilingADecompiledSceneryGivesTheSameBytes) {
    auto original = SampleScenery();
    // A value past the used nav points would be easy to drop in the JSON. The byte comparison
    // below would then fail.
    original->groups[1].navPoints[5] = {9, 9, 9};  // held beyond the count: kept too
    original->events[0].triggerRef = -1;
    std::vector<uint8_t> bytes = sceneryToBytes(*original);
    // The JSON is made from the bytes read back, not from the original object, whose values need
    // not be in stored form.
    std::string json = SceneryToJson(*AsStored(bytes));
    auto compiled = NewScenery();
    std::string why;
    ASSERT_TRUE(SceneryFromJson(json, compiled.get(), &why)) << why;
    EXPECT_EQ(sceneryToBytes(*compiled), bytes);
    EXPECT_EQ(SceneryToJson(*AsStored(sceneryToBytes(*compiled))), json);
}

TEST_F(MissionsTest, TheSourceNamesFieldsKindsAndLanguages) {
    auto s = SampleScenery();
    std::vector<uint8_t> bytes = sceneryToBytes(*s);
    auto j = nlohmann::json::parse(SceneryToJson(*AsStored(bytes)));
    // The title is split into one text per language, while the description comes out as a single
    // plain string.
    EXPECT_EQ(j["title"]["es"], "Patrulla");
    EXPECT_EQ(j["title"]["en"], "Patrol");
    EXPECT_EQ(j["description"], "Una descripcion larga");
    const auto& fighter = j["groups"][0];
    EXPECT_EQ(fighter["objectType"], "N9.SPO");
    EXPECT_EQ(fighter["waypoints"][0]["order"], "flyToNavPoint");
    EXPECT_EQ(fighter["waypoints"][1]["order"], "showMessage");
    // The sample values follow index * 100000 - 7, so each one shows which parameter was read: -7
    // is index 0, 2099993 is 21 and 4899993 is 49. A key can be a label, a label with its index,
    // or the index alone.
    EXPECT_EQ(fighter["parameters"]["Velocidad Maxima"], -7);
    EXPECT_EQ(fighter["parameters"]["Misiles 1 #21"], 2099993);
    EXPECT_EQ(fighter["parameters"]["#49"], 4899993);
    EXPECT_TRUE(j["groups"][1]["parameters"].contains("Tripulacion"));  // class 2 labels
    EXPECT_EQ(j["events"][0]["trigger"], "waypointArrival");
    EXPECT_EQ(j["events"][0]["action"], "goToNavPoint");
    EXPECT_EQ(j["events"][0]["triggerRef"]["ship"], "any");
    EXPECT_EQ(j["goals"][1]["kind"], "varAtLeast");
    // A goal about a variable splits its reference into the variable's number and the value to
    // compare with, here 2 and 5.
    EXPECT_EQ(j["goals"][1]["ref"]["variable"], 2);
    EXPECT_EQ(j["goals"][1]["ref"]["value"], 5);
    EXPECT_EQ(j["briefing"]["markers"][0]["x"], 48);  // as stored
    EXPECT_EQ(j["messages"][0]["sound"], "3,15");
    EXPECT_EQ(j["messages"][0]["text"]["en"], "Hello");
}

TEST_F(MissionsTest, AHandWrittenSourceCompiles) {
    const char* source = R"({
      "title": {"es": "Prueba", "en": "Test"},
      "groups": [{"name": "Alfa", "objectType": "n9.spo", "shipCount": 2,
                  "waypoints": [{"order": "wait", "parameter": 30}, {"order": 9}],
                  "parameters": {"Escudos": 500, "#40": 7}}],
      "playerSlots": [{"group": 0, "ship": 0, "controller": 1}],
      "events": [{"trigger": "timeout", "triggerValue": 60000, "action": "showMessage", "actionValue": 0}],
      "goals": [{"kind": "destroy", "ref": {"group": 0, "ship": "any"}}],
      "messages": [{"sound": "12", "text": "Adelante|Go"}]
    })";
    // The source leaves out most fields, so this also checks the defaults: setting becomes 1000
    // and there is no briefing.
    auto s = NewScenery();
    std::string why;
    ASSERT_TRUE(SceneryFromJson(source, s.get(), &why)) << why;
    // The two languages are stored as one string with a bar between them.
    EXPECT_STREQ(s->title, "Prueba|Test");
    EXPECT_EQ(s->setting, 1000);
    // The source says "n9.spo" in lower case, so type names match without regard to case.
    EXPECT_EQ(s->groups[0].objectType, 0);
    // The name "wait" becomes 4. A plain number such as 9 is taken as it is.
    EXPECT_EQ(s->groups[0].waypointOrder[0], 4);
    EXPECT_EQ(s->groups[0].waypointOrder[1], 9);
    // "Escudos" is the label of index 10, while "#40" gives the index directly.
    EXPECT_EQ(s->groups[0].parameters[10], 500);
    EXPECT_EQ(s->groups[0].parameters[40], 7);
    EXPECT_EQ(s->events[0].triggerKind, 3);
    EXPECT_EQ(s->events[0].actionKind, 13);
    // The ship is in the high 16 bits and the group in the low 16. "any" is 0xFFFF, so any ship of
    // group 0 gives 0xFFFF0000.
    EXPECT_EQ(s->goals[0].reference, static_cast<int32_t>(0xFFFF0000));
    EXPECT_FALSE(s->briefing);
}

TEST_F(MissionsTest, BadSourcesAreRefusedWithTheirPlace) {
    std::string many(21 * 3, ' ');
    many = "{\"groups\": [";
    for (int i = 0; i < 21; ++i) many += i ? ",{}" : "{}";
    many += "]}";
    // Each source has one fault, and the second string must appear in the message. Many sit just
    // past a limit: a name of 20 bytes, a sound of 32, 17 highlights, variable 16, or ship 2 in a
    // group of 2, whose ships are 0 and 1. "Tripulacion" is a real label, but not for the class of
    // N9.SPO. What a field refers to depends on the kind: triggerValue is a group for
    // "groupTouchesGroup", and actionValue is a variable for "setVar" but a message for
    // "showMessage".
    struct Case {
        std::string source;
        const char* where;
    } cases[] = {
        {"{\"title\": ", "parse error"},
        {"[]", "(top)"},
        {"{\"titel\": \"x\"}", "unknown field 'titel'"},
        {many, "groups: 21 entries"},
        {"{\"groups\": [{\"name\": \"exactly twenty bytes\"}]}", "groups[0].name"},
        {"{\"groups\": [{\"shipCount\": 11}]}", "groups[0].shipCount"},
        {"{\"groups\": [{\"objectType\": \"nothing.spo\"}]}", "no object type named"},
        {"{\"groups\": [{\"waypoints\": [{\"order\": \"dance\"}]}]}", "unknown kind 'dance'"},
        {"{\"groups\": [{\"side\": 70000}]}", "groups[0].side"},
        {"{\"groups\": [{\"objectType\": \"N9.SPO\", \"parameters\": {\"Tripulacion\": 1}}]}", "unknown parameter"},
        {"{\"events\": [{\"triggerRef\": {\"group\": 70000}}]}", "events[0].triggerRef.group"},
        {"{\"messages\": [{\"sound\": \"a_name_of_thirty_two_bytes__.wav\"}]}", "messages[0].sound"},
        {"{\"briefing\": {\"pages\": [{\"highlights\": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]}]}}", "highlights"},
        {"{\"setting\": 1.5}", "setting"},
        {"{\"goals\": [{\"kind\": \"destroy\", \"ref\": {\"group\": 0}}]}", "goals[0].ref: group 0 does not exist"},
        {"{\"groups\": [{}], \"goals\": [{\"kind\": \"varAtLeast\", \"ref\": 0}, {\"kind\": \"anySurvives\", \"ref\": {\"group\": 3}}]}",
         "goals[1].ref: group 3"},
        {"{\"goals\": [{\"kind\": \"varAtMost\", \"ref\": 16}]}", "goals[0].ref: variable 16 does not exist"},
        // Events naming what the scenery lacks.
        {"{\"groups\": [{}], \"events\": [{\"trigger\": \"groupEnters\", \"triggerRef\": {\"group\": 2}}]}",
         "events[0].triggerRef: group 2 does not exist (1 groups)"},
        {"{\"groups\": [{\"shipCount\": 2}], \"events\": [{\"triggerRef\": {\"group\": 0, \"ship\": 2}}]}",
         "events[0].triggerRef: ship 2 of group 0 does not exist"},
        {"{\"groups\": [{\"shipCount\": 1}], \"events\": [{\"trigger\": \"groupTouchesGroup\", \"triggerRef\": {\"group\": 0}, "
         "\"triggerValue\": 3}]}",
         "events[0].triggerValue: group 3"},
        {"{\"groups\": [{}], \"events\": [{\"trigger\": \"timeout\", \"action\": \"activateGroup\", \"actionRef\": {\"group\": 1}}]}",
         "events[0].actionRef: group 1"},
        {"{\"groups\": [{\"shipCount\": 1}], \"events\": [{\"trigger\": \"timeout\", \"action\": \"destroy\", "
         "\"actionRef\": {\"group\": 0, \"ship\": 4}}]}",
         "events[0].actionRef: ship 4 of group 0"},
        {"{\"groups\": [{}], \"events\": [{\"trigger\": \"timeout\", \"action\": \"engage\", \"actionRef\": {\"group\": 0}, "
         "\"triggerRef\": {\"group\": 5}}]}",
         "events[0].triggerRef: group 5"},
        {"{\"events\": [{\"trigger\": \"timeout\", \"action\": \"setVar\", \"actionValue\": 16}]}",
         "events[0].actionValue: variable 16 does not exist"},
        {"{\"events\": [{\"trigger\": \"timeout\", \"action\": \"toggleVar\", \"actionValue\": -1}]}",
         "events[0].actionValue: variable -1"},
        {"{\"messages\": [{}], \"events\": [{\"trigger\": \"timeout\", \"action\": \"showMessage\", \"actionValue\": 1}]}",
         "events[0].actionValue: message 1 does not exist (1 messages)"},
    };
    for (const Case& c : cases) {
        auto s = NewScenery();
        std::string why;
        EXPECT_FALSE(SceneryFromJson(c.source, s.get(), &why)) << c.source;
        // Looks for a part of the message, so the wording around the place may change.
        EXPECT_NE(why.find(c.where), std::string::npos) << c.source << " -> " << why;
        // A refused source leaves the target as it was, even when its groups are valid and only an
        // event or goal is wrong.
        EXPECT_EQ(s->groupCount, 0);
    }
}

// What resolves is taken: a timer names nothing, a group action looks at the group only,
// "none" and any ship name no ship in particular.
TEST(SceneryJson, ReferencesThatResolveAreTaken) {
    // The first source names group 9 in a timer's triggerRef although there are no groups, and
    // passes, because neither "timeout" nor "setVar" uses it. With the action "engage" the same
    // field is checked, as the refused sources show. Variable 15 is the last one, one below the
    // refused 16. The second source has a group with no ships given, which is enough for an action
    // on the group as a whole.
    const char* sources[] = {
        "{\"events\": [{\"trigger\": \"timeout\", \"triggerRef\": {\"group\": 9}, \"action\": \"setVar\", \"actionValue\": 15}]}",
        "{\"groups\": [{}], \"events\": [{\"trigger\": \"timeout\", \"action\": \"activateGroup\", \"actionRef\": {\"group\": 0}}]}",
        "{\"groups\": [{\"shipCount\": 2}], \"events\": [{\"trigger\": \"objectExplodes\", \"triggerRef\": {\"group\": 0, \"ship\": 1}, "
        "\"action\": \"destroy\", \"actionRef\": {\"group\": 0, \"ship\": \"any\"}}]}",
        "{\"events\": [{\"trigger\": \"groupEnters\", \"triggerRef\": \"none\", \"action\": \"goHome\", \"actionRef\": \"none\"}]}",
        "{\"messages\": [{}], \"events\": [{\"trigger\": \"timeout\", \"action\": \"showMessage\", \"actionValue\": 0}], "
        "\"goals\": [{\"kind\": \"varAtLeast\", \"ref\": 15}]}",
    };
    for (const char* source : sources) {
        auto s = NewScenery();
        std::string why;
        // On failure this prints the reason as well, which tells which reference was wrongly
        // refused.
        EXPECT_TRUE(SceneryFromJson(source, s.get(), &why)) << source << " -> " << why;
    }
}

}  // namespace
}  // namespace assets
