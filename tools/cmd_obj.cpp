// orvex-tool obj: what an object file holds (header, parameters by label, facets, families,
// mount points, texture slots, moving parts).
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/text.h"
#include "assets/model.h"
#include "tools/tool.h"

namespace {

// Reads an object file, or a model without its header, and shows it as text or JSON. Info loads
// the bytes and lets the assets readers fill a header and a model; Describe turns these into one
// ordered JSON document, and PrintText writes its text from that document alone, so both forms
// show the same values. The render verb skips all this and goes to the shared object renderer.
// Before takes the flags out of the arguments, so Info finds the file at args[0].
constexpr const char* kName = "obj";

// The parameter labels of each class, as the game names them (UTF-8).
const std::vector<const char*>& Labels(int objectClass) {
    // A label's position is its parameter index, so the separator entries such as
    // "---Variables---" must stay: they take up an index of their own. In class 1 the separator is
    // 13, which puts "Velocidad actual" at 14. Some labels occur twice, as "Misiles 1" does at 7
    // and 21, and the index tells them apart.
    static const std::map<int, std::vector<const char*>> labels = {
        {1,
         {"Velocidad Maxima",
          "Potencia",
          "Autonomia",
          "Agilidad cabeceo",
          "Agilidad alabeo",
          "Agilidad guiñada",
          "Resistencia",
          "Misiles 1",
          "Misiles 2",
          "Misiles 3",
          "Escudos",
          "Restitucion lasers",
          "Alcance",
          "---Variables---",
          "Velocidad actual",
          "Combustible actual",
          "Energia lasers",
          "Energia motor",
          "Energia escudos",
          "Estado escudos",
          "Estado casco",
          "Misiles 1",
          "Misiles 2",
          "Misiles 3",
          "Derrape",
          "Piloto",
          "Restitucion",
          "Restitucion misil",
          "Clase nave Ataque/Fighter",
          "Tipo misiles1",
          "Tipo misiles2",
          "Tipo misiles3",
          "Lasers torreta",
          "Restitucion laser torreta",
          "Tiempo regenerar escudos",
          "Regenerar escudos",
          "Energia laser"}},
        {2, {"Velocidad",       "Resistencia",
             "Autonomia",       "Agilidad",
             "Lasers",          "Torpedos",
             "Misiles",         "Escudos",
             "Tripulacion",     "Sensores",
             "Cazas",           "Perturbadores",
             "---Variables---", "Velocidad actual",
             "Estado escudos",  "Estado casco",
             "Estado lasers",   "Combustible actual",
             "Energia motor",   "Energia lasers",
             "Energia escudos", "Misiles",
             "Torpedos",        "Restitucion laser",
             "Alcance lasers",  "Clase de movimiento"}},
        {3,
         {"Tipo Atmosfera", "Periodo", "Poblacion", "Ecosistema", "Civilizacion", "Caracter",
          "Capacidad agricola", "Capacidad industrial", "Capacidad tecnologica", "Estrella",
          "Luna 1", "Luna 2", "Luna 3", "Subersividad", "Sentido giro"}},
        {4,
         {"Clase objetivo", "Eficacia", "Eficacia Casco/Escudos", "Agilidad cabeceo",
          "Agilidad alabeo", "Carga total", "Velocidad", "Rango espoleta", "Eficacia captura",
          "Tiempo captura", "----variables----", "Carga", "Porcentaje captura"}},
        {5,
         {"Clase objeto", "ax", "ay", "az", "a1", "a2", "a3", "TiempoVida", "Dureza", "Lasers",
          "Restitucion laser", "Energia laser", "Alcance laser", "Rango repetir", "Colisionable",
          "Edx", "Edy", "Edz"}},
    };
    // Static because the function returns a reference; classes without a list, 6 among them, get
    // this empty one.
    static const std::vector<const char*> none;
    auto it = labels.find(objectClass);
    return it == labels.end() ? none : it->second;
}

// Separate from the lists in Labels: class 6 has a name here and no labels there, so a new class
// may need an entry in both.
const char* ClassName(int objectClass) {
    switch (objectClass) {
        case 1:
            return "fighter";
        case 2:
            return "capital ship or station";
        case 3:
            return "planet, sun, moon or asteroid";
        case 4:
            return "missile";
        case 5:
            return "other object";
        case 6:
            return "ground installation";
        default:
            return "unknown";
    }
}

// Kinds without a name of their own become "other"; the output carries the number beside the name,
// so they can still be told apart.
const char* MountName(int kind) {
    switch (kind) {
        case assets::kMountEye:
            return "eye point";
        case assets::kMountApproach:
            return "approach point";
        case assets::kMountHangar:
            return "hangar";
        case assets::kMountGun:
            return "gun muzzle";
        case assets::kMountMissile:
            return "missile launcher";
        case assets::kMountCamera:
            return "camera mount";
        default:
            return "other";
    }
}

// Reads a signed little-endian 16-bit value: bytes 34 12 (hex) give 4660, and FF FF gives -1
// through the cast. A position too near the end gives 0 instead of reading past it, which Info
// relies on when it peeks into short files.
int16_t PeekI16(const std::vector<uint8_t>& bytes, size_t at) {
    if (at + 2 > bytes.size()) return 0;
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The length test must come first: for a shorter text the subtraction would wrap and substr would
// throw.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
    std::string s(suffix);
    return text.size() >= s.size() && platform::EqualNoCase(text.substr(text.size() - s.size()), s);
}

// The header's strings are in code page 1252, while JSON strings must be UTF-8: the single byte F1
// for ñ becomes C3 B1.
std::string Utf8(const std::string& text) {
    return platform::Cp1252ToUtf8(text);
}

// Three plain numbers in braces become a JSON array, which PrintText reads by position 0, 1 and 2.
nlohmann::ordered_json Vec(const foundation::Vec3& v) {
    return {v.x, v.y, v.z};
}

// Everything the info shows, built once for both the text and the JSON form.
nlohmann::ordered_json Describe(const std::string& path, const assets::ObjectTypeHeader* header,
                                const assets::Model3D* model, int fileVersion, size_t fileSize) {
    nlohmann::ordered_json out;
    out["file"] = path;
    out["bytes"] = fileSize;
    if (header) {
        // ordered_json keeps its keys in a vector, so adding a key to an object can move its
        // values and leave references into it dangling. Here h is finished before out gets its
        // next key, and below each list in m is filled before m gets another key. Keep that order
        // when adding fields.
        auto& h = out["header"];
        h["name"] = Utf8(header->name);
        h["second_name"] = Utf8(header->secondName);
        h["class"] = header->objectClass;
        h["class_name"] = ClassName(header->objectClass);
        h["description"] = Utf8(header->description);
        h["has_model"] = header->hasModel;
        auto& params = h["parameters"] = nlohmann::ordered_json::array();
        const auto& labels = Labels(header->objectClass);
        for (int i = 0; i < assets::kObjectParameters; ++i) {
            bool labelled = i < int(labels.size());
            // Labelled parameters are listed even at 0, the others only when they hold something:
            // a 0 at index 0 shows for class 1 and is left out for class 6, which has no labels.
            if (!labelled && header->params[i] == 0) continue;
            params.push_back(
                {{"index", i}, {"label", labelled ? labels[i] : ""}, {"value", header->params[i]}});
        }
    }
    // Without a model the "model" key is left out altogether, and PrintText tests for that key.
    if (!model) return out;
    auto& m = out["model"];
    m["file_version"] = fileVersion;
    m["header_value"] = model->headerValue;
    m["block_size"] = model->blockSize;
    m["coord_shift"] = model->appliedShift;
    m["extra_word"] = model->extraWord;
    m["facets"] = model->facetCount;
    m["families"] = model->familyCount;
    // Counted in one pass over the facets and used below. The maps are ordered by number, so kind
    // 2 is listed before kind 10 although the JSON keys are strings.
    std::map<int, int> perFamily, perKind;
    int textured = 0, withNormals = 0, moving = 0;
    for (int i = 0; i < model->facetCount; ++i) {
        const assets::Facet& f = model->facets[i];
        perFamily[f.family]++;
        perKind[f.kind]++;
        // Either field marks a facet as textured, and a facet with both still counts once.
        if (f.texture != 0 || f.slotId != 0) ++textured;
        if (!f.normals.empty()) ++withNormals;
        if (f.partId != 0) ++moving;
    }
    auto& fams = m["family_points"] = nlohmann::ordered_json::array();
    for (int i = 0; i < model->familyCount; ++i) {
        // Families are listed by their index in the model, so one without facets appears with 0,
        // and a facet whose family number lies outside the range adds to no line here.
        fams.push_back({{"family", i},
                        {"point", Vec(model->familyPoints[i])},
                        {"facets", perFamily.count(i) ? perFamily[i] : 0}});
    }
    auto& kinds = m["facet_kinds"] = nlohmann::ordered_json::object();
    for (auto [kind, count] : perKind) kinds[std::to_string(kind)] = count;
    m["textured_facets"] = textured;
    m["facets_with_normals"] = withNormals;
    m["facets_on_parts"] = moving;
    auto& mounts = m["mount_points"] = nlohmann::ordered_json::array();
    // Holds the file's count within 0 to 19 before it is used as an index limit: -1 gives 0 and 25
    // gives 19.
    int inUse = std::min(std::max(model->mountCount, 0), 19);
    for (int i = 0; i < inUse; ++i) {
        // A row holds the kind first and then the three coordinates.
        const int32_t* r = model->mountPoints[i];
        mounts.push_back(
            {{"kind", r[0]}, {"name", MountName(r[0])}, {"point", {r[1], r[2], r[3]}}});
    }
    auto& slots = m["texture_slots"] = nlohmann::ordered_json::array();
    for (int i = 0; i < assets::kTextureSlots; ++i) {
        const assets::TextureSlot& s = model->textureSlots[i];
        // A slot counts as unused only when it has neither an id nor pixels. The index goes out as
        // "slot" because the skipped ones leave gaps in the list.
        if (s.slotId == 0 && s.pixels.empty()) continue;
        int frames = 0;
        // Counts the frames that hold pixels, not the length of the frame list.
        for (const auto& f : s.frames) frames += f.pixels.empty() ? 0 : 1;
        slots.push_back({{"slot", i},
                         {"id", s.slotId},
                         {"width", s.width},
                         {"height", s.height},
                         {"pixels", !s.pixels.empty()},
                         {"frames", frames}});
    }
    auto& parts = m["moving_parts"] = nlohmann::ordered_json::array();
    for (int i = 0; i < model->partCount; ++i) {
        const assets::MovingPart& p = model->parts[i];
        parts.push_back({{"id", p.partIdent}, {"pivot", Vec(p.pivot)}, {"angle", p.partAngle}});
    }
    return out;
}

// Takes everything from Describe's document, so keys and number types here must match the ones set
// there. The document is const: operator[] cannot add a missing key, and asking for one is
// undefined, which is why "header" and "model" are tested with contains first.
void PrintText(const nlohmann::ordered_json& d) {
    std::printf("file: %s (%zu bytes)\n", d["file"].get<std::string>().c_str(),
                d["bytes"].get<size_t>());
    if (d.contains("header")) {
        const auto& h = d["header"];
        std::printf("name: %s\nsecond name: %s\nclass: %d (%s)\n",
                    h["name"].get<std::string>().c_str(),
                    h["second_name"].get<std::string>().c_str(), h["class"].get<int>(),
                    h["class_name"].get<std::string>().c_str());
        if (!h["description"].get<std::string>().empty()) {
            std::printf("description: %s\n", h["description"].get<std::string>().c_str());
        }
        std::printf("parameters:\n");
        for (const auto& p : h["parameters"]) {
            // The label is padded even when empty, so the values of unlabelled parameters stay in
            // their column.
            std::printf("  %2d %-28s %d\n", p["index"].get<int>(),
                        p["label"].get<std::string>().c_str(), p["value"].get<int>());
        }
        // Reached only with a header; for a bare model the output goes straight from the file line
        // to the model.
        if (!h["has_model"].get<bool>()) std::printf("model: none\n");
    }
    if (!d.contains("model")) return;
    const auto& m = d["model"];
    std::printf("model: file version %d, %d facets, %d families, coordinates << %d\n",
                m["file_version"].get<int>(), m["facets"].get<int>(), m["families"].get<int>(),
                m["coord_shift"].get<int>());
    std::printf("facets: %d textured, %d with vertex normals, %d on moving parts; by kind:",
                m["textured_facets"].get<int>(), m["facets_with_normals"].get<int>(),
                m["facets_on_parts"].get<int>());
    // items() gives the kind as the string key it was stored under.
    for (const auto& [kind, count] : m["facet_kinds"].items()) {
        std::printf(" %s:%d", kind.c_str(), count.get<int>());
    }
    std::printf("\n");
    for (const auto& f : m["family_points"]) {
        std::printf("  family %2d at (%d, %d, %d): %d facets\n", f["family"].get<int>(),
                    f["point"][0].get<int>(), f["point"][1].get<int>(), f["point"][2].get<int>(),
                    f["facets"].get<int>());
    }
    std::printf("mount points: %zu\n", m["mount_points"].size());
    for (const auto& p : m["mount_points"]) {
        std::printf("  kind %d %-16s (%d, %d, %d)\n", p["kind"].get<int>(),
                    p["name"].get<std::string>().c_str(), p["point"][0].get<int>(),
                    p["point"][1].get<int>(), p["point"][2].get<int>());
    }
    std::printf("texture slots: %zu\n", m["texture_slots"].size());
    for (const auto& s : m["texture_slots"]) {
        std::printf("  slot %2d id %3d %d x %d%s, %d frames\n", s["slot"].get<int>(),
                    s["id"].get<int>(), s["width"].get<int>(), s["height"].get<int>(),
                    s["pixels"].get<bool>() ? " with pixels" : " without pixels",
                    s["frames"].get<int>());
    }
    std::printf("moving parts: %zu\n", m["moving_parts"].size());
    for (const auto& p : m["moving_parts"]) {
        std::printf("  id %3d pivot (%d, %d, %d) angle %d\n", p["id"].get<int>(),
                    p["pivot"][0].get<int>(), p["pivot"][1].get<int>(), p["pivot"][2].get<int>(),
                    p["angle"].get<int>());
    }
}

int Info(const tool::Call& call) {
    const std::string& path = call.args[0];
    // The extension alone is enough, in upper or lower case, so --bare is needed only for
    // header-less files with other names.
    const bool bare = call.Has("--bare") || EndsWithNoCase(path, ".ob3");
    std::vector<uint8_t> bytes;
    std::string why;
    if (!platform::ReadWholeFile(path, &bytes, assets::kMaxObjectFileBytes, &why)) return tool::UsageError(kName, why);
    assets::ObjectTypeHeader header;
    assets::Model3D model;
    assets::ObjectFileStatus status;
    size_t modelAt = 0;
    if (bare) {
        status = assets::ReadModel3D(bytes.data(), bytes.size(), &model, &why);
    } else {
        status = assets::ReadObjectFile(bytes.data(), bytes.size(), &header, &model, &why);
        // The model's start is worked out again here because its version number is read straight
        // from the bytes. The header takes 312 bytes, followed, when the 16-bit length at 302 is
        // above 0, by that many bytes and one more. A length of 20 puts the model at 333 and its
        // version at 339; a length of 0 puts them at 312 and 318. This runs before the status
        // check, so it must cope with files that failed to load.
        int16_t length = PeekI16(bytes, 302);
        modelAt = 312 + (length > 0 ? size_t(length) + 1 : 0);
    }
    if (status != assets::ObjectFileStatus::Ok) {
        return tool::UsageError(kName, path + ": " + why);
    }
    // A bare file is nothing but a model, and its header variable was never filled, so hasModel
    // must not be taken from it.
    bool hasModel = bare || header.hasModel;
    // The version is a 16-bit value 6 bytes into the model, at offset 6 of the file when bare.
    // With a header and no model the value read is meaningless, but Describe returns before it
    // would use it.
    nlohmann::ordered_json d = Describe(path, bare ? nullptr : &header, hasModel ? &model : nullptr,
                                        PeekI16(bytes, modelAt + 6), bytes.size());
    if (call.json) {
        std::printf(
            "%s\n",
            d.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    } else {
        PrintText(d);
    }
    return 0;
}

// The arguments arrive whole, since Before leaves them alone for this verb.
int Render(const tool::Call& call) { return tool::RenderObjectToPng(kName, call.args); }

// "--json" and "--bare" anywhere, unless the verb is render (which reads its own options).
int Before(tool::Args& args, tool::Call* call) {
    if (!args.empty() && args[0] == "render") return tool::kGoOn;
    call->json = tool::TakeFlag(args, "--json");
    // The empty value is a mere placeholder: Info asks only whether the option is there.
    if (tool::TakeFlag(args, "--bare")) call->options["--bare"] = "";
    return tool::kGoOn;
}

// Serves both info's argument error and an unknown verb, so the wording must fit the two, and it
// needs its single %s.
constexpr const char* kWrongArguments = "unexpected arguments for '%s' (try --help)";

// Info reads args[0] without checking, so its row must go on asking for exactly one argument. The
// render row has no usage text of its own; moreUsage supplies it.
const tool::VerbTable kVerbs = {
    .command = kName,
    .verbs = {{"info", 1, 1, true, Info, "obj info FILE [--bare] [--json]", kWrongArguments},
              {"render", 0, tool::kAnyCount, false, Render}},
    .about = "Shows an object file: the object-type header (names, class, parameters by label,\n"
             "description) and the model (version, facets and families, mount points by kind,\n"
             "texture slots, moving parts). Files ending in .ob3, or any file with --bare, are a\n"
             "model without the header.\n",
    .noVerb = "expected info FILE (try --help)",
    .unknownVerb = kWrongArguments,
    .before = Before,
    .moreUsage = tool::PrintObjectRenderUsage,
};

}  // namespace

ORVEX_TOOL_COMMAND(kName, "show or draw what an object file (.SPO, .ob3) holds", kVerbs);
