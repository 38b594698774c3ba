/*
 * Converts a mission's scenery between the in-memory record and its stored form, for files, byte
 * arrays and the mission list. Reading passes from the load functions through ReadFirstRecord,
 * which checks the tag, to sceneryRead, where ReadPayload fills a freshly cleared record that is
 * cleared again on failure. A Reader travels with the stream and keeps the first reason for
 * failure. sceneryWrite follows the same field order, so a layout change has to be made on both
 * sides and tied to the version. Object types are stored by name through the shared gTypeNames
 * table, which must be registered before sceneries are read or written.
 */
#include "assets/scenery.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/mixer.h"
#include "foundation/data_files.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace assets {
namespace {

// Borrowed, and null until SetObjectTypeNames is called, so each use tests it first.
const ObjectTypeNames* gTypeNames = nullptr;

// Four 32-bit words and the 256-byte label: 16 + 256 = 272.
constexpr int kMarkerBytes = 272;
// The fixed part of a page: text length, pointer word, highlight count and 16 highlights, 19 words
// of 4 bytes. The page's text follows and is not counted here.
constexpr int kPageBytes = 76;
constexpr int kMessageBytes = 164;
static_assert(sizeof(SceneryMessage) == kMessageBytes && sizeof(BriefingMarker) == 272, "stored as raw records");
constexpr int32_t kTypeNameMarker = -1;  // u16 0xFFFF: the object type follows by name
constexpr int32_t kNoTypeIndex = -2;     // written for a group without an object
// The 16-bit reads are signed: 0x8000 would come back as -32768 and be refused as a negative
// length, so the writer cuts its texts at 32767 bytes.
constexpr int32_t kMaxStoredLength = 0x7FFF;  // a u16 length above this reads negative

// Bytes left in the stream, to refuse lengths that a damaged file cannot hold before
// anything is allocated for them.
int64_t RemainingBytes(const RecordStream& stream) {
    if (!isOpen(stream)) return 0;
    // A memory stream knows its size; for a file the rest is worked out from the file size and the
    // current position, and a failure of either call counts as nothing left.
    if (stream.mode == kStreamMemory) return std::max(0, stream.size - stream.position);
    int64_t total = platform::FileSize(stream.file);
    int64_t at = platform::SeekFile(stream.file, 0, platform::SeekFrom::Current);
    return total < 0 || at < 0 ? 0 : std::max<int64_t>(0, total - at);
}

// Keeps the failure reason of a read and the truncation state of the stream.
struct Reader {
    // Stream and reason are borrowed from the caller; why may be null, and then a failure shows
    // only in the returned false.
    RecordStream& stream;
    std::string* why;
    bool failed = false;

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // Only the first failure writes its reason, so an outer check that fails afterwards cannot
        // replace the more exact message from further in. The result is false in every case, which
        // lets callers return the call itself.
        if (!failed && why) {
            char text[256];
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof text, format, args);
            va_end(args);
            *why = text;
        }
        failed = true;
        return false;
    }
    // The plain reads report nothing themselves. Callers test this after a batch of them, which
    // relies on atEnd staying set once a read has run out of data.
    bool Truncated() const { return stream.atEnd != 0; }
    int32_t U16() { return read16(stream); }
    int32_t I32() { return read32(stream); }
    foundation::Vec3 V3() {
        foundation::Vec3 v;
        v.x = read32(stream);
        v.y = read32(stream);
        v.z = read32(stream);
        return v;
    }
    // The size is that of the whole field and must be at least 1. The last byte is given up to the
    // terminator, so a 20-byte name keeps at most 19 characters.
    void Text(char* field, int32_t size) {
        readBytes(stream, field, size);
        field[size - 1] = '\0';  // a damaged file may leave it unterminated
    }
    bool Count(const char* what, int32_t value, int32_t limit) {
        // The limit itself is allowed, since it is the size of the array that the count will
        // index. The check has to come before the loop that uses the count.
        if (value < 0 || value > limit) return Fail("%s %d is outside 0 ... %d", what, value, limit);
        return true;
    }
    bool Bytes(const char* what, int32_t length, std::string* out) {
        if (length < 0) return Fail("%s length %d is negative", what, length);
        // Compared with what is left before the string grows, so a damaged length costs no memory.
        // A length of 0 passes and gives an empty string.
        if (length > RemainingBytes(stream)) return Fail("the record ends inside the %s", what);
        out->assign(static_cast<size_t>(length), '\0');
        return readBytes(stream, out->data(), length) || Fail("the record ends inside the %s", what);
    }
};

// Declared ahead because the two script functions call each other: a pair inside the items opens a
// new sequence one level deeper.
bool ScriptItems(Reader& r, int depth, int32_t* value);

// One sequence: items up to the tag 0. *value gets the value of a tag-10 opening item.
bool ScriptSequence(Reader& r, int depth, int32_t* value) {
    // Each level is a nested call, so this bound keeps a damaged file from exhausting the stack.
    // Depth starts at 0; 64 is still accepted and 65 fails.
    if (depth > kMaxScriptNesting) return r.Fail("a script expression nests deeper than %d", kMaxScriptNesting);
    return ScriptItems(r, depth, value);
}

// Steps over every item by its tag and keeps only the value of an opening tag 10. The tags 10, 7
// (as 32 bits), 0 give 7; the tags 5, 10, 7, 0, 0 give 0, because the 7 belongs to the pair's
// first sequence and the opening item is the pair.
bool ScriptItems(Reader& r, int depth, int32_t* value) {
    bool first = true;
    int32_t result = 0;
    for (;;) {
        int32_t tag = r.U16();
        // Tested before the tag is compared with 0, so whatever a read past the end returns is not
        // mistaken for the closing tag.
        if (r.Truncated()) return r.Fail("the record ends inside a script expression");
        if (tag == 0) break;
        switch (tag) {
            case 1:
                skipBytes(r.stream, 4);
                break;
            case 4: {
                int32_t n = r.U16();
                if (n < 0) return r.Fail("a script text length %d is negative", n);
                skipBytes(r.stream, n);
                break;
            }
            case 5: {
                // A pair: its first sequence, then its second, which is the rest of this one
                // and ends with it.
                int32_t ignored = 0;
                // The nested call consumes its own closing 0. The loop then goes on with the
                // second sequence, whose 0 closes this level too; the value of the first is
                // dropped.
                if (!ScriptSequence(r, depth + 1, &ignored)) return false;
                break;
            }
            case 8: {
                int32_t n = r.U16();
                if (n < 0 || n > kMaxScriptNameLength) {
                    return r.Fail("a script name of %d bytes is longer than %d", n, kMaxScriptNameLength);
                }
                skipBytes(r.stream, n);
                break;
            }
            case 10: {
                int32_t v = r.I32();
                if (first) result = v;
                break;
            }
            default:
                break;  // a tag without data
        }
        // Catches an item whose data was cut off, before the next tag is read.
        if (r.Truncated()) return r.Fail("the record ends inside a script expression");
        first = false;
    }
    *value = result;
    return true;
}

// Reads one group in the order WriteGroup stores it, with older layouts handled by version. It
// checks counts and lengths only; a group cut short between them is caught by ReadPayload after
// the return.
bool ReadGroup(Reader& r, Group& g, int32_t version) {
    g.shipCount = r.U16();
    if (!r.Count("ship count", g.shipCount, kMaxShips)) return false;
    g.side = r.U16();
    g.formation = r.U16();
    g.caution = r.U16();
    g.spacing = r.U16();
    g.leader = r.U16();
    g.position = r.V3();
    g.facingPoint = r.V3();
    int32_t type = r.U16();
    if (type == kTypeNameMarker) {
        int32_t length = r.U16();
        if (length < 0 || length > kMaxTypeNameLength) {
            return r.Fail("an object type name of %d bytes is longer than %d", length, kMaxTypeNameLength);
        }
        // Zero-filled and one byte longer than the longest name, so the name is terminated even at
        // 127 bytes. The lookup uses the text up to the first NUL.
        char name[kMaxTypeNameLength + 1] = {};
        readBytes(r.stream, name, length);
        int row = FindObjectTypeRow(std::string_view(name, std::strlen(name)));
        // An unknown name becomes row 0 instead of failing the read.
        type = row < 0 ? 0 : row;
    }
    g.objectType = type;
    r.Text(g.name, sizeof g.name);
    g.waypointCount = r.U16();
    if (!r.Count("waypoint count", g.waypointCount, kMaxWaypoints)) return false;
    for (int i = 0; i < g.waypointCount; ++i) {
        g.waypointOrder[i] = r.U16();
        g.waypoints[i].position = r.V3();
        g.waypoints[i].parameter = r.U16();
        g.waypoints[i].targetGroup = r.I32();
    }
    g.activeAtStart = r.U16();
    g.homeGroup = r.U16();
    g.reserve = r.U16();
    if (!r.Bytes("group text", r.U16(), &g.text)) return false;
    // Before version 259 a parameter took 16 bits, since then 32. All 50 are stored in both cases,
    // without a count.
    for (int32_t& p : g.parameters) p = version < 259 ? r.U16() : r.I32();
    if (version >= 257) {
        g.navPointCount = r.U16();
        if (!r.Count("navigation point count", g.navPointCount, kMaxNavPoints)) return false;
        // All eight points are on disk whatever navPointCount says, so the loop must run over the
        // whole array or the fields after it would be read from the wrong place.
        for (foundation::Vec3& v : g.navPoints) v = r.V3();
    }
    if (version >= 261) g.hasPlayer = r.U16();

    int rows = gTypeNames ? gTypeNames->rowCount : 0;
    // With no table registered rows is 0, so every index from 0 up becomes 10. Negative indices
    // pass unchanged and mean no object.
    if (g.objectType >= rows) g.objectType = kTypeIndexFallback;
    // Runs after the fallback above, so an index beyond the table takes the defaults of the
    // fallback row. The defaults go through a local array; if the type cannot be loaded, the
    // parameters from the file stay.
    if (version < 258 && g.objectType >= 0 && gTypeNames && gTypeNames->defaultParameters) {
        int32_t defaults[kGroupParameters];
        if (gTypeNames->defaultParameters(g.objectType, defaults)) {
            std::memcpy(g.parameters, defaults, sizeof defaults);
        }
    }
    return true;
}

bool ReadBriefing(Reader& r, Briefing& b, const SceneryReadOptions& options) {
    int32_t markerCount = r.U16();
    int32_t pageCount = r.U16();
    if (markerCount < 0 || pageCount < 0) return r.Fail("a briefing count is negative");
    // Checked before anything is reserved, in 64 bits so the products cannot overflow. Two markers
    // and one page need at least 2 x 272 + 76 = 620 bytes; page texts are checked one by one
    // later.
    if (static_cast<int64_t>(markerCount) * kMarkerBytes + static_cast<int64_t>(pageCount) * kPageBytes >
        RemainingBytes(r.stream)) {
        return r.Fail("the record ends inside the briefing");
    }
    b.markerCapacity = markerCount + 10;
    b.markers.reserve(static_cast<size_t>(b.markerCapacity) + 2);
    for (int i = 0; i < markerCount; ++i) {
        BriefingMarker m;
        m.icon = r.I32();
        m.x = r.I32();
        m.y = r.I32();
        m.number = r.I32();
        r.Text(m.label, sizeof m.label);
        // 20/48 is 5/12: a stored 240 becomes 100, and -100 becomes -41. The product is formed in
        // 64 bits so large stored values do not overflow. WriteBriefing stores coordinates as they
        // are held, so a tool that reads in order to write back needs scaling off.
        if (options.scaleMarkers) {
            // Stored in a space 12/5 times the drawn map; division truncates toward zero.
            m.x = static_cast<int32_t>(static_cast<int64_t>(m.x) * 20 / 48);
            m.y = static_cast<int32_t>(static_cast<int64_t>(m.y) * 20 / 48);
        }
        b.markers.push_back(m);
    }
    b.pages.reserve(static_cast<size_t>(pageCount) + 2);
    for (int i = 0; i < pageCount; ++i) {
        BriefingPage page;
        int32_t textLength = r.I32();
        r.I32();  // the text pointer of the writer's memory: meaningless on disk
        page.highlightCount = r.I32();
        for (int32_t& h : page.highlights) h = r.I32();
        // The 16 highlights have a fixed size on disk, so they can be read before their count is
        // checked; the check protects later users of the count.
        if (!r.Count("highlighted marker count", page.highlightCount, kMaxPageHighlights)) return false;
        if (textLength != 0 && !r.Bytes("page text", textLength, &page.text)) return false;
        b.pages.push_back(std::move(page));
    }
    return true;
}

// Reads the fields in stored order, and the version decides which exist: navigation points from
// 257, messages from 260, the groups' hasPlayer from 261. Fields that a version lacks keep the
// values sceneryInit gave them.
bool ReadPayload(Reader& r, Scenery& s, const SceneryReadOptions& options) {
    s.version = r.U16();
    // A newer layout is unknown here, so it is refused before any field is interpreted; older
    // versions are accepted.
    if (s.version > kSceneryVersion) return r.Fail("version %d is newer than %d", s.version, kSceneryVersion);
    s.gameMode = r.U16();
    s.setting = r.I32();
    readBytes(r.stream, s.reserved, sizeof s.reserved);
    s.groupCount = r.U16();
    if (!r.Count("group count", s.groupCount, kMaxGroups)) return false;
    for (int i = 0; i < s.groupCount; ++i) {
        if (!ReadGroup(r, s.groups[i], s.version)) return false;
        // Tested after every group so that the message can name the group where the data ended.
        if (r.Truncated()) return r.Fail("the record ends inside group %d", i);
    }
    s.playerSlotCount = r.U16();
    if (!r.Count("player slot count", s.playerSlotCount, kMaxPlayerSlots)) return false;
    for (int i = 0; i < s.playerSlotCount; ++i) {
        s.playerSlotGroup[i] = r.U16();
        s.playerSlotShip[i] = r.U16();
        s.playerSlotValue[i] = r.U16();
    }
    s.eventCount = r.U16();
    if (!r.Count("event count", s.eventCount, kMaxEvents)) return false;
    for (int i = 0; i < s.eventCount; ++i) {
        SceneryEvent& e = s.events[i];
        e.triggerKind = r.U16();
        e.triggerRef = r.I32();
        e.triggerValue = r.I32();
        e.actionKind = r.U16();
        e.actionRef = r.I32();
        e.actionValue = r.I32();
        // The expression has no stored length, so it must be walked to its closing tag to find the
        // next event. Only its value is kept.
        if (!ScriptSequence(r, 0, &e.scriptValue)) return false;
    }
    s.goalCount = r.U16();
    if (!r.Count("goal count", s.goalCount, kMaxGoals)) return false;
    for (int i = 0; i < s.goalCount; ++i) {
        s.goals[i].kind = r.I32();
        s.goals[i].reference = r.I32();
    }
    r.Text(s.title, sizeof s.title);
    if (!r.Bytes("description", r.U16(), &s.description)) return false;
    // Only the value 1 announces a briefing; with any other the next field follows directly.
    if (r.U16() == 1) {
        s.briefing.emplace();
        if (!ReadBriefing(r, *s.briefing, options)) return false;
    }
    if (s.version >= 260) {
        s.messageCount = r.U16();
        if (!r.Count("message count", s.messageCount, kMaxMessages)) return false;
        for (int i = 0; i < s.messageCount; ++i) {
            SceneryMessage& m = s.messages[i];
            r.Text(m.soundName, sizeof m.soundName);
            r.Text(m.text, sizeof m.text);
            m.soundHandle = r.I32();
        }
    }
    // Covers the reads that had no check of their own, such as slots, goals, title and messages.
    // Without it a shortened record could pass as complete.
    if (r.Truncated()) return r.Fail("the record ends early");
    return true;
}

// Replaces each stored handle according to the first character of the sound name: an empty name
// gives -1, a leading digit a packed number list, anything else a sound loaded into the mixer. A
// sound file whose name begins with a digit would therefore be taken for a list.
void ResolveMessages(Scenery& s) {
    // Comes before the loop so that it does not release the sounds loaded there, and runs even for
    // a scenery without messages.
    audio::ReleaseScenerySounds(audio::gSoundMixer);
    for (int i = 0; i < s.messageCount; ++i) {
        SceneryMessage& m = s.messages[i];
        std::string_view name(m.soundName, std::strlen(m.soundName));
        if (name.empty()) {
            m.soundHandle = -1;
        } else if (name[0] >= '0' && name[0] <= '9') {
            m.soundHandle = packSoundList(name);
        } else {
            audio::SoundSample* sample = audio::LoadScenerySound(audio::gSoundMixer, name);
            m.soundHandle = sample ? sample->index : -1;
        }
    }
}

void WriteV3(RecordStream& s, const foundation::Vec3& v) {
    write32(s, v.x);
    write32(s, v.y);
    write32(s, v.z);
}

// Keeps a count in memory within its array. The caller writes the clamped value and loops over the
// same value, so the stored count matches the records behind it.
int32_t Clamp(int32_t value, int32_t limit) { return std::clamp(value, 0, limit); }

// Prefers the file name to the row number, so a stored group still finds its type when the table's
// rows are in another order.
void WriteObjectType(RecordStream& s, int32_t type) {
    int rows = gTypeNames ? gTypeNames->rowCount : 0;
    if (type >= 0 && type < rows) {
        const char* name = gTypeNames->fileName(type);
        int32_t length = static_cast<int32_t>(std::min<size_t>(std::strlen(name), kMaxTypeNameLength));
        write16(s, kTypeNameMarker);
        write16(s, length);
        writeBytes(s, name, length);
    } else if (type >= 0) {
        // No row to name: the index form, which the reader maps beyond the table to row 10.
        write16(s, std::min(type, kMaxStoredLength));
    } else {
        // All negative types are written as -2, because -1 would read back as the marker that a
        // name follows.
        write16(s, kNoTypeIndex);
    }
}

// Writes the current layout, with 32-bit parameters, navigation points and hasPlayer. The ship
// pointers and groupIndex are run-time values and are left out.
void WriteGroup(RecordStream& s, const Group& g) {
    write16(s, g.shipCount);
    write16(s, g.side);
    write16(s, g.formation);
    write16(s, g.caution);
    write16(s, g.spacing);
    write16(s, g.leader);
    WriteV3(s, g.position);
    WriteV3(s, g.facingPoint);
    WriteObjectType(s, g.objectType);
    writeBytes(s, g.name, sizeof g.name);
    int32_t waypoints = Clamp(g.waypointCount, kMaxWaypoints);
    write16(s, waypoints);
    for (int i = 0; i < waypoints; ++i) {
        write16(s, g.waypointOrder[i]);
        WriteV3(s, g.waypoints[i].position);
        write16(s, g.waypoints[i].parameter);
        write32(s, g.waypoints[i].targetGroup);
    }
    write16(s, g.activeAtStart);
    write16(s, g.homeGroup);
    write16(s, g.reserve);
    // The length is cut first and then used for both the length field and the bytes, so a text
    // over 32767 bytes loses its end but the stream stays in step.
    int32_t textLength = static_cast<int32_t>(std::min<size_t>(g.text.size(), kMaxStoredLength));
    write16(s, textLength);
    writeBytes(s, g.text.data(), textLength);
    for (int32_t p : g.parameters) write32(s, p);
    write16(s, Clamp(g.navPointCount, kMaxNavPoints));
    // Writes all eight points regardless of the count, as ReadGroup expects.
    for (const foundation::Vec3& v : g.navPoints) WriteV3(s, v);
    write16(s, g.hasPlayer);
}

// Both counts come first, since the reader uses them to check the size of everything that follows.
// markerCapacity is not stored; ReadBriefing derives it from the marker count.
void WriteBriefing(RecordStream& s, const Briefing& b) {
    int32_t markers = static_cast<int32_t>(std::min<size_t>(b.markers.size(), kMaxStoredLength));
    int32_t pages = static_cast<int32_t>(std::min<size_t>(b.pages.size(), kMaxStoredLength));
    write16(s, markers);
    write16(s, pages);
    for (int i = 0; i < markers; ++i) {
        const BriefingMarker& m = b.markers[i];
        write32(s, m.icon);
        write32(s, m.x);
        write32(s, m.y);
        write32(s, m.number);
        writeBytes(s, m.label, sizeof m.label);
    }
    for (int i = 0; i < pages; ++i) {
        const BriefingPage& p = b.pages[i];
        auto textLength = static_cast<int32_t>(std::min<size_t>(p.text.size(), INT32_MAX));
        write32(s, textLength);
        write32(s, 0);  // where the text pointer stood; zero keeps saved files reproducible
        write32(s, p.highlightCount);
        for (int32_t h : p.highlights) write32(s, h);
        writeBytes(s, p.text.data(), textLength);
    }
}

}  // namespace

// Keeps the pointer and copies nothing, so the table must stay alive for as long as it is
// registered.
void SetObjectTypeNames(const ObjectTypeNames* names) { gTypeNames = names; }

const ObjectTypeNames* GetObjectTypeNames() { return gTypeNames; }

// Searches in row order, so the lowest row wins when two rows share a name.
int FindObjectTypeRow(std::string_view name) {
    if (!gTypeNames || !gTypeNames->fileName) return -1;
    for (int row = 0; row < gTypeNames->rowCount; ++row) {
        const char* candidate = gTypeNames->fileName(row);
        if (candidate && platform::EqualNoCase(candidate, name)) return row;
    }
    return -1;
}

// The assignment also drops texts, briefing, run-time ship pointers and the chosen player slot.
void sceneryInit(Scenery& scenery) {
    scenery = Scenery{};
    scenery.setting = kNewScenerySetting;
}

// Leaves counts, title and the other fixed fields alone, so a caller that wants an empty scenery
// calls sceneryInit afterwards.
void sceneryRelease(Scenery& scenery) {
    for (Group& g : scenery.groups) g.text = std::string();
    scenery.description = std::string();
    scenery.briefing.reset();
}

// Changes the scenery it writes: the version becomes current and the reserved bytes are zeroed.
// The record start must be marked before the tag is written, and endRecord must come last.
void sceneryWrite(Scenery& scenery, RecordStream& s) {
    markRecordStart(s);
    write16(s, kTagScenery);
    scenery.version = kSceneryVersion;
    write16(s, scenery.version);
    write16(s, scenery.gameMode);
    write32(s, scenery.setting);
    std::memset(scenery.reserved, 0, sizeof scenery.reserved);
    writeBytes(s, scenery.reserved, sizeof scenery.reserved);
    int32_t groups = Clamp(scenery.groupCount, kMaxGroups);
    write16(s, groups);
    for (int i = 0; i < groups; ++i) WriteGroup(s, scenery.groups[i]);
    int32_t slots = Clamp(scenery.playerSlotCount, kMaxPlayerSlots);
    write16(s, slots);
    for (int i = 0; i < slots; ++i) {
        write16(s, scenery.playerSlotGroup[i]);
        write16(s, scenery.playerSlotShip[i]);
        write16(s, scenery.playerSlotValue[i]);
    }
    int32_t events = Clamp(scenery.eventCount, kMaxEvents);
    write16(s, events);
    for (int i = 0; i < events; ++i) {
        const SceneryEvent& e = scenery.events[i];
        write16(s, e.triggerKind);
        write32(s, e.triggerRef);
        write32(s, e.triggerValue);
        write16(s, e.actionKind);
        write32(s, e.actionRef);
        write32(s, e.actionValue);
        // This is the lone closing tag 0, which ScriptItems reads back as the value 0.
        write16(s, 0);  // an empty script expression
    }
    int32_t goals = Clamp(scenery.goalCount, kMaxGoals);
    write16(s, goals);
    for (int i = 0; i < goals; ++i) {
        write32(s, scenery.goals[i].kind);
        write32(s, scenery.goals[i].reference);
    }
    writeBytes(s, scenery.title, sizeof scenery.title);
    int32_t descriptionLength =
        static_cast<int32_t>(std::min<size_t>(scenery.description.size(), kMaxStoredLength));
    write16(s, descriptionLength);
    writeBytes(s, scenery.description.data(), descriptionLength);
    write16(s, scenery.briefing ? 1 : 0);
    if (scenery.briefing) WriteBriefing(s, *scenery.briefing);
    int32_t messages = Clamp(scenery.messageCount, kMaxMessages);
    write16(s, messages);
    for (int i = 0; i < messages; ++i) {
        const SceneryMessage& m = scenery.messages[i];
        writeBytes(s, m.soundName, sizeof m.soundName);
        writeBytes(s, m.text, sizeof m.text);
        write32(s, m.soundHandle);
    }
    endRecord(s);
}

// On failure *value is left as it was. No reason is passed on, since the Reader gets a null why.
bool scriptValue(RecordStream& stream, int32_t* value) {
    Reader r{stream, nullptr};
    int32_t result = 0;
    if (!ScriptSequence(r, 0, &result)) return false;
    *value = result;
    return true;
}

// Each number shifts the earlier ones up by 256: "1,2,3" gives (1 x 256 + 2) x 256 + 3 = 66051.
// Only 32 bits are kept, so a fifth number pushes the first one out.
int32_t packSoundList(std::string_view list) {
    uint32_t packed = 0;
    size_t i = 0;
    while (i < list.size()) {
        size_t end = list.find_first_of(",;:", i);
        if (end == std::string_view::npos) end = list.size();
        std::string_view token = list.substr(i, end - i);
        i = end + 1;
        // "3,,15" thus gives 783, the same as "3,15". A token without digits is not skipped: it
        // counts as 0 and still shifts, so "3,x" gives 768.
        if (token.empty()) continue;  // runs of separators count as one
        // The token's decimal value as atoi reads it: blanks, a sign, then digits.
        size_t k = 0;
        while (k < token.size() && (token[k] == ' ' || token[k] == '\t')) ++k;
        bool negative = false;
        if (k < token.size() && (token[k] == '-' || token[k] == '+')) negative = token[k++] == '-';
        uint32_t number = 0;
        while (k < token.size() && token[k] >= '0' && token[k] <= '9') number = number * 10 + (token[k++] - '0');
        // Negation in unsigned arithmetic wraps without undefined behaviour: "1,-1" gives 256 - 1
        // = 255.
        if (negative) number = 0u - number;
        packed = packed * 256u + number;  // wraps as 32-bit arithmetic does
    }
    return static_cast<int32_t>(packed);
}

// Clears the record first because ReadPayload fills it in place and skips what the version lacks;
// leftovers would otherwise show through.
bool sceneryRead(Scenery& scenery, RecordStream& stream, std::string* why, const SceneryReadOptions& options) {
    sceneryRelease(scenery);
    sceneryInit(scenery);
    Reader r{stream, why};
    if (!ReadPayload(r, scenery, options)) {
        sceneryRelease(scenery);
        sceneryInit(scenery);
        return false;
    }
    // Reached only after a complete read, so a damaged record neither releases nor loads sounds.
    if (options.resolveSounds) ResolveMessages(scenery);
    return true;
}

namespace {

// The scenery is first touched after the tag has matched, so Empty and NotScenery leave it
// unchanged. A tag cut off by the end of the data counts as Empty too.
SceneryLoad ReadFirstRecord(RecordStream& stream, Scenery& scenery, std::string* why,
                            const SceneryReadOptions& options) {
    if (atEndOfData(stream)) return SceneryLoad::Empty;
    int32_t tag = read16(stream);
    if (stream.atEnd) return SceneryLoad::Empty;
    if (tag != kTagScenery) {
        if (why) *why = "the first record is not a scenery (tag " + std::to_string(tag) + ")";
        return SceneryLoad::NotScenery;
    }
    SceneryLoad result = sceneryRead(scenery, stream, why, options) ? SceneryLoad::Loaded : SceneryLoad::Invalid;
    skipTrailer(stream);
    return result;
}

}  // namespace

SceneryLoad loadSceneryFile(std::string_view path, Scenery& scenery, std::string* why) {
    RecordStream stream;
    if (!openRead(stream, path)) {
        if (why) *why = "cannot open the file";
        return SceneryLoad::CannotOpen;
    }
    // The empty braces select the default options: markers are scaled and sounds resolved.
    SceneryLoad result = ReadFirstRecord(stream, scenery, why, {});
    close(stream);
    return result;
}

SceneryLoad sceneryFromBytes(const uint8_t* data, size_t size, Scenery& scenery, std::string* why,
                             const SceneryReadOptions& options) {
    RecordStream stream;
    openReadFromBytes(stream, data, size);
    SceneryLoad result = ReadFirstRecord(stream, scenery, why, options);
    close(stream);
    return result;
}

SceneryLoad loadSceneryPath(std::string_view path, Scenery& scenery, std::string* why) {
    // A path that does not exist as given is passed on to the data-file layer, which also reports
    // the failure if nothing is found there.
    if (!platform::FileExists(path)) return loadSceneryFile(path, scenery, why);
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!platform::ReadWholeFile(path, &bytes, kMaxSceneryFileBytes, &problem)) {
        // The platform's message is converted because *why is handed out as UTF-8.
        if (why) *why = platform::Cp1252ToUtf8(problem);
        return SceneryLoad::CannotOpen;
    }
    return sceneryFromBytes(bytes.data(), bytes.size(), scenery, why);
}

// The scenery is not const because sceneryWrite updates its version and reserved bytes. The bytes
// have to be fetched before the stream is closed.
std::vector<uint8_t> sceneryToBytes(Scenery& scenery) {
    RecordStream stream;
    createMemory(stream);
    sceneryWrite(scenery, stream);
    std::vector<uint8_t> bytes = memoryWithEndTag(stream);
    close(stream);
    return bytes;
}

std::vector<MissionListItem> listMissions() {
    std::vector<MissionListItem> items;
    std::string main = foundation::MainFolder();
    // One record serves all files; it lives on the heap because its fixed arrays make it large for
    // the stack.
    auto scratch = std::make_unique<Scenery>();
    sceneryInit(*scratch);
    for (const std::string& name : platform::ListFolder(main + "missions", "*.scn")) {
        std::string path = main + "missions\\" + name;
        // Cleared for every file, so one that is not a scenery shows nothing of another.
        sceneryRelease(*scratch);
        sceneryInit(*scratch);
        std::string why;
        // Default options apply, so each file that loads also passes through ResolveMessages. A
        // mission to be flown must have its own scenery loaded after the list is built.
        SceneryLoad result = loadSceneryFile(path, *scratch, &why);
        if (result == SceneryLoad::Invalid) {
            platform::LogWarning("%s: damaged scenery, not listed: %s", platform::ShownPath(path).c_str(), why.c_str());
        }
        // A file whose first record is something else stays in the list, with the empty title and
        // description of the cleared record.
        if (result != SceneryLoad::Loaded && result != SceneryLoad::NotScenery) continue;
        items.push_back({path, scratch->title, scratch->description});
    }
    sceneryRelease(*scratch);
    return items;
}

}  // namespace assets
