/*
 * Keeps the settings in memory as sections of name and value pairs and writes each change to
 * settings.ini at once. The first read or write loads the file through ParseSettings; a write
 * changes memory, then Save edits that one line in a freshly read copy of the file and replaces it
 * under a lock. ReadLine decides what a line means for both parsing and editing, so the two must
 * keep agreeing on sections and unreadable lines. Text is Windows-1252 in memory and UTF-8 on
 * disk, and names are compared without regard to case. All state sits in the single Store, which
 * SetConfigFolder resets.
 */
#include "platform/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files_native.h"
#include "platform/log.h"
#include "platform/text.h"

namespace platform {
namespace {

struct Store {
    // Set before the file is read, so a file that could not be read is not tried again at each
    // access.
    bool loaded = false;
    bool folderChosen = false;
    bool folderUsable = false;
    bool damaged = false;         // the file on disk had lines we could not read
    bool warnedWrite = false;
    std::string folder;           // native, UTF-8
    std::vector<SettingsSection> sections;
    bool (*hook)() = nullptr;
};

Store& TheStore() {
    static Store store;
    return store;
}

// The first variable that is set and not empty wins. ORVEX_CONFIG_DIR is used as it stands, while
// the others get a subfolder: HOME=/home/user gives /home/user/.config/orvex.
std::string DefaultFolder() {
    if (const char* env = std::getenv("ORVEX_CONFIG_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/orvex";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.config/orvex";
    }
    // Without HOME the account's own home folder, never the current folder.
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir) {
        return std::string(account->pw_dir) + "/.config/orvex";
    }
    return "/tmp/orvex-" + std::to_string(::getuid());
}

// Stripping '\r' as well lets files with Windows line ends read like any other.
std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
    return std::string(text.substr(b, e - b));
}

// Values that would not survive a plain "name=value" line are written quoted with escapes.
bool NeedsQuotes(std::string_view value) {
    // An empty value needs no quotes, since "name=" reads back as empty. Nor does a backslash
    // inside a plain value, because ReadLine undoes escapes only when the value starts with a
    // quote.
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

// Reverses Quote. The caller has already seen the opening quote; it is not tested here. On failure
// *out may hold part of the text, so ReadLine passes a scratch string.
bool Unquote(std::string_view text, std::string* out) {
    if (text.size() < 2 || text.back() != '"') return false;
    out->clear();
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            *out += c;
            continue;
        }
        // Fails when the backslash stands right before the closing quote, which would leave the
        // value without an end: in the four characters "a\" the index moves to 3, the last one.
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

// The pointer leads into the vector and goes stale as soon as a section is added, so look it up
// again after that.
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

namespace {

// What one line of the file says.
struct Line {
    enum Kind { Blank, Header, Value, Bad } kind = Blank;
    std::string name;   // of the section or the value
    std::string value;
    bool damaged = false;  // a header read despite a fault (no closing bracket)
};

Line ReadLine(const std::string& raw) {
    Line out;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') return out;
    if (line[0] == '[') {
        bool closed = line.back() == ']';
        // closed counts as 1 or 0, so the bracket is cut only where there is one: "[PAD]" and
        // "[PAD" both take 3 characters and give PAD.
        std::string name = Trim(std::string_view(line).substr(1, line.size() - 1 - closed));
        out.kind = name.empty() ? Line::Bad : Line::Header;
        out.name = name;
        out.damaged = !closed;
        return out;
    }
    // The first '=' divides the line, so a value may contain further ones but a name cannot.
    size_t eq = line.find('=');
    // Bad is the answer of each early return below; only a line that passes every test becomes a
    // Value.
    out.kind = Line::Bad;
    if (eq == std::string::npos) return out;
    out.name = Trim(std::string_view(line).substr(0, eq));
    out.value = Trim(std::string_view(line).substr(eq + 1));
    if (out.name.empty()) return out;
    if (!out.value.empty() && out.value.front() == '"') {
        std::string unquoted;
        if (!Unquote(out.value, &unquoted)) return out;
        out.value = unquoted;
    }
    out.kind = Line::Value;
    return out;
}

// A final line end does not start another line: "a\nb\n" gives two lines, and an empty text gives
// none.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// Only the value is ever quoted, so the name must be one that ReadLine gives back unchanged.
std::string ValueLine(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + (NeedsQuotes(value) ? Quote(value) : std::string(value));
}

// The file's text with one value set: its line replaced where it stands, else added at the
// end of its section, else in a new section at the end. Every other line, comments and
// lines that cannot be read included, stays as it was.
std::string SetValueInText(const std::string& text, std::string_view section, std::string_view name,
                           std::string_view value) {
    std::vector<std::string> lines = SplitLines(text);
    // Lines that cannot be read become comments, so the file reads whole from now on and
    // their text stays for the user (the original is kept whole beside it).
    bool inAnySection = false;
    for (std::string& raw : lines) {
        Line l = ReadLine(raw);
        if (l.kind == Line::Header) {
            inAnySection = true;
            if (l.damaged) raw = "[" + l.name + "]";
        } else if (l.kind == Line::Bad || (l.kind == Line::Value && !inAnySection)) {
            // A '[' line with no name ends the section here just as in ParseSettings, so the
            // values under it become comments too, rather than joining the section above.
            if (Trim(raw).front() == '[') inAnySection = false;
            raw = "; unreadable: " + raw;
        }
    }
    bool inSection = false;
    bool replaced = false;
    size_t insertAt = std::string::npos;  // after the last line of the section seen last
    for (size_t i = 0; i < lines.size(); ++i) {
        Line l = ReadLine(lines[i]);
        if (l.kind == Line::Header || (l.kind == Line::Bad && Trim(lines[i]).front() == '[')) {
            inSection = l.kind == Line::Header && EqualNoCase(l.name, section);
            if (inSection) insertAt = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (l.kind == Line::Value && EqualNoCase(l.name, name)) {
            lines[i] = ValueLine(name, value);  // a later line wins on reading: all agree
            replaced = true;
        }
        // Comments count as Blank, so a new value goes right after the last real line: with
        // "[PAD]", "A=F1", "" and "[X]", insertAt ends at 2, before the empty line. If the section
        // appears more than once, the last one gets the value.
        if (l.kind != Line::Blank) insertAt = i + 1;
    }
    if (!replaced) {
        if (insertAt != std::string::npos) {
            lines.insert(lines.begin() + long(insertAt), ValueLine(name, value));
        } else {
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(ValueLine(name, value));
        }
    }
    std::string out;
    // Each line gets its line end back, including a last line that had none.
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

}  // namespace

std::vector<SettingsSection> ParseSettings(std::string_view utf8, std::string_view fileName,
                                           bool* damaged) {
    std::vector<SettingsSection> sections;
    *damaged = false;
    std::string text = Utf8ToCp1252(utf8);
    std::string where(fileName);
    SettingsSection* current = nullptr;
    int lineNumber = 0;
    for (const std::string& raw : SplitLines(text)) {
        ++lineNumber;
        Line line = ReadLine(raw);
        if (line.kind == Line::Blank) continue;
        if (line.kind == Line::Header) {
            if (line.damaged) {
                LogWarning("%s:%d: section line without its ']' read as [%s]", where.c_str(), lineNumber,
                           line.name.c_str());
                *damaged = true;
            }
            // A section that appears twice is continued, not doubled. The vector grows only here,
            // and current is set anew straight after, so it never points into moved storage.
            current = FindIn(sections, line.name);
            if (!current) {
                sections.push_back({line.name, {}});
                current = &sections.back();
            }
            continue;
        }
        // A readable value that stands before the first section, or after an unreadable section
        // line, belongs nowhere and counts as damage too.
        if (line.kind == Line::Bad || !current) {
            bool header = Trim(raw).front() == '[';
            LogWarning("%s:%d: unreadable %s ignored (kept in the file)", where.c_str(), lineNumber,
                       header ? "section line" : "setting");
            *damaged = true;
            if (header) current = nullptr;
            continue;
        }
        bool replaced = false;
        for (auto& entry : current->second) {
            if (EqualNoCase(entry.first, line.name)) {
                entry.second = line.value;  // a later line wins, as a later write would
                replaced = true;
            }
        }
        if (!replaced) current->second.push_back({line.name, line.value});
    }
    return sections;
}

namespace {

constexpr int64_t kMaxSettingsFile = 1 << 20;  // far above any real settings file

enum class ReadResult { Read, Missing, Failed };

// Missing is kept apart from Failed: a missing file is simply an empty one that the first write
// creates, while after a failed read nothing may be written.
ReadResult ReadText(const std::string& path, std::string* utf8) {
    utf8->clear();
    if (!native::Exists(path)) return ReadResult::Missing;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!native::ReadWhole(path, &bytes, kMaxSettingsFile, &why)) {
        LogWarning("%s", why.c_str());
        return ReadResult::Failed;
    }
    utf8->assign(bytes.begin(), bytes.end());
    return ReadResult::Read;
}

void Load(Store& store) {
    if (store.loaded) return;
    store.loaded = true;
    if (!store.folderChosen) {
        store.folder = DefaultFolder();
        store.folderChosen = true;
    }
    // Reading never creates anything; a missing folder is made by the first write.
    store.folderUsable = true;
    std::string path = native::Resolved(SettingsFilePath());
    native::RemoveStaleTemporaries(path, 60);
    std::string utf8;
    ReadResult r = ReadText(path, &utf8);
    if (r == ReadResult::Failed) {
        // Writing now would replace a file we could not even read: keep changes in memory.
        LogWarning("cannot read %s; the default settings are used and changes are not saved",
                   path.c_str());
        store.folderUsable = false;
        return;
    }
    store.sections = ParseSettings(utf8, path, &store.damaged);
    if (store.damaged) LogWarning("%s is damaged; what could be read is used", path.c_str());
}

// Sets one value in the file: under the lock, the file as it is now is read again and only
// that value's line changes, so two writers lose nothing of each other's.
bool Save(Store& store, std::string_view section, std::string_view name, std::string_view value) {
    if (!store.folderUsable) return false;
    // Warns once per Store, however many writes fail, and gives the false that Save returns.
    auto fail = [&](const std::string& why) {
        if (!store.warnedWrite) {
            LogWarning("%s; settings changes are kept for this run only", why.c_str());
            store.warnedWrite = true;
        }
        return false;
    };
    // The folder comes first because the lock file is created inside it.
    if (!native::CreateFolders(store.folder, false)) return fail("cannot create the configuration folder " + store.folder);
    std::string path = native::Resolved(SettingsFilePath());
    int lock = native::Lock(path + ".lock");
    if (lock < 0) return fail("cannot lock " + path + ".lock");
    // Read again under the lock, because another process may have changed the file since Load.
    // From here on each way out has to release the lock.
    std::string utf8;
    ReadResult r = ReadText(path, &utf8);
    if (r == ReadResult::Failed) {
        native::Unlock(lock);
        return fail("cannot read " + path + " again before writing it");
    }
    bool damaged = false;
    ParseSettings(utf8, path, &damaged);
    std::vector<uint8_t> original(utf8.begin(), utf8.end());
    std::string keptAs;
    // The untouched bytes must be put aside before the replacement, since SetValueInText rewrites
    // damaged lines; without that copy the write is given up.
    if (damaged && !native::KeepDamagedCopy(path, &original, &keptAs)) {
        native::Unlock(lock);
        return fail("cannot keep a whole copy of the damaged " + path + ", so it is not replaced");
    }
    if (damaged) LogWarning("the damaged settings file is kept as %s", keptAs.c_str());
    std::string text = Cp1252ToUtf8(SetValueInText(Utf8ToCp1252(utf8), section, name, value));
    bool ok = native::ReplaceAtomically(path, text.data(), text.size(), store.hook);
    native::Unlock(lock);
    if (!ok) return fail("cannot write " + path);
    bool stillDamaged = false;
    std::vector<SettingsSection> now = ParseSettings(text, path, &stillDamaged);
    // Memory takes over what was just written, including values that other processes had put into
    // the file.
    store.sections = std::move(now);
    store.damaged = stillDamaged;
    return true;
}

}  // namespace

void SetConfigFolder(std::string_view folder) {
    Store& store = TheStore();
    // The hook outlives the reset; everything else, loaded sections included, is dropped, and the
    // next access loads from the new folder.
    auto hook = store.hook;
    store = Store{};
    store.hook = hook;
    store.folder = folder.empty() ? DefaultFolder() : std::string(folder);
    store.folderChosen = true;
}

std::string ConfigFolder() {
    Store& store = TheStore();
    // The default is worked out once and then kept, so later changes to the environment have no
    // effect until SetConfigFolder is called.
    if (!store.folderChosen) {
        store.folder = DefaultFolder();
        store.folderChosen = true;
    }
    return store.folder;
}

std::string SettingsFilePath() { return ConfigFolder() + "/settings.ini"; }

// Leaves *value alone when the section or name is not found, so a caller can preset its default.
bool ReadSettingValue(std::string_view section, std::string_view name, std::string* value) {
    Store& store = TheStore();
    Load(store);
    SettingsSection* found = FindSection(store, section);
    if (!found) return false;
    for (const auto& entry : found->second) {
        if (EqualNoCase(entry.first, name)) {
            *value = entry.second;
            return true;
        }
    }
    return false;
}

// Memory is changed before the disk, so the new value can be read back even when Save fails; false
// means that it was not written to the file.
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
    return Save(store, section, name, value);
}

std::vector<SettingsSection> AllSettings() {
    Store& store = TheStore();
    Load(store);
    return store.sections;
}

void SetSettingsWriteHook(bool (*beforeRename)()) { TheStore().hook = beforeRename; }

}  // namespace platform
