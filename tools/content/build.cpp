/*
 * Turns a folder of sources into a set of named files held in memory, and packs such a set into
 * one store. BuildContent works in a fixed order: font, images and panel bitmap drawn with that
 * font, object designs, database texts, then sounds if asked for. Files enter the set through Add,
 * whose `seen` map of upper-case names also serves afterwards to check that the required object
 * files were made. The set grows in a local map and reaches the caller only after the last step,
 * while the first failure ends the build with its reason in *why.
 */
#include "tools/content/build.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "audio/mixer.h"
#include "foundation/store_writer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "assets/model.h"
#include "sim/object_types.h"
#include "tools/content/art.h"
#include "tools/content/canvas.h"
#include "tools/content/kit.h"

namespace content {
namespace {

std::string Upper(std::string s) {
    // toupper accepts only values of an unsigned char (or EOF), so the cast keeps bytes above 127
    // from arriving as negative numbers.
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}


// Adds a file, refusing two files whose names differ only in letter case.
bool Add(std::map<std::string, std::vector<uint8_t>>* files, std::map<std::string, std::string>* seen,
         const std::string& name, std::vector<uint8_t> bytes, std::string* why) {
    // The key is the upper-case name and the value the spelling that came first. After
    // "Panel.bmp", a file "PANEL.BMP" meets the same key, and the message can quote both
    // spellings. The same spelling twice is refused as well, so no file silently replaces another.
    auto [it, fresh] = seen->emplace(Upper(name), name);
    if (!fresh) {
        *why = "two files named " + it->second + " and " + name;
        return false;
    }
    (*files)[name] = std::move(bytes);
    return true;
}

// The database's texts of the rows without an object file of their own, one line each:
// row, tab, name, tab, description (both "Spanish|English", Windows-1252). Every such row
// needs its texts, and only such rows have them here.
bool BuildDatabaseTexts(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
    std::string text;
    if (!ReadSourceText(path, &text, why)) return false;
    // The last two arguments turn exceptions off and let the source contain comments. A syntax
    // error then gives a discarded value, which the next test must catch before "rows" is looked
    // up.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array()) {
        *why = path + ": not a list of rows";
        return false;
    }
    // Keyed by row number, so the output is in row order whatever the order of the source, and a
    // second entry for a row shows as a failed emplace.
    std::map<int, std::string> lines;
    for (const nlohmann::json& entry : doc["rows"]) {
        if (!entry.is_object() || !entry.contains("row") || !entry["row"].is_number_integer() ||
            !entry.contains("name") || !entry["name"].is_string() || !entry.contains("description") ||
            !entry["description"].is_string()) {
            *why = path + ": a row needs \"row\", \"name\" and \"description\"";
            return false;
        }
        const int row = entry["row"].get<int>();
        const std::string name = platform::Utf8ToCp1252(entry["name"].get<std::string>());
        const std::string description = platform::Utf8ToCp1252(entry["description"].get<std::string>());
        // The range tests come first because the row indexes the type table in the same condition.
        // A '*' at the start of the table's file name marks a row without its own file.
        if (row < 0 || row >= sim::kObjectTypeCount || sim::ObjectTypeTable[row].fileName[0] != '*') {
            *why = path + ": row " + std::to_string(row) + " is not a row without a file of its own";
            return false;
        }
        // Tab and line break separate the fields and rows of the output, so a text holding one
        // would shift everything after it. A good entry for row 7 becomes "7", tab, "Luna|Moon",
        // tab, the description and a line feed.
        if (name.find('|') == std::string::npos || description.find('|') == std::string::npos ||
            (name + description).find_first_of("\t\r\n") != std::string::npos) {
            *why = path + ": row " + std::to_string(row) + " needs one line of \"Spanish|English\" each";
            return false;
        }
        if (!lines.emplace(row, std::to_string(row) + "\t" + name + "\t" + description + "\n").second) {
            *why = path + ": row " + std::to_string(row) + " twice";
            return false;
        }
    }
    // The loop above turns away rows that should have no texts here; this one finds the rows that
    // should have them and were left out.
    for (int i = 0; i < sim::kObjectTypeCount; ++i)
        if (sim::ObjectTypeTable[i].fileName[0] == '*' && !lines.count(i)) {
            *why = path + ": no texts for object type row " + std::to_string(i);
            return false;
        }
    bytes->clear();
    for (const auto& [row, line] : lines) bytes->insert(bytes->end(), line.begin(), line.end());
    return true;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, not "/name", which would point at the root. "content"
    // and "content/" both give "content/font.txt".
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool ReadSourceText(const std::string& path, std::string* text, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, &bytes)) {
        *why = "cannot read " + path;
        return false;
    }
    // The bytes are taken over unchanged, with no conversion of encoding or line ends, so the
    // parsers that get this text deal with those themselves.
    text->assign(bytes.begin(), bytes.end());
    return true;
}


bool BuildContent(const BuildOptions& options, std::map<std::string, std::vector<uint8_t>>* files,
                  BuildReport* report, std::string* why) {
    std::map<std::string, std::vector<uint8_t>> out;
    std::map<std::string, std::string> seen;
    std::string text;
    if (!ReadSourceText(JoinPath(options.sources, "font.txt"), &text, why)) return false;
    GlyphFont font;
    // The parser's messages give at most a line number, so the file name is put in front here.
    if (!ParseGlyphFont(text, &font, why)) {
        *why = "font.txt: " + *why;
        return false;
    }
    std::map<std::string, std::vector<uint8_t>> images;
    if (!BuildImages(font, &images, why)) return false;
    // The bytes are moved out of `images`, which is not read again after this loop.
    for (auto& [name, bytes] : images)
        if (!Add(&out, &seen, name, std::move(bytes), why)) return false;
    if (!Add(&out, &seen, "panel.bmp", BuildPanelBitmap(font), why)) return false;

    std::string objects = JoinPath(options.sources, "objects");
    std::vector<std::string> sources = platform::ListFolder(objects, "*.json");
    if (sources.empty()) {
        *why = "no object sources in " + objects;
        return false;
    }
    for (const std::string& source : sources) {
        if (!ReadSourceText(JoinPath(objects, source), &text, why)) return false;
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, true);
        // contains is false for anything but an object, so a source whose top level is a list or a
        // number also ends here.
        if (doc.is_discarded() || !doc.contains("designs") || !doc["designs"].is_array()) {
            *why = source + ": not JSON with a \"designs\" list";
            return false;
        }
        for (const nlohmann::json& design : doc["designs"]) {
            BuiltObject built;
            std::string err;
            bool ok = false;
            // A field of the wrong JSON type makes the library's conversions throw. Caught here,
            // it becomes an ordinary failure whose message names the source and the design.
            try {
                ok = BuildObject(design, &built, &err);
            } catch (const nlohmann::json::exception& e) {
                err = e.what();
            }
            if (!ok) {
                *why = source + ": " + design.value("name", std::string("?")) + ": " + err;
                return false;
            }
            for (const std::string& f : built.files) {
                // A design may list several file names, and each gets its own copy of the same
                // bytes; moving them would leave the second name with an empty file.
                if (!Add(&out, &seen, f, built.bytes, why)) return false;
                // Lines are added as objects are made, so after a failed build the report may hold
                // some although *files was not touched.
                report->lines.push_back(f + ": class " + std::to_string(built.objectClass) + ", " +
                                        std::to_string(built.facets) + " facets (" +
                                        std::to_string(built.facetsLowest) + " at the lowest detail)");
            }
        }
    }
    // Every row of the object type table that names a file of its own needs it.
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        const char* name = sim::ObjectTypeTable[i].fileName;
        // Rows with '*' get their texts from BuildDatabaseTexts instead, and an empty name asks
        // for nothing.
        if (name[0] == '*' || name[0] == '\0') continue;
        if (!seen.count(Upper(name))) {
            *why = "no design makes " + std::string(name) + " (object type row " + std::to_string(i) + ")";
            return false;
        }
    }
    // These three are required by name, whether or not the type table mentions them.
    for (const char* bare : {"cabina.ob3", "c1.ob3", "esfptr.ob3"})
        if (!seen.count(Upper(bare))) {
            *why = std::string("no design makes ") + bare;
            return false;
        }

    std::vector<uint8_t> texts;
    if (!BuildDatabaseTexts(JoinPath(options.sources, "database.json"), &texts, why)) return false;
    if (!Add(&out, &seen, "database.txt", std::move(texts), why)) return false;

    // Sounds may be left out by giving no folder, but a folder that is given must hold at least
    // one .wav file, so a wrong path cannot pass for a build without sound.
    if (!options.sounds.empty()) {
        std::vector<std::string> waves = platform::ListFolder(options.sounds, "*.wav");
        if (waves.empty()) {
            *why = "no sounds in " + options.sounds;
            return false;
        }
        for (const std::string& w : waves) {
            std::vector<uint8_t> bytes;
            if (!platform::ReadWholeFile(JoinPath(options.sounds, w), &bytes, audio::kMaxWaveFileBytes, why)) return false;
            if (!Add(&out, &seen, w, std::move(bytes), why)) return false;
        }
    }
    *files = std::move(out);
    return true;
}

bool PackContent(const std::map<std::string, std::vector<uint8_t>>& files, std::vector<uint8_t>* store,
                 std::string* why) {
    std::vector<foundation::StoreFile> list;
    // The map runs in byte order of the names, in which capitals precede small letters: "Z.bmp"
    // comes before "a.bmp".
    for (const auto& [name, bytes] : files) list.push_back({name, bytes});
    return foundation::BuildStore(list, store, why);
}

}  // namespace content
