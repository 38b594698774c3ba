/*
 * Turns a Scenery into JSON text and back, and checks that the references in its events and goals
 * point at things the scenery has. Writing builds an ordered JSON tree from the structs, clamping
 * stored counts to the array sizes, and dumps it as UTF-8. Reading parses without exceptions, then
 * ReadScenery walks the tree through an In object that carries the first error and its path, and
 * the reference check runs last, because it needs the final group and message counts. Both
 * directions share the name tables and ParameterKey, so a renamed entry changes what is written
 * and what is accepted together. A failed read leaves a freshly initialised scenery, not a
 * half-filled one.
 */
#include "assets/scenery_json.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace assets {
namespace {

using Json = nlohmann::ordered_json;

// ---- Names -------------------------------------------------------------------------------
// Orders 8 and 9 repeat 7 and 3 and are written as numbers.
const char* const kOrderNames[] = {
    "attackNearestFighters", "attackGroup", "goToGroup", "goHome", "wait", "destroySelf", "flyTo",
    "end", nullptr, nullptr, "attackNearestCapitalShips", "flyToNavPoint", "showMessage", "leave",
};
// The position in the list is the stored trigger number. ReferenceCheck::Event tests 3 (timeout)
// and 5 (groupTouchesGroup) as plain numbers, so reordering this list would make that check look
// at the wrong fields.
const char* const kTriggerNames[] = {
    "objectExplodes", "groupEnters", "groupExits", "timeout", "groupFinishes",
    "groupTouchesGroup", "waypointArrival", "firstImpact", "shieldsDown", "jumpFinished",
};
// Indexed by the stored action number. ReferenceCheck::Event switches on these positions, for
// example 5 to 9 for the variable actions and 13 for showMessage, so the order must stay in step
// with it.
const char* const kActionNames[] = {
    "none", "activateGroup", "destroy", "goHome", "engage", "setVar", "resetVar", "toggleVar",
    "incrementVar", "decrementVar", "goToNavPoint", "freeCombat", "jump", "showMessage", "removeGroup",
};
// Indexed by the stored goal number. Positions 4 and 5, the two variable goals, pack their
// reference differently from the rest, and the writer, the reader and the check test for them by
// number.
const char* const kGoalNames[] = {
    "destroy", "notDestroyed", "entry", "exit", "varAtLeast", "varAtMost", "anySurvives",
};

// Gives null both for a number outside the table and for an entry that is null inside it, such as
// order 8. Kind() then writes the bare number, so such a value is still kept in the JSON.
template <size_t N>
const char* NameOf(const char* const (&names)[N], int kind) {
    return kind >= 0 && kind < static_cast<int>(N) ? names[kind] : nullptr;
}

// The reverse of NameOf, by exact and case-sensitive comparison. Null entries are skipped, since
// comparing a string_view with a null pointer is undefined, and -1 means that no entry matches.
template <size_t N>
int KindOf(const char* const (&names)[N], std::string_view name) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i] && name == names[i]) return static_cast<int>(i);
    }
    return -1;
}

// The object classes' own labels of the group parameters, by index.
const std::vector<std::vector<const char*>>& ClassLabels() {
    // The outer position is the object class and the inner position the parameter index. Heading
    // strings such as "---Variables---" take up an index too: in class 1 it is 13, so removing it
    // would shift the labels after it by one. Class 0 is empty on purpose, because ParameterKey
    // falls back to numbers for it.
    static const std::vector<std::vector<const char*>> labels = {
        {},
        {"Velocidad Maxima", "Potencia", "Autonomia", "Agilidad cabeceo", "Agilidad alabeo",
         "Agilidad guiñada", "Resistencia", "Misiles 1", "Misiles 2", "Misiles 3", "Escudos",
         "Restitucion lasers", "Alcance", "---Variables---", "Velocidad actual", "Combustible actual",
         "Energia lasers", "Energia motor", "Energia escudos", "Estado escudos", "Estado casco",
         "Misiles 1", "Misiles 2", "Misiles 3", "Derrape", "Piloto", "Restitucion", "Restitucion misil",
         "Clase nave Ataque/Fighter", "Tipo misiles1", "Tipo misiles2", "Tipo misiles3", "Lasers torreta",
         "Restitucion laser torreta", "Tiempo regenerar escudos", "Regenerar escudos", "Energia laser"},
        {"Velocidad", "Resistencia", "Autonomia", "Agilidad", "Lasers", "Torpedos", "Misiles", "Escudos",
         "Tripulacion", "Sensores", "Cazas", "Perturbadores", "---Variables---", "Velocidad actual",
         "Estado escudos", "Estado casco", "Estado lasers", "Combustible actual", "Energia motor",
         "Energia lasers", "Energia escudos", "Misiles", "Torpedos", "Restitucion laser", "Alcance lasers",
         "Clase de movimiento"},
        {"Tipo Atmosfera", "Periodo", "Poblacion", "Ecosistema", "Civilizacion", "Caracter",
         "Capacidad agricola", "Capacidad industrial", "Capacidad tecnologica", "Estrella", "Luna 1",
         "Luna 2", "Luna 3", "Subersividad", "Sentido giro"},
        {"Clase objetivo", "Eficacia", "Eficacia Casco/Escudos", "Agilidad cabeceo", "Agilidad alabeo",
         "Carga total", "Velocidad", "Rango espoleta", "Eficacia captura", "Tiempo captura",
         "----variables----", "Carga", "Porcentaje captura"},
        {"Clase objeto", "ax", "ay", "az", "a1", "a2", "a3", "TiempoVida", "Dureza", "Lasers",
         "Restitucion laser", "Energia laser", "Alcance laser", "Rango repetir", "Colisionable", "Edx",
         "Edy", "Edz"},
    };
    return labels;
}

// Falls back to class 0, the one without labels, when there is no type table, no class function,
// or the type is outside the table. Parameters are then keyed as "#0", "#1" and so on, and on
// reading a label key is refused while a number key still works.
int GroupClass(const Group& g) {
    const ObjectTypeNames* table = GetObjectTypeNames();
    if (!table || !table->objectClass || g.objectType < 0 || g.objectType >= table->rowCount) return 0;
    return table->objectClass(g.objectType);
}

// ---- Writing JSON ------------------------------------------------------------------------
Json Text(std::string_view text) {
    // Splits a text into a language pair only when it has exactly one bar, something on both sides
    // of it and no backslash: "Hola|Hello" becomes {"es": "Hola", "en": "Hello"}. With "a|b|c" or
    // "|Hello" the split would be unclear or half empty, so the text stays one string, bars
    // included, and In::Text takes it back in that form.
    size_t bar = text.find('|');
    if (bar != std::string_view::npos && bar > 0 && bar + 1 < text.size() &&
        text.find('|', bar + 1) == std::string_view::npos && text.find('\\') == std::string_view::npos) {
        Json pair = Json::object();
        pair["es"] = platform::Cp1252ToUtf8(text.substr(0, bar));
        pair["en"] = platform::Cp1252ToUtf8(text.substr(bar + 1));
        return pair;
    }
    return platform::Cp1252ToUtf8(text);
}

// strnlen stops at the field's size, so a field filled to its last byte without a terminating NUL
// is not read past its end.
Json FieldText(const char* field, size_t size) { return Text(std::string_view(field, strnlen(field, size))); }

Json Point(const foundation::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// A reference packs the group into the low 16 bits and the ship into the high 16: 0x00020005 is
// group 5, ship 2. The value -1 has to be tested first, or it would unpack as group 65535. The
// mask after the shift removes the sign bits that a negative value brings in.
Json Reference(int32_t ref) {
    if (ref == -1) return "none";
    Json r = Json::object();
    r["group"] = ref & 0xFFFF;
    int32_t ship = (ref >> 16) & 0xFFFF;
    if (ship == kAnyShip) r["ship"] = "any"; else r["ship"] = ship;
    return r;
}

// Takes the looked-up name and the number side by side, so that a kind without a name falls back
// to its number.
Json Kind(const char* name, int kind) { return name ? Json(name) : Json(kind); }

// Kinds 4 and 5 hold a variable in the low 16 bits and a value in the high 16: 0x00030007 is
// variable 7, value 3. A kind outside 0 to 6 has no known layout here, so its reference is written
// as the raw number, which In::Reference accepts as it is.
Json GoalReference(const Goal& goal) {
    if (goal.kind == 4 || goal.kind == 5) {
        Json r = Json::object();
        r["variable"] = goal.reference & 0xFFFF;
        r["value"] = (goal.reference >> 16) & 0xFFFF;
        return r;
    }
    return goal.kind >= 0 && goal.kind <= 6 ? Reference(goal.reference) : Json(goal.reference);
}

Json GroupJson(const Group& g) {
    Json j = Json::object();
    j["name"] = FieldText(g.name, sizeof g.name);
    const ObjectTypeNames* table = GetObjectTypeNames();
    // Three forms, mirrored in ReadGroup: null for a negative type, the type's file name when the
    // table has the row, and the bare number when it cannot be named. The name form does not
    // depend on the row's position, so it still finds the type if the table is reordered.
    if (g.objectType < 0) {
        j["objectType"] = nullptr;
    } else if (table && g.objectType < table->rowCount) {
        j["objectType"] = platform::Cp1252ToUtf8(table->fileName(g.objectType));
    } else {
        j["objectType"] = g.objectType;
    }
    j["shipCount"] = g.shipCount;
    j["side"] = g.side;
    j["formation"] = g.formation;
    j["caution"] = g.caution;
    j["spacing"] = g.spacing;
    j["leader"] = g.leader;
    j["position"] = Point(g.position);
    j["facingPoint"] = Point(g.facingPoint);
    j["activeAtStart"] = g.activeAtStart;
    j["homeGroup"] = g.homeGroup;
    j["reserve"] = g.reserve;
    j["hasPlayer"] = g.hasPlayer;
    j["text"] = Text(g.text);
    Json waypoints = Json::array();
    // The clamp keeps a negative or oversized stored count from running the loop outside the fixed
    // waypoint arrays.
    for (int i = 0; i < std::clamp(g.waypointCount, 0, kMaxWaypoints); ++i) {
        Json w = Json::object();
        w["order"] = Kind(OrderKindName(g.waypointOrder[i]), g.waypointOrder[i]);
        w["position"] = Point(g.waypoints[i].position);
        w["parameter"] = g.waypoints[i].parameter;
        w["targetGroup"] = g.waypoints[i].targetGroup;
        waypoints.push_back(w);
    }
    j["waypoints"] = waypoints;
    int navCount = std::clamp(g.navPointCount, 0, kMaxNavPoints);
    Json nav = Json::array();
    for (int i = 0; i < navCount; ++i) nav.push_back(Point(g.navPoints[i]));
    j["navPoints"] = nav;
    bool unusedHeld = false;
    // Slots past the used count may still hold data. They are written when at least one is not
    // zero, and then as the whole tail, so entry k of "unusedNavPoints" stands for slot navCount +
    // k. Leaving out the zero ones in between would move later points to other slots.
    for (int i = navCount; i < kMaxNavPoints; ++i) unusedHeld |= !(g.navPoints[i] == foundation::Vec3{});
    if (unusedHeld) {
        Json unused = Json::array();
        for (int i = navCount; i < kMaxNavPoints; ++i) unused.push_back(Point(g.navPoints[i]));
        j["unusedNavPoints"] = unused;
    }
    // The class picks the labels used as keys. The whole parameter array is written, including
    // entries without a label, which get keys such as "#40".
    int objectClass = GroupClass(g);
    Json parameters = Json::object();
    for (int i = 0; i < kGroupParameters; ++i) parameters[ParameterKey(objectClass, i)] = g.parameters[i];
    j["parameters"] = parameters;
    return j;
}

// ---- Reading JSON ------------------------------------------------------------------------
// Walks the JSON with a path for messages; the first error wins.
struct In {
    // Where the first error message goes. It may be null, in which case failures are still
    // reported through the return values.
    std::string* why;
    // Set by the first failure. Later calls of Fail leave the message alone, so the innermost and
    // most exact path is the one reported.
    bool failed = false;

    // The result is false in every case, so a reader can write "return Fail(...)" and the false
    // travels up through the && chains and stops the walk.
    bool Fail(const std::string& path, const std::string& what) {
        if (!failed && why) *why = (path.empty() ? std::string("(top)") : path) + ": " + what;
        failed = true;
        return false;
    }

    // Every key must be one of `known`.
    bool Keys(const Json& j, const std::string& path, std::initializer_list<const char*> known) {
        // The type test has to come before the loop: asking an iterator for key() on something
        // that is not an object throws in this library.
        if (!j.is_object()) return Fail(path, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
            // Refusing unknown fields catches misspelt names. Opt would treat a misspelt
            // "shipCont" as an absent shipCount and silently keep the initial value.
            if (!found) return Fail(path, "unknown field '" + it.key() + "'");
        }
        return true;
    }

    // Reads a whole number within low to high. A fraction is refused, even 3.0, because the parser
    // stores it as a floating-point value. The upper bound must not be negative, since it is
    // converted to unsigned for the first comparison.
    bool Int(const Json& j, const std::string& path, int64_t low, int64_t high, int32_t* out) {
        int64_t v = 0;
        if (j.is_number_unsigned()) {
            uint64_t u = j.get<uint64_t>();
            // Checked while still unsigned. A number above the int64 range would turn negative in
            // the cast below: 18446744073709551615 would become -1 and could pass the range test.
            if (u > static_cast<uint64_t>(high)) return Fail(path, "number out of range");
            v = static_cast<int64_t>(u);
        } else if (j.is_number_integer()) {
            v = j.get<int64_t>();
        } else {
            return Fail(path, "expected a whole number");
        }
        if (v < low || v > high) {
            return Fail(path, "number " + std::to_string(v) + " is outside " + std::to_string(low) + " ... " +
                                  std::to_string(high));
        }
        *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));  // 32-bit wrap
        return true;
    }
    // Accepts both the signed and the unsigned spelling of a 16-bit value and stores the signed
    // one: 65535 and -1 both give -1, and 40000 gives -25536.
    bool U16(const Json& j, const std::string& path, int32_t* out) {
        if (!Int(j, path, -32768, 65535, out)) return false;
        *out = static_cast<int16_t>(static_cast<uint16_t>(*out));  // as the file gives it back
        return true;
    }
    // Accepts signed and unsigned spellings of 32 bits. 4294967295 passes the range test and is
    // stored as -1 by the wrap in Int.
    bool I32(const Json& j, const std::string& path, int32_t* out) {
        return Int(j, path, INT32_MIN, UINT32_MAX, out);
    }

    // Optional member: absent leaves *out as it is.
    template <typename F>
    bool Opt(const Json& j, const char* key, const std::string& path, F read) {
        // The lookup reports "not found" on anything that is not an object, which would count as
        // absent and succeed. Callers therefore run Keys on the same value first, and that is
        // where a wrong type is refused.
        auto it = j.find(key);
        if (it == j.end()) return true;
        return read(*it, path + "." + key);
    }

    // The reverse of the free function Text: a plain string, or an object with exactly "es" and
    // "en", whose halves are joined again with a bar. *out is assigned only after the length test,
    // so a refused text leaves the old value in place.
    bool Text(const Json& j, const std::string& path, size_t maxBytes, std::string* out) {
        std::string text;
        if (j.is_string()) {
            text = platform::Utf8ToCp1252(j.get<std::string>());
        } else if (j.is_object() && j.size() == 2 && j.contains("es") && j.contains("en") &&
                   j.find("es")->is_string() && j.find("en")->is_string()) {
            text = platform::Utf8ToCp1252(j.find("es")->get<std::string>()) + "|" +
                   platform::Utf8ToCp1252(j.find("en")->get<std::string>());
        } else {
            return Fail(path, "expected a text or {\"es\": ..., \"en\": ...}");
        }
        // The length is measured after the conversion to code page 1252, where a letter such as ñ
        // takes one byte instead of the two it has in UTF-8. The limit is thus in stored bytes,
        // and the joining bar counts as one of them.
        if (text.size() > maxBytes) {
            return Fail(path, "text of " + std::to_string(text.size()) + " bytes is longer than " + std::to_string(maxBytes));
        }
        *out = std::move(text);
        return true;
    }
    // Fills a fixed character array. The limit is size - 1 so that a terminating NUL fits: a field
    // of 16 bytes takes at most 15.
    bool Field(const Json& j, const std::string& path, char* field, size_t size) {
        std::string text;
        if (!Text(j, path, size - 1, &text)) return false;
        // FieldText stops at the first NUL, so a NUL inside the text would make everything after
        // it vanish when the scenery is written again.
        if (text.find('\0') != std::string::npos) return Fail(path, "text holds a NUL character");
        // Clearing the whole field supplies the terminator and leaves no old bytes behind a
        // shorter text.
        std::memset(field, 0, size);
        std::memcpy(field, text.data(), text.size());
        return true;
    }

    // Coordinates are whole 32-bit numbers. Evaluation stops at the first bad one, so the
    // components before it may already have been stored.
    bool Point(const Json& j, const std::string& path, foundation::Vec3* out) {
        if (!j.is_array() || j.size() != 3) return Fail(path, "expected [x, y, z]");
        return I32(j[0], path + "[0]", &out->x) && I32(j[1], path + "[1]", &out->y) && I32(j[2], path + "[2]", &out->z);
    }

    // Callers use this before they index arrays of fixed size, which makes the limit the guard
    // against writing past their end. An empty list is accepted.
    bool Array(const Json& j, const std::string& path, size_t limit) {
        if (!j.is_array()) return Fail(path, "expected a list");
        if (j.size() > limit) return Fail(path, std::to_string(j.size()) + " entries, at most " + std::to_string(limit));
        return true;
    }

    // A string is looked up in the table, and anything else must be a 16-bit number. Numbers are
    // not compared with the table, because the writer uses them for kinds that have no name, such
    // as orders 8 and 9.
    template <size_t N>
    bool Kind(const Json& j, const std::string& path, const char* const (&names)[N], int32_t* out) {
        if (j.is_string()) {
            int kind = KindOf(names, j.get<std::string>());
            if (kind < 0) return Fail(path, "unknown kind '" + j.get<std::string>() + "'");
            *out = kind;
            return true;
        }
        return U16(j, path, out);
    }

    // Accepts the three forms the writer can produce: "none", an object with group and ship, or a
    // raw number. Any other string ends up in I32 and is refused there as not being a whole
    // number.
    bool Reference(const Json& j, const std::string& path, int32_t* out) {
        if (j.is_string() && j.get<std::string>() == "none") {
            *out = -1;
            return true;
        }
        if (j.is_object()) {
            if (!Keys(j, path, {"group", "ship"})) return false;
            // The group is required, while a missing ship means ship 0, not any ship. {"group": 5}
            // and {"group": 5, "ship": 0} therefore give the same reference.
            int32_t group = 0, ship = 0;
            auto g = j.find("group");
            if (g == j.end()) return Fail(path, "missing 'group'");
            if (!Int(*g, path + ".group", 0, 0xFFFF, &group)) return false;
            auto s = j.find("ship");
            if (s != j.end()) {
                if (s->is_string() && s->get<std::string>() == "any") {
                    ship = kAnyShip;
                } else if (!Int(*s, path + ".ship", 0, 0xFFFF, &ship)) {
                    return false;
                }
            }
            *out = static_cast<int32_t>((static_cast<uint32_t>(ship) << 16) | static_cast<uint32_t>(group));
            return true;
        }
        // The raw number form is stored bit for bit, with no check here of what its halves mean.
        return I32(j, path, out);
    }
};

// Each parameter's index by its key (ParameterKey, or "#<index>"), made once per object class.
const std::map<std::string, int>& ParameterKeys(int objectClass) {
    static std::vector<std::map<std::string, int>> tables;
    const int classes = static_cast<int>(ClassLabels().size());
    // An empty vector marks the tables as not built yet. The first call builds the maps for all
    // classes at once and nothing is added afterwards, so the references handed out stay valid.
    if (tables.empty()) {
        tables.resize(static_cast<size_t>(classes));
        for (int c = 0; c < classes; ++c) {
            for (int i = 0; i < kGroupParameters; ++i) {
                // Goes through the same ParameterKey as the writer, so each key that is written
                // can be found again.
                tables[static_cast<size_t>(c)][ParameterKey(c, i)] = i;
                // The number form works beside the label: in class 1 both "Alcance" and "#12" lead
                // to index 12. For a parameter without a label the two lines store the same key.
                tables[static_cast<size_t>(c)]["#" + std::to_string(i)] = i;
            }
        }
    }
    // A class without labels of its own names its parameters by number only, as class 0.
    return tables[static_cast<size_t>(objectClass > 0 && objectClass < classes ? objectClass : 0)];
}

// Takes either a list that gives every parameter or an object that gives some of them. Parameters
// an object does not mention keep their values. If one parameter is given both by label and by
// number, the one later in the text wins, because the ordered JSON type keeps the order of the
// text.
bool ReadParameters(In& in, const Json& j, const std::string& path, int objectClass, int32_t* parameters) {
    if (j.is_array()) {
        if (j.size() != kGroupParameters) return in.Fail(path, "expected 50 numbers");
        for (int i = 0; i < kGroupParameters; ++i) {
            if (!in.I32(j[i], path + "[" + std::to_string(i) + "]", &parameters[i])) return false;
        }
        return true;
    }
    if (!j.is_object()) return in.Fail(path, "expected an object of parameters or a list of 50 numbers");
    const std::map<std::string, int>& keys = ParameterKeys(objectClass);
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto found = keys.find(it.key());
        if (found == keys.end()) return in.Fail(path, "unknown parameter '" + it.key() + "' for this object class");
        if (!in.I32(it.value(), path + "." + it.key(), &parameters[found->second])) return false;
    }
    return true;
}

// Fills one group that has already been initialised, since absent fields keep what they hold. The
// steps are fixed in the code and do not follow the order of the JSON: the nav point count must be
// known before the unused ones are placed, and the object type before the parameter labels can be
// resolved. On failure the group may be partly filled; SceneryFromJson then resets the whole
// scenery.
bool ReadGroup(In& in, const Json& j, const std::string& path, Group& g) {
    if (!in.Keys(j, path, {"name", "objectType", "shipCount", "side", "formation", "caution", "spacing", "leader",
                           "position", "facingPoint", "activeAtStart", "homeGroup", "reserve", "hasPlayer", "text",
                           "waypoints", "navPoints", "unusedNavPoints", "parameters"})) {
        return false;
    }
    // Builds a reader bound to one field. The inner lambda copies the pointer, because the outer
    // parameter is gone by the time Opt calls the reader; the In object outlives both and is held
    // by reference.
    auto u16 = [&](int32_t* out) { return [&in, out](const Json& v, const std::string& p) { return in.U16(v, p, out); }; };
    auto point = [&](foundation::Vec3* out) {
        return [&in, out](const Json& v, const std::string& p) { return in.Point(v, p, out); };
    };
    bool ok = in.Opt(j, "name", path, [&](const Json& v, const std::string& p) { return in.Field(v, p, g.name, sizeof g.name); }) &&
              in.Opt(j, "objectType", path, [&](const Json& v, const std::string& p) {
                  // null is the writer's form for a group without an object type, stored as -1.
                  if (v.is_null()) {
                      g.objectType = -1;
                      return true;
                  }
                  if (v.is_string()) {
                      // The name is converted back to code page 1252 first, the reverse of what
                      // GroupJson does when it writes it.
                      int row = FindObjectTypeRow(platform::Utf8ToCp1252(v.get<std::string>()));
                      if (row < 0) return in.Fail(p, "no object type named '" + v.get<std::string>() + "'");
                      g.objectType = row;
                      return true;
                  }
                  // The number form is not checked against the type table, because the writer
                  // falls back to it exactly when the table is absent or does not have the row.
                  return in.Int(v, p, 0, 0x7FFF, &g.objectType);
              }) &&
              in.Opt(j, "shipCount", path, [&](const Json& v, const std::string& p) {
                  // Held to kMaxShips instead of the general 16-bit range, so a negative count is
                  // refused here as well.
                  return in.Int(v, p, 0, kMaxShips, &g.shipCount);
              }) &&
              in.Opt(j, "side", path, u16(&g.side)) && in.Opt(j, "formation", path, u16(&g.formation)) &&
              in.Opt(j, "caution", path, u16(&g.caution)) && in.Opt(j, "spacing", path, u16(&g.spacing)) &&
              in.Opt(j, "leader", path, u16(&g.leader)) && in.Opt(j, "position", path, point(&g.position)) &&
              in.Opt(j, "facingPoint", path, point(&g.facingPoint)) &&
              in.Opt(j, "activeAtStart", path, u16(&g.activeAtStart)) && in.Opt(j, "homeGroup", path, u16(&g.homeGroup)) &&
              in.Opt(j, "reserve", path, u16(&g.reserve)) && in.Opt(j, "hasPlayer", path, u16(&g.hasPlayer)) &&
              in.Opt(j, "text", path, [&](const Json& v, const std::string& p) { return in.Text(v, p, 0x7FFF, &g.text); });
    if (!ok) return false;
    ok = in.Opt(j, "waypoints", path, [&](const Json& v, const std::string& p) {
        if (!in.Array(v, p, kMaxWaypoints)) return false;
        // Counts are not fields of their own in the JSON: the length of the list is the count. The
        // limit tested just before keeps the indexing below inside the arrays.
        g.waypointCount = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            std::string wp = p + "[" + std::to_string(i) + "]";
            if (!in.Keys(v[i], wp, {"order", "position", "parameter", "targetGroup"})) return false;
            Waypoint& w = g.waypoints[i];
            if (!in.Opt(v[i], "order", wp, [&](const Json& o, const std::string& op) {
                    // The order is stored in an array beside the waypoints, not in the Waypoint
                    // itself, so both must be filled at the same index.
                    return in.Kind(o, op, kOrderNames, &g.waypointOrder[i]);
                }) ||
                !in.Opt(v[i], "position", wp, point(&w.position)) || !in.Opt(v[i], "parameter", wp, u16(&w.parameter)) ||
                !in.Opt(v[i], "targetGroup", wp, [&](const Json& t, const std::string& tp) { return in.I32(t, tp, &w.targetGroup); })) {
                return false;
            }
        }
        return true;
    });
    if (!ok) return false;
    ok = in.Opt(j, "navPoints", path, [&](const Json& v, const std::string& p) {
        if (!in.Array(v, p, kMaxNavPoints)) return false;
        // Has to be set before "unusedNavPoints" is read, which uses this count both as its limit
        // and as its offset.
        g.navPointCount = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            if (!in.Point(v[i], p + "[" + std::to_string(i) + "]", &g.navPoints[i])) return false;
        }
        return true;
    });
    if (!ok) return false;
    ok = in.Opt(j, "unusedNavPoints", path, [&](const Json& v, const std::string& p) {
        // Only the slots behind the used ones are left. With a count of 3, at most kMaxNavPoints -
        // 3 entries fit, and entry 0 goes to slot 3.
        if (!in.Array(v, p, static_cast<size_t>(kMaxNavPoints - g.navPointCount))) return false;
        for (size_t i = 0; i < v.size(); ++i) {
            if (!in.Point(v[i], p + "[" + std::to_string(i) + "]", &g.navPoints[g.navPointCount + i])) return false;
        }
        return true;
    });
    if (!ok) return false;
    // Parameter labels follow the class of the object type named above.
    return in.Opt(j, "parameters", path, [&](const Json& v, const std::string& p) {
        return ReadParameters(in, v, p, GroupClass(g), g.parameters);
    });
}

// Appends to the two lists of a briefing that the caller has just created empty. A marker or page
// is read into a local first and added once it is complete, so a failure does not leave a
// half-read entry in the list.
bool ReadBriefing(In& in, const Json& j, const std::string& path, Briefing& b) {
    if (!in.Keys(j, path, {"markers", "pages"})) return false;
    return in.Opt(j, "markers", path, [&](const Json& v, const std::string& p) {
               if (!in.Array(v, p, 0x7FFF)) return false;
               for (size_t i = 0; i < v.size(); ++i) {
                   std::string mp = p + "[" + std::to_string(i) + "]";
                   BriefingMarker m;
                   auto i32 = [&](int32_t* out) {
                       return [&in, out](const Json& x, const std::string& xp) { return in.I32(x, xp, out); };
                   };
                   if (!in.Keys(v[i], mp, {"icon", "x", "y", "page", "label"}) || !in.Opt(v[i], "icon", mp, i32(&m.icon)) ||
                       !in.Opt(v[i], "x", mp, i32(&m.x)) || !in.Opt(v[i], "y", mp, i32(&m.y)) ||
                       !in.Opt(v[i], "page", mp, i32(&m.number)) ||
                       !in.Opt(v[i], "label", mp, [&](const Json& x, const std::string& xp) {
                           return in.Field(x, xp, m.label, sizeof m.label);
                       })) {
                       return false;
                   }
                   b.markers.push_back(m);
               }
               // The capacity is not part of the JSON, so it is derived from the list: 3 markers
               // give 13. When "markers" is absent this line does not run and the capacity keeps
               // its initial value.
               b.markerCapacity = static_cast<int32_t>(b.markers.size()) + 10;
               return true;
           }) &&
           in.Opt(j, "pages", path, [&](const Json& v, const std::string& p) {
               if (!in.Array(v, p, 0x7FFF)) return false;
               for (size_t i = 0; i < v.size(); ++i) {
                   std::string pp = p + "[" + std::to_string(i) + "]";
                   BriefingPage page;
                   if (!in.Keys(v[i], pp, {"text", "highlights"}) ||
                       !in.Opt(v[i], "text", pp, [&](const Json& x, const std::string& xp) {
                           // Page texts get a far larger limit than the 0x7FFF bytes of
                           // descriptions and group texts, yet their length still fits a signed
                           // 32-bit number.
                           return in.Text(x, xp, 0x7FFFFFFF, &page.text);
                       }) ||
                       !in.Opt(v[i], "highlights", pp, [&](const Json& x, const std::string& xp) {
                           if (!in.Array(x, xp, kMaxPageHighlights)) return false;
                           page.highlightCount = static_cast<int32_t>(x.size());
                           for (size_t k = 0; k < x.size(); ++k) {
                               if (!in.I32(x[k], xp + "[" + std::to_string(k) + "]", &page.highlights[k])) return false;
                           }
                           return true;
                       })) {
                       return false;
                   }
                   b.pages.push_back(std::move(page));
               }
               return true;
           });
}

// Reads the top level in fixed steps and stops at the first failure. Each field is optional and an
// absent one keeps its value, so the scenery must have been initialised before. References are not
// checked here, because an event may name a message, and messages are read last.
bool ReadScenery(In& in, const Json& j, Scenery& s) {
    if (!in.Keys(j, "", {"version", "gameMode", "setting", "title", "description", "groups", "playerSlots", "events",
                         "goals", "briefing", "messages"})) {
        return false;
    }
    bool ok = in.Opt(j, "version", "", [&](const Json& v, const std::string& p) {
                  int32_t ignored = 0;  // informational: a compiled scenery is always the current version
                  return in.U16(v, p, &ignored);
              }) &&
              in.Opt(j, "gameMode", "", [&](const Json& v, const std::string& p) { return in.U16(v, p, &s.gameMode); }) &&
              in.Opt(j, "setting", "", [&](const Json& v, const std::string& p) { return in.I32(v, p, &s.setting); }) &&
              in.Opt(j, "title", "", [&](const Json& v, const std::string& p) { return in.Field(v, p, s.title, sizeof s.title); }) &&
              in.Opt(j, "description", "", [&](const Json& v, const std::string& p) {
                  return in.Text(v, p, 0x7FFF, &s.description);
              });
    if (!ok) return false;
    ok = in.Opt(j, "groups", "", [&](const Json& v, const std::string& p) {
        if (!in.Array(v, p, kMaxGroups)) return false;
        s.groupCount = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            if (!ReadGroup(in, v[i], p + "[" + std::to_string(i) + "]", s.groups[i])) return false;
        }
        return true;
    });
    if (!ok) return false;
    ok = in.Opt(j, "playerSlots", "", [&](const Json& v, const std::string& p) {
        if (!in.Array(v, p, kMaxPlayerSlots)) return false;
        // A slot is spread over three parallel arrays that share the index i; "controller" is the
        // name the JSON gives to playerSlotValue.
        s.playerSlotCount = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            std::string sp = p + "[" + std::to_string(i) + "]";
            if (!in.Keys(v[i], sp, {"group", "ship", "controller"}) ||
                !in.Opt(v[i], "group", sp, [&](const Json& x, const std::string& xp) { return in.U16(x, xp, &s.playerSlotGroup[i]); }) ||
                !in.Opt(v[i], "ship", sp, [&](const Json& x, const std::string& xp) { return in.U16(x, xp, &s.playerSlotShip[i]); }) ||
                !in.Opt(v[i], "controller", sp, [&](const Json& x, const std::string& xp) { return in.U16(x, xp, &s.playerSlotValue[i]); })) {
                return false;
            }
        }
        return true;
    });
    if (!ok) return false;
    // Reads the event fields without relating them to one another. Which of them matter depends on
    // the trigger and action kinds, and that is sorted out later in ReferenceCheck::Event.
    ok = in.Opt(j, "events", "", [&](const Json& v, const std::string& p) {
        if (!in.Array(v, p, kMaxEvents)) return false;
        s.eventCount = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            std::string ep = p + "[" + std::to_string(i) + "]";
            SceneryEvent& e = s.events[i];
            if (!in.Keys(v[i], ep, {"trigger", "triggerRef", "triggerValue", "action", "actionRef", "actionValue"}) ||
                !in.Opt(v[i], "trigger", ep, [&](const Json& x, const std::string& xp) { return in.Kind(x, xp, kTriggerNames, &e.triggerKind); }) ||
                !in.Opt(v[i], "triggerRef", ep, [&](const Json& x, const std::string& xp) { return in.Reference(x, xp, &e.triggerRef); }) ||
                !in.Opt(v[i], "triggerValue", ep, [&](const Json& x, const std::string& xp) { return in.I32(x, xp, &e.triggerValue); }) ||
                !in.Opt(v[i], "action", ep, [&](const Json& x, const std::string& xp) { return in.Kind(x, xp, kActionNames, &e.actionKind); }) ||
                !in.Opt(v[i], "actionRef", ep, [&](const Json& x, const std::string& xp) { return in.Reference(x, xp, &e.actionRef); }) ||
                !in.Opt(v[i], "actionValue", ep, [&](const Json& x, const std::string& xp) { return in.I32(x, xp, &e.actionValue); })) {
                return false;
            }
        }
        return true;
    });
    if (!ok) return false;
    ok = in.Opt(j, "goals", "", [&](const Json& v, const std::string& p) {
        if (!in.Array(v, p, kMaxGoals)) return false;
        s.goalCount = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            std::string gp = p + "[" + std::to_string(i) + "]";
            Goal& goal = s.goals[i];
            if (!in.Keys(v[i], gp, {"kind", "ref"})) return false;
            // The kind is looked up before "ref", wherever it stands in the text, because it
            // decides how the reference is to be read.
            auto kind = v[i].find("kind");
            if (kind != v[i].end()) {
                if (kind->is_string()) {
                    if (!in.Kind(*kind, gp + ".kind", kGoalNames, &goal.kind)) return false;
                } else if (!in.I32(*kind, gp + ".kind", &goal.kind)) {
                    return false;
                }
            }
            auto ref = v[i].find("ref");
            if (ref == v[i].end()) continue;
            // The object with variable and value belongs to the two variable goals. A raw number
            // for these kinds still goes through Reference below and is stored unchanged.
            if ((goal.kind == 4 || goal.kind == 5) && ref->is_object()) {
                // A half left out of the object counts as 0.
                int32_t variable = 0, value = 0;
                if (!in.Keys(*ref, gp + ".ref", {"variable", "value"}) ||
                    !in.Opt(*ref, "variable", gp + ".ref", [&](const Json& x, const std::string& xp) { return in.Int(x, xp, 0, 0xFFFF, &variable); }) ||
                    !in.Opt(*ref, "value", gp + ".ref", [&](const Json& x, const std::string& xp) { return in.Int(x, xp, 0, 0xFFFF, &value); })) {
                    return false;
                }
                // The reverse of GoalReference: variable 7 with value 3 gives 0x00030007, which is
                // 196615.
                goal.reference = static_cast<int32_t>((static_cast<uint32_t>(value) << 16) | static_cast<uint32_t>(variable));
            } else if (!in.Reference(*ref, gp + ".ref", &goal.reference)) {
                return false;
            }
        }
        return true;
    });
    if (!ok) return false;
    ok = in.Opt(j, "briefing", "", [&](const Json& v, const std::string& p) {
        // null is what SceneryToJson writes for a scenery without a briefing, and it creates none
        // here.
        if (v.is_null()) return true;
        // Created before its content is read, so "briefing": {} gives a briefing with empty lists,
        // which is not the same as having none.
        s.briefing.emplace();
        return ReadBriefing(in, v, p, *s.briefing);
    });
    if (!ok) return false;
    return in.Opt(j, "messages", "", [&](const Json& v, const std::string& p) {
        if (!in.Array(v, p, kMaxMessages)) return false;
        s.messageCount = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            std::string mp = p + "[" + std::to_string(i) + "]";
            SceneryMessage& m = s.messages[i];
            if (!in.Keys(v[i], mp, {"sound", "text"}) ||
                !in.Opt(v[i], "sound", mp, [&](const Json& x, const std::string& xp) { return in.Field(x, xp, m.soundName, sizeof m.soundName); }) ||
                !in.Opt(v[i], "text", mp, [&](const Json& x, const std::string& xp) { return in.Field(x, xp, m.text, sizeof m.text); })) {
                return false;
            }
        }
        return true;
    });
}

// Records the parser's message without an exception being thrown.
struct SyntaxCheck : nlohmann::json_sax<Json> {
    std::string message;
    // The value handlers return true without storing anything, which tells the parser to go on.
    // They are needed because the base class declares them pure virtual.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse, so the message kept is that of the first syntax error. The
    // exception object is merely passed in to be read, not thrown.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        return false;
    }
};

// Puts every list of plain numbers on one line: points read as [x, y, z].
std::string CompactNumberLists(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            // The first bracket, brace or quote after the '[' decides. If it is a ']', nothing
            // nested lies between and the span can be squeezed; otherwise the '[' is copied as it
            // is and the scan moves on one character, so inner lists get their own turn.
            size_t end = text.find_first_of("[]{}\"", i + 1);
            if (end != std::string::npos && text[end] == ']') {
                out += '[';
                bool pendingSpace = false;
                for (size_t k = i + 1; k < end; ++k) {
                    char c = text[k];
                    if (c == ' ' || c == '\n') continue;
                    if (pendingSpace) out += ' ';
                    // The indentation is dropped, and one space is put back after a comma when
                    // another character follows. A list dumped over several lines as 1, 2 and 3
                    // comes out as [1, 2, 3], and an empty list stays [].
                    pendingSpace = c == ',';
                    out += c;
                }
                out += ']';
                // Continues behind the closing bracket, which has already been copied.
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// Like the three lookups below it, gives null for a kind that has no name, so callers must test
// the result before they use it as a string.
const char* OrderKindName(int kind) { return NameOf(kOrderNames, kind); }
const char* TriggerKindName(int kind) { return NameOf(kTriggerNames, kind); }
const char* ActionKindName(int kind) { return NameOf(kActionNames, kind); }
const char* GoalKindName(int kind) { return NameOf(kGoalNames, kind); }

// Gives the JSON key of one parameter. In class 1, index 7 is "Misiles 1", index 21 is "Misiles 1
// #21" because the label occurs earlier, and index 40 lies past the labels and is "#40". The index
// must not be negative. Changing a label changes the keys that existing JSON texts have to use.
std::string ParameterKey(int objectClass, int index) {
    const auto& all = ClassLabels();
    if (objectClass > 0 && objectClass < static_cast<int>(all.size())) {
        const auto& labels = all[objectClass];
        if (index < static_cast<int>(labels.size())) {
            std::string label = labels[index];
            // Compares the text of the earlier labels, not their pointers. Without the suffix a
            // repeated label would overwrite the earlier parameter in the JSON object and in
            // ParameterKeys, and one value would be lost.
            bool repeated = std::any_of(labels.begin(), labels.begin() + index,
                                        [&](const char* earlier) { return label == earlier; });
            return repeated ? label + " #" + std::to_string(index) : label;
        }
    }
    return "#" + std::to_string(index);
}

// Builds the tree in the order in which the fields should appear, which the ordered JSON type
// keeps. The scenery is not changed, and counts are clamped where they drive a loop, so a stray
// count cannot read outside the arrays. Empty lists are still written as [].
std::string SceneryToJson(const Scenery& s) {
    Json j = Json::object();
    j["version"] = s.version;
    j["gameMode"] = s.gameMode;
    j["setting"] = s.setting;
    j["title"] = FieldText(s.title, sizeof s.title);
    j["description"] = Text(s.description);
    Json groups = Json::array();
    for (int i = 0; i < std::clamp(s.groupCount, 0, kMaxGroups); ++i) groups.push_back(GroupJson(s.groups[i]));
    j["groups"] = groups;
    Json slots = Json::array();
    for (int i = 0; i < std::clamp(s.playerSlotCount, 0, kMaxPlayerSlots); ++i) {
        // A braced list of pairs whose first halves are strings becomes a JSON object; the
        // markers, pages and messages below are built the same way.
        slots.push_back({{"group", s.playerSlotGroup[i]}, {"ship", s.playerSlotShip[i]}, {"controller", s.playerSlotValue[i]}});
    }
    j["playerSlots"] = slots;
    Json events = Json::array();
    for (int i = 0; i < std::clamp(s.eventCount, 0, kMaxEvents); ++i) {
        const SceneryEvent& e = s.events[i];
        Json ej = Json::object();
        ej["trigger"] = Kind(TriggerKindName(e.triggerKind), e.triggerKind);
        ej["triggerRef"] = Reference(e.triggerRef);
        ej["triggerValue"] = e.triggerValue;
        ej["action"] = Kind(ActionKindName(e.actionKind), e.actionKind);
        ej["actionRef"] = Reference(e.actionRef);
        ej["actionValue"] = e.actionValue;
        events.push_back(ej);
    }
    j["events"] = events;
    Json goals = Json::array();
    for (int i = 0; i < std::clamp(s.goalCount, 0, kMaxGoals); ++i) {
        Json gj = Json::object();
        gj["kind"] = Kind(GoalKindName(s.goals[i].kind), s.goals[i].kind);
        // Written in a form that depends on the kind beside it, so the two fields have to be
        // changed together when the text is edited by hand.
        gj["ref"] = GoalReference(s.goals[i]);
        goals.push_back(gj);
    }
    j["goals"] = goals;
    if (s.briefing) {
        Json b = Json::object();
        Json markers = Json::array();
        for (const BriefingMarker& m : s.briefing->markers) {
            markers.push_back({{"icon", m.icon}, {"x", m.x}, {"y", m.y}, {"page", m.number}, {"label", FieldText(m.label, sizeof m.label)}});
        }
        b["markers"] = markers;
        Json pages = Json::array();
        for (const BriefingPage& p : s.briefing->pages) {
            Json highlights = Json::array();
            for (int k = 0; k < std::clamp(p.highlightCount, 0, kMaxPageHighlights); ++k) highlights.push_back(p.highlights[k]);
            pages.push_back({{"text", Text(p.text)}, {"highlights", highlights}});
        }
        b["pages"] = pages;
        j["briefing"] = b;
    } else {
        // Written out as null rather than left away, so the field is visible to someone editing
        // the text; reading treats null and an absent field alike.
        j["briefing"] = nullptr;
    }
    Json messages = Json::array();
    for (int i = 0; i < std::clamp(s.messageCount, 0, kMaxMessages); ++i) {
        const SceneryMessage& m = s.messages[i];
        messages.push_back({{"sound", FieldText(m.soundName, sizeof m.soundName)}, {"text", FieldText(m.text, sizeof m.text)}});
    }
    j["messages"] = messages;
    return CompactNumberLists(j.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

namespace {

// What an event or goal field names, and whether the scenery has it; *why says what is
// missing, under `path`.
struct ReferenceCheck {
    // Held by reference, so the scenery must outlive the check.
    const Scenery& s;
    std::string* why;

    // Unlike In::Fail this overwrites the message on each call, so callers have to stop at the
    // first false to report the first problem.
    bool Fail(const std::string& path, const std::string& text) {
        if (why) *why = path + ": " + text;
        return false;
    }
    // An object reference: none (-1), or an existing group with any ship or one the group
    // has; where only the group counts, its ship half is not looked at.
    bool Object(int32_t reference, const std::string& path, bool shipCounts = true) {
        if (reference == -1) return true;
        // The shift is done unsigned so that a ship half of 0x8000 or more comes out as a positive
        // number instead of a negative one that would pass the comparison below.
        auto r = static_cast<uint32_t>(reference);
        int32_t group = static_cast<int32_t>(r & 0xFFFF), ship = static_cast<int32_t>(r >> 16);
        // Must come before the ship test, which uses the group number as an index into the groups.
        if (!Group(group, path)) return false;
        // Ships count from 0: a group with 4 ships accepts 0 to 3. A group without ships can still
        // be named with any ship, or where the ship half does not count.
        if (!shipCounts || ship == kAnyShip || ship < std::clamp(s.groups[group].shipCount, 0, kMaxShips)) return true;
        return Fail(path, "ship " + std::to_string(ship) + " of group " + std::to_string(group) + " does not exist (" +
                              std::to_string(s.groups[group].shipCount) + " ships)");
    }
    // Compares with the number of groups in use, not with the size of the array, so a reference to
    // an unused slot is refused.
    bool Group(int32_t group, const std::string& path) {
        if (group >= 0 && group < s.groupCount) return true;
        return Fail(path, "group " + std::to_string(group) + " does not exist (" + std::to_string(s.groupCount) +
                              " groups)");
    }
    // Variables have no count in the scenery; the fixed kMaxVariables is the bound.
    bool Variable(int32_t variable, const std::string& path) {
        if (variable >= 0 && variable < kMaxVariables) return true;
        return Fail(path, "variable " + std::to_string(variable) + " does not exist (0 ... " +
                              std::to_string(kMaxVariables - 1) + ")");
    }
    bool Message(int32_t message, const std::string& path) {
        if (message >= 0 && message < s.messageCount) return true;
        return Fail(path, "message " + std::to_string(message) + " does not exist (" + std::to_string(s.messageCount) +
                              " messages)");
    }
    bool Event(const SceneryEvent& e, const std::string& path) {
        // Kind 5 names two groups: an object in triggerRef and a plain group number, not a packed
        // reference, in triggerValue. Trigger numbers without a name take the default path and
        // have their object checked as well.
        switch (e.triggerKind) {
            case 3: break;  // a timer names nothing
            case 5:
                if (!Object(e.triggerRef, path + ".triggerRef") || !Group(e.triggerValue, path + ".triggerValue"))
                    return false;
                break;
            default:
                if (!Object(e.triggerRef, path + ".triggerRef")) return false;
        }
        switch (e.actionKind) {
            case 1: case 3: case 10: case 11: case 12: case 14:
                // These actions count for the group as a whole, so a ship number that the group
                // does not have is no error.
                return Object(e.actionRef, path + ".actionRef", false);
            case 2:
                // destroy can be aimed at a single ship, which is why the ship half is checked
                // here.
                return Object(e.actionRef, path + ".actionRef");
            case 4:  // the group attacks the trigger's group
                return Object(e.actionRef, path + ".actionRef", false) &&
                       (e.triggerRef == -1 || Group(e.triggerRef & 0xFFFF, path + ".triggerRef"));
            case 5: case 6: case 7: case 8: case 9:
                // The variable actions and showMessage carry their target in actionValue;
                // actionRef is not looked at for them.
                return Variable(e.actionValue, path + ".actionValue");
            case 13:
                return Message(e.actionValue, path + ".actionValue");
            default:
                // Action 0 (none) and numbers without a name have no known target, so nothing is
                // checked.
                return true;
        }
    }
    // The parameter type is written as assets::Goal because inside this struct the name Goal means
    // the method. For kinds 4 and 5 the value in the high half is not checked, since any 16-bit
    // number is allowed there; kinds outside 0 to 6 pass unchecked.
    bool Goal(const assets::Goal& goal, const std::string& path) {
        if (goal.kind < 0 || goal.kind > 6) return true;
        // Kinds 4 and 5 name a variable (the low 16 bits); the others an object.
        if (goal.kind == 4 || goal.kind == 5) return Variable(goal.reference & 0xFFFF, path);
        return Object(goal.reference, path);
    }
};

}  // namespace

// Goes through the events first and then the goals, and returns at the first reference that fails,
// so *why describes a single problem. It can also be called on a scenery that did not come from
// JSON, and why may be null.
bool CheckSceneryReferences(const Scenery& s, std::string* why) {
    ReferenceCheck check{s, why};
    for (int i = 0; i < std::clamp(s.eventCount, 0, kMaxEvents); ++i)
        if (!check.Event(s.events[i], "events[" + std::to_string(i) + "]")) return false;
    for (int i = 0; i < std::clamp(s.goalCount, 0, kMaxGoals); ++i)
        if (!check.Goal(s.goals[i], "goals[" + std::to_string(i) + "].ref")) return false;
    return true;
}

bool SceneryFromJson(std::string_view text, Scenery* scenery, std::string* why) {
    // Starting from a released and initialised scenery matters because absent JSON fields keep
    // whatever the struct holds; without this, values from an earlier load would show through.
    sceneryRelease(*scenery);
    sceneryInit(*scenery);
    // The final false turns exceptions off: a syntax error gives a discarded value instead, and
    // that is tested next.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        // Parsed again only to say where the text goes wrong.
        SyntaxCheck check;
        // The last argument makes the parse strict, so extra text after the closing brace is an
        // error here, as it is in the first parse.
        Json::sax_parse(text.begin(), text.end(), &check, nlohmann::detail::input_format_t::json, true);
        if (why) *why = check.message.empty() ? "not valid JSON" : check.message;
        return false;
    }
    In in{why};
    // The order counts: the references are checked only after the whole text has been read, and
    // the || chain skips that check when reading failed, so the reader's message is not
    // overwritten.
    if (j.is_discarded() || !ReadScenery(in, j, *scenery) || !CheckSceneryReferences(*scenery, why)) {
        if (why && why->empty()) *why = "not valid JSON";
        // The reader may have filled part of the scenery before it failed, so that part is thrown
        // away and the caller gets an initialised scenery together with the false.
        sceneryRelease(*scenery);
        sceneryInit(*scenery);
        return false;
    }
    return true;
}

}  // namespace assets
