#include "platform/settings_store.h"

#include <cstdlib>

#include "platform/files_native.h"
#include "platform/log.h"
#include "platform/text.h"

namespace platform {
namespace {

struct Store {
    bool loaded = false;
    bool folderChosen = false;
    bool folderUsable = false;
    bool damaged = false;         // the file on disk had lines we could not read
    bool warnedWrite = false;
    std::string folder;           // native, UTF-8
    std::string damagedText;      // the original bytes of a damaged file, kept until the first write
    std::vector<SettingsSection> sections;
    bool (*hook)() = nullptr;
};

Store& TheStore() {
    static Store store;
    return store;
}

std::string DefaultFolder() {
    if (const char* env = std::getenv("ORVEX_CONFIG_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/orvex";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.config/orvex";
    }
    return ".orvex";
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
    return std::string(text.substr(b, e - b));
}

// Values that would not survive a plain "name=value" line are written quoted with escapes.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) return false;
    if (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
        value.back() == '\t' || value.front() == '"') {
        return true;
    }
    for (char c : value) {
        if (c == '\n' || c == '\r' || c == '\0') return true;
    }
    return false;
}

std::string Quote(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

bool Unquote(std::string_view text, std::string* out) {
    if (text.size() < 2 || text.back() != '"') return false;
    out->clear();
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++i + 1 > text.size() - 1) return false;
        switch (text[i]) {
            case '\\': *out += '\\'; break;
            case '"': *out += '"'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case '0': *out += '\0'; break;
            default: return false;
        }
    }
    return true;
}

SettingsSection* FindIn(std::vector<SettingsSection>& sections, std::string_view name) {
    for (auto& section : sections) {
        if (EqualNoCase(section.first, name)) return &section;
    }
    return nullptr;
}

SettingsSection* FindSection(Store& store, std::string_view name) {
    return FindIn(store.sections, name);
}

}  // namespace

std::vector<SettingsSection> ParseSettings(std::string_view utf8, std::string_view fileName,
                                           bool* damaged) {
    std::vector<SettingsSection> sections;
    *damaged = false;
    std::string text = Utf8ToCp1252(utf8);
    std::string where(fileName);
    SettingsSection* current = nullptr;
    size_t pos = 0;
    int lineNumber = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(std::string_view(text).substr(pos, end - pos));
        ++lineNumber;
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            std::string name = Trim(std::string_view(line).substr(1, line.size() - 1 - (line.back() == ']')));
            if (line.back() != ']' || name.empty()) {
                LogWarning("%s:%d: unreadable section line ignored", where.c_str(), lineNumber);
                *damaged = true;
                current = nullptr;
                continue;
            }
            current = FindIn(sections, name);
            if (!current) {
                sections.push_back({name, {}});
                current = &sections.back();
            }
            continue;
        }
        size_t eq = line.find('=');
        std::string name = eq == std::string::npos ? "" : Trim(std::string_view(line).substr(0, eq));
        std::string value = eq == std::string::npos ? "" : Trim(std::string_view(line).substr(eq + 1));
        bool ok = current && !name.empty();
        if (ok && !value.empty() && value.front() == '"') {
            std::string unquoted;
            ok = Unquote(value, &unquoted);
            value = unquoted;
        }
        if (!ok) {
            LogWarning("%s:%d: unreadable setting ignored", where.c_str(), lineNumber);
            *damaged = true;
            continue;
        }
        bool replaced = false;
        for (auto& entry : current->second) {
            if (EqualNoCase(entry.first, name)) {
                entry.second = value;  // a later line wins, as a later write would
                replaced = true;
            }
        }
        if (!replaced) current->second.push_back({name, value});
    }
    return sections;
}

namespace {

void Load(Store& store) {
    if (store.loaded) return;
    store.loaded = true;
    if (!store.folderChosen) {
        store.folder = DefaultFolder();
        store.folderChosen = true;
    }
    store.folderUsable = native::CreateFolders(store.folder, false);
    if (!store.folderUsable) {
        LogWarning("cannot create the configuration folder %s; settings are not kept this run",
                   store.folder.c_str());
        return;
    }
    std::string path = SettingsFilePath();
    std::vector<uint8_t> bytes;
    if (!native::IsFile(path)) return;
    if (!native::ReadWhole(path, &bytes)) {
        // Writing now would replace a file we could not even read: keep changes in memory.
        LogWarning("cannot read %s; the default settings are used and changes are not saved",
                   path.c_str());
        store.folderUsable = false;
        return;
    }
    std::string utf8(bytes.begin(), bytes.end());
    store.sections = ParseSettings(utf8, path, &store.damaged);
    if (store.damaged) {
        store.damagedText = utf8;
        LogWarning("%s is damaged; what could be read is used", path.c_str());
    }
}

bool Save(Store& store) {
    if (!store.folderUsable) return false;
    std::string text;
    for (const auto& section : store.sections) {
        text += "[" + section.first + "]\n";
        for (const auto& [name, value] : section.second) {
            text += name + "=" + (NeedsQuotes(value) ? Quote(value) : value) + "\n";
        }
        text += "\n";
    }
    std::string utf8 = Cp1252ToUtf8(text);
    std::string path = SettingsFilePath();
    if (store.damaged && !store.damagedText.empty()) {
        // The user's damaged file is kept once, so replacing it loses nothing.
        std::string keep = path + ".damaged";
        if (native::WriteWhole(keep, store.damagedText.data(), store.damagedText.size())) {
            LogWarning("the damaged settings file was kept as %s", keep.c_str());
            store.damagedText.clear();
        }
    }
    bool ok = native::ReplaceAtomically(path, utf8.data(), utf8.size(), store.hook);
    if (!ok && !store.warnedWrite) {
        LogWarning("cannot write %s; settings changes are kept for this run only", path.c_str());
        store.warnedWrite = true;
    }
    if (ok) store.damaged = false;
    return ok;
}

}  // namespace

void SetConfigFolder(std::string_view folder) {
    Store& store = TheStore();
    auto hook = store.hook;
    store = Store{};
    store.hook = hook;
    store.folder = folder.empty() ? DefaultFolder() : std::string(folder);
    store.folderChosen = true;
}

std::string ConfigFolder() {
    Store& store = TheStore();
    if (!store.folderChosen) {
        store.folder = DefaultFolder();
        store.folderChosen = true;
    }
    return store.folder;
}

std::string SettingsFilePath() { return ConfigFolder() + "/settings.ini"; }

bool ReadSettingValue(std::string_view section, std::string_view name, std::string* value) {
    Store& store = TheStore();
    Load(store);
    SettingsSection* found = FindSection(store, section);
    if (!found) {
        store.sections.push_back({std::string(section), {}});
        Save(store);
        return false;
    }
    for (const auto& entry : found->second) {
        if (EqualNoCase(entry.first, name)) {
            *value = entry.second;
            return true;
        }
    }
    return false;
}

bool WriteSettingValue(std::string_view section, std::string_view name, std::string_view value) {
    Store& store = TheStore();
    Load(store);
    SettingsSection* found = FindSection(store, section);
    if (!found) {
        store.sections.push_back({std::string(section), {}});
        found = &store.sections.back();
    }
    bool replaced = false;
    for (auto& entry : found->second) {
        if (EqualNoCase(entry.first, name)) {
            entry.second = std::string(value);
            replaced = true;
        }
    }
    if (!replaced) found->second.push_back({std::string(name), std::string(value)});
    return Save(store);
}

std::vector<SettingsSection> AllSettings() {
    Store& store = TheStore();
    Load(store);
    return store.sections;
}

void SetSettingsWriteHook(bool (*beforeRename)()) { TheStore().hook = beforeRename; }

}  // namespace platform
