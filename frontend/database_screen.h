// The ship database screen: every object type of the table by category (one tab per class),
// its name, its description and its model in the four-view browser, stepped through with
// the arrow buttons.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/windows.h"
#include "sim/object_types.h"

namespace frontend {

struct GameSession;

enum : uint32_t {
    kMsgDatabaseShowRow = 1044,  // wParam: the row of the object type table to show
};
enum : int {
    kDatabaseTabs = 1228,
    kDatabaseBrowser = 1081,
    kDatabaseName = 1135,
    kDatabaseText = 1136,
    kDatabasePrevious = 3,
    kDatabaseNext = 37,
};
constexpr int kRowSearchSteps = 1000;

// The object class each tab selects, in tab order.
constexpr int32_t kDatabaseTabClasses[5] = {sim::kClassFighter, sim::kClassCapital, sim::kClassPlanet,
                                            sim::kClassMissile, sim::kClassOther};

// The row of class `objectClass` found from `start` over `table` (which ends at its first
// class-0 row or its end): step 0 takes `start` itself when it qualifies, then goes on
// forwards; step 1 looks from the next row on, wrapping to row 0; step -1 from the previous
// row back, wrapping to the last. `start` unchanged when none turns up in 1000 steps.
int32_t SearchTypeRow(std::span<const sim::ObjectTypeRow> table, int32_t start, int32_t objectClass, int step);

// The texts of the rows without an object file of their own, from the data file
// "database.txt": a line per row, its number, a tab, the name, a tab, the description (each
// "Spanish|English"). Lines that do not read so, or name a row outside the table, are skipped.
struct RowTexts {
    std::string name, description;
};
std::map<int32_t, RowTexts> ParseDatabaseTexts(std::string_view text);

// Menu command Database: the database screen over its backdrop, showing the table's first
// fighter, unless it is the screen shown already.
void ShowDatabaseScreen(GameSession& session);

// What a database screen shows, or none for a window that is not one.
struct DatabaseView {
    int32_t row = -1;       // the row shown
    int32_t category = 0;   // the object class browsed
};
const DatabaseView* DatabaseViewOf(platform::WindowHandle screen);

}  // namespace frontend
