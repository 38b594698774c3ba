// The readable source form of a scenery: JSON (UTF-8) that names every stored field of a
// .SCN record, for content authors and tools. Kinds of orders, triggers, actions and goals
// go by name, object types by their file name, group parameters by the labels of their
// object class, object references as {"group": g, "ship": s or "any"}, and a text in two
// languages may be written as {"es": ..., "en": ...}. content/scenery/README.md gives
// the whole form. Compiling what a decompile printed gives the same record bytes.
#pragma once

#include <string>
#include <string_view>

#include "assets/scenery.h"

namespace assets {

// The scenery as JSON text. Marker coordinates are taken as they stand in the record: read
// the scenery with scaleMarkers off to print what the file holds.
std::string SceneryToJson(const Scenery& scenery);

// Builds a scenery from JSON text; false with *why (a JSON path and what is wrong) when the
// text is not valid JSON, a field is unknown or of the wrong kind, a number does not fit
// its field, a text is too long for its field, or a count passes its limit. The scenery is
// then left empty, as it is when a reference cannot resolve (CheckSceneryReferences).
bool SceneryFromJson(std::string_view text, Scenery* scenery, std::string* why);

// True when every group, ship, variable and message that the events and goals name is one
// the scenery has (or none, -1); else false with *why (which field and what it names).
bool CheckSceneryReferences(const Scenery& scenery, std::string* why);

// Name of a group order, trigger, action or goal kind; nullptr when the kind has none.
const char* OrderKindName(int kind);
const char* TriggerKindName(int kind);
const char* ActionKindName(int kind);
const char* GoalKindName(int kind);

// The JSON key of group parameter `index` for an object class (0: unknown class).
std::string ParameterKey(int objectClass, int index);

}  // namespace assets
