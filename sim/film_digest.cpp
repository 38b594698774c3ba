/*
 * Boils the state of a universe down to one entry of hash bytes per tick and finds where two such
 * streams first part. AppendWorldDigest runs two tables of named hash functions over the world and
 * its occupied slots and appends the bytes. CompareDigests walks two streams in step through a
 * Reader each and uses the same tables to turn a differing byte back into a name, which
 * DescribeDifference puts into words. Writer and reader therefore depend on the order of the table
 * rows.
 */
#include "sim/film_digest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/random.h"
#include "sim/film.h"

namespace sim {

namespace {

constexpr char kMagic[8] = {'O', 'V', 'X', 'D', 'I', 'G', 'S', 'T'};
constexpr int kVersion = 1;

// FNV-1a over 32-bit words: cheap, and the same on every build.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    // Bytes go in lowest first by shifting, so the host's byte order does not matter; the
    // multiplication wraps modulo 2^64.
    void Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    // Hashes the bit pattern, not the value: 0.0 and -0.0 compare equal but hash differently.
    void Float(float f) {
        uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        Word(v);
    }
    void Vec(const foundation::Vec3& v) { Int(v.x), Int(v.y), Int(v.z); }
    void Mat(const foundation::Mat3& m) {
        for (int32_t e : m.m) Int(e);
    }
    // XORs all eight bytes of the hash into one. Unequal bytes prove that the values differ; equal
    // bytes do not quite prove that they agree, since different hashes can fold to the same byte.
    uint8_t Byte() const { return static_cast<uint8_t>(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24) ^ (h >> 32) ^ (h >> 40) ^ (h >> 48) ^ (h >> 56)); }
};

// Addresses change from run to run, so a reference to an object is hashed as its index.
int32_t SlotOf(const Universe& u, const SimObject* o) { return ObjectIndex(u, o); }

using ObjectField = void (*)(const Universe&, const SimObject&, Hash&);
using WorldField = void (*)(const Universe&, Hash&);

struct NamedObjectField {
    // CompareDigests reports this text as the differing field.
    const char* name;
    ObjectField hash;
};
struct NamedWorldField {
    const char* name;
    WorldField hash;
};

// What an object is made of, grouped so that a difference names a part a person can look up.
const NamedObjectField kObjectFields[] = {
    {"state", [](const Universe&, const SimObject& o, Hash& h) {
         h.Int(o.state), h.Int(o.typeId), h.Word(o.groupRef), h.Int(o.controller), h.Int(o.flightModel);
         h.Int(o.command), h.Int(o.scaleShift), h.Float(o.invScale);
     }},
    {"position", [](const Universe&, const SimObject& o, Hash& h) { h.Vec(o.pos); }},
    {"orientation", [](const Universe&, const SimObject& o, Hash& h) {
         h.Mat(o.orient), h.Vec(o.heading), h.Mat(o.orientReversed), h.Mat(o.orientTransposed);
         for (int32_t a : o.turnAngles) h.Int(a);
     }},
    {"sweep", [](const Universe&, const SimObject& o, Hash& h) {
         h.Vec(o.prevPos), h.Vec(o.midPos), h.Vec(o.quarterPos), h.Vec(o.threeQuarterPos);
     }},
    {"inputs", [](const Universe&, const SimObject& o, Hash& h) {
         h.Int(o.rollInput), h.Int(o.pitchInput), h.Int(o.yawInput), h.Int(o.throttle);
         h.Int(o.fireLaser), h.Int(o.selectAhead);
     }},
    {"target", [](const Universe& u, const SimObject& o, Hash& h) {
         h.Int(SlotOf(u, o.target)), h.Int(SlotOf(u, o.lastMissile)), h.Int(SlotOf(u, o.shooter));
         h.Int(o.incomingMissiles), h.Int(o.lastAttacker);
     }},
    {"params", [](const Universe&, const SimObject& o, Hash& h) {
         for (int32_t p : o.params) h.Int(p);
     }},
    {"pilot", [](const Universe&, const SimObject& o, Hash& h) {
         h.Int(o.aiState), h.Int(o.resumeState), h.Int(o.orderKind), h.Int(o.orderTarget), h.Int(o.aiTimer);
         h.Vec(o.destination), h.Int(o.radioCount);
     }},
    {"weapons", [](const Universe&, const SimObject& o, Hash& h) {
         h.Int(o.lifeLeft), h.Int(o.lockProgress), h.Int(o.lockCone), h.Int(o.lockTime);
         for (uint32_t t : o.turretTarget) h.Word(t);
         h.Int(o.turretCursor);
         for (int32_t t : o.turretTimer) h.Int(t);
         h.Int(o.gunCursor), h.Int(o.boltColour), h.Int(o.missileBay), h.Int(o.missileAlarmDelay);
     }},
    {"damage", [](const Universe&, const SimObject& o, Hash& h) {
         h.Int(o.deathPhase), h.Int(o.deathTimer), h.Int(o.wasHit), h.Int(o.hullHit), h.Int(o.hitClass);
         h.Int(o.sparkCount), h.Int(o.sparkSize), h.Int(o.flashSize);
         // Only the presence of a smoke pointer is hashed, never the address; the points count
         // even where there is no smoke.
         for (int k = 0; k < 5; ++k) h.Int(o.smoke[k] != nullptr), h.Vec(o.smokePoints[k]);
     }},
    {"jump", [](const Universe&, const SimObject& o, Hash& h) {
         h.Float(o.jumpProgress), h.Int(o.jumpState), h.Vec(o.jumpFrom), h.Vec(o.jumpTo), h.Vec(o.savedPos);
     }},
};

const NamedWorldField kWorldFields[] = {
    {"random", [](const Universe&, Hash& h) { h.Word(platform::RandState()); }},
    {"clock", [](const Universe& u, Hash& h) { h.Int(u.missionTime), h.Int(u.frameTime); }},
    {"objects", [](const Universe& u, Hash& h) {
         h.Int(u.objectCount), h.Int(u.missileSerial), h.Int(u.slotCursor), h.Int(u.lastMissileWarning);
     }},
    {"mission", [](const Universe& u, Hash& h) {
         const MissionRun& m = u.mission;
         h.Int(m.missionResult), h.Int(m.playerKills), h.Int(m.groupKills);
         h.Int(m.enemyLosses), h.Int(m.friendlyLosses);
     }},
};

// Adding or removing a row changes the count in the header, so the Reader refuses digests written
// before. Swapping rows or changing what one hashes leaves the counts alone, and only a new
// kVersion tells such digests apart.
constexpr int kObjectFieldCount = static_cast<int>(std::size(kObjectFields));
constexpr int kWorldFieldCount = static_cast<int>(std::size(kWorldFields));
// Eight bytes of magic and three 16-bit numbers: 8 + 3 * 2 = 14.
constexpr size_t kHeaderSize = 14;

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

// One tick's entry as read back.
struct TickEntry {
    uint32_t hash = 0;
    // Both pointers lead into the Reader's vector, so an entry lasts only as long as that vector
    // stays unchanged.
    const uint8_t* world = nullptr;
    int count = 0;
    const uint8_t* objects = nullptr;  // count entries of 3 + kObjectFieldCount bytes
};

struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = kHeaderSize;
    int objectFields = 0, worldFields = 0;
    bool ok = false;

    explicit Reader(const std::vector<uint8_t>& b) : bytes(b) {
        // The size is tested first, so the header bytes read below exist; an early return leaves
        // ok false.
        if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, 8) != 0) return;
        int version = b[8] | (b[9] << 8);
        objectFields = b[10] | (b[11] << 8);
        worldFields = b[12] | (b[13] << 8);
        // Once ok holds, the file's field counts equal the tables' sizes, which lets
        // CompareDigests index entries and names with the same number.
        ok = version == kVersion && objectFields == kObjectFieldCount && worldFields == kWorldFieldCount;
    }
    size_t ObjectSize() const { return 3 + static_cast<size_t>(objectFields); }
    bool AtEnd() const { return at >= bytes.size(); }
    // False when the entry runs past the data.
    bool Next(TickEntry* e) {
        // Hash, world bytes and object count: 4 + 4 + 1 = 9 with four world fields. With eleven
        // object fields an object takes 14 bytes, so an entry with two objects is 9 + 28 = 37
        // bytes long.
        size_t fixed = 4 + static_cast<size_t>(worldFields) + 1;
        // The subtraction cannot wrap: `at` starts within the data and moves only past entries
        // that fit.
        if (bytes.size() - at < fixed) return false;
        const uint8_t* p = bytes.data() + at;
        e->hash = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        e->world = p + 4;
        e->count = p[4 + worldFields];
        size_t body = static_cast<size_t>(e->count) * ObjectSize();
        if (bytes.size() - at - fixed < body) return false;
        e->objects = p + fixed;
        at += fixed + body;
        return true;
    }
};

}  // namespace

void AppendWorldDigest(const Universe& u, std::vector<uint8_t>* out) {
    if (out->empty()) {
        for (char c : kMagic) out->push_back(static_cast<uint8_t>(c));
        Put16(out, kVersion);
        Put16(out, kObjectFieldCount);
        Put16(out, kWorldFieldCount);
    }
    // Built apart from `out` because the entry's hash is written ahead of it.
    std::vector<uint8_t> entry;
    for (const NamedWorldField& f : kWorldFields) {
        // A fresh hash for each field keeps a difference in one from spreading to the bytes after
        // it.
        Hash h;
        f.hash(u, h);
        entry.push_back(h.Byte());
    }
    // The count is filled in after the loop; an index stays good when push_back moves the buffer,
    // a pointer would not.
    size_t countAt = entry.size();
    entry.push_back(0);
    int count = 0;
    // A slot number is stored in one byte, hence the limit of 256.
    for (size_t i = 0; i < u.objects.size() && i < 256; ++i) {
        const SimObject& o = u.objects[i];
        if (o.state == kSlotFree) continue;
        entry.push_back(static_cast<uint8_t>(i));
        Put16(&entry, static_cast<uint32_t>(FilmRef16(o)));
        for (const NamedObjectField& f : kObjectFields) {
            Hash h;
            f.hash(u, o, h);
            entry.push_back(h.Byte());
        }
        ++count;
    }
    entry[countAt] = static_cast<uint8_t>(std::min(count, 255));
    Hash whole;
    // The entry's hash covers the folded bytes, not the full field hashes, so a difference lost in
    // folding is missing here too.
    for (uint8_t b : entry) whole.Word(b);
    uint32_t hash = static_cast<uint32_t>(whole.h ^ (whole.h >> 32));
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(hash >> (8 * i)));
    for (uint8_t b : entry) out->push_back(b);
}

DigestDifference CompareDigests(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    DigestDifference d;
    Reader ra(a), rb(b);
    if (!ra.ok || !rb.ok) {
        d.found = d.damaged = true;
        return d;
    }
    // Runs until both digests end, even after a difference, to count the ticks of each; an
    // unreadable entry further on still marks the result damaged.
    for (int32_t tick = 1;; ++tick) {
        // Taken before Next, which moves the readers on.
        bool moreA = !ra.AtEnd(), moreB = !rb.AtEnd();
        TickEntry ea, eb;
        if (moreA && !ra.Next(&ea)) {
            d.found = d.damaged = true;
            return d;
        }
        if (moreB && !rb.Next(&eb)) {
            d.found = d.damaged = true;
            return d;
        }
        if (moreA) d.ticksA = tick;
        if (moreB) d.ticksB = tick;
        if (!moreA && !moreB) return d;
        if (d.found) continue;  // counting the rest of the ticks
        // Set before the comparison, so without a difference it ends as the last tick compared.
        d.tick = tick;
        // With 5 ticks in `a` and 7 in `b`, this reports tick 6, and the counts end as 5 and 7.
        if (moreA != moreB) {
            d.found = true;
            d.field = "tick count";
            continue;
        }
        if (ea.hash == eb.hash) continue;
        d.found = true;
        // The first object that differs, in slot order; else the first world field.
        int i = 0, j = 0;
        size_t size = ra.ObjectSize();
        // A merge of two lists sorted by slot. With slots 0, 2, 5 in `a` and 0, 5 in `b`, the
        // second step finds 2 below 5 and reports slot 2 as present in one only.
        while (i < ea.count || j < eb.count) {
            const uint8_t* oa = i < ea.count ? ea.objects + static_cast<size_t>(i) * size : nullptr;
            const uint8_t* ob = j < eb.count ? eb.objects + static_cast<size_t>(j) * size : nullptr;
            // When `ob` is null the loop condition guarantees `oa`.
            if (!ob || (oa && oa[0] < ob[0])) {
                d.slot = oa[0], d.ref16 = oa[1] | (oa[2] << 8), d.field = "present";
                break;
            }
            if (!oa || ob[0] < oa[0]) {
                d.slot = ob[0], d.ref16 = ob[1] | (ob[2] << 8), d.field = "present";
                break;
            }
            if (std::memcmp(oa, ob, size) != 0) {
                d.slot = oa[0], d.ref16 = oa[1] | (oa[2] << 8);
                // Checked before the fields, since another reference in the same slot means the
                // entries name different objects.
                if (oa[1] != ob[1] || oa[2] != ob[2]) {
                    d.field = "group reference";
                } else {
                    // Field bytes follow the slot and the two reference bytes; the first differing
                    // one in table order gives the name.
                    for (int f = 0; f < kObjectFieldCount; ++f)
                        if (oa[3 + f] != ob[3 + f]) {
                            d.field = kObjectFields[f].name;
                            break;
                        }
                }
                break;
            }
            ++i, ++j;
        }
        // No object differed, so the world bytes must tell; plain "world" remains if they agree as
        // well and only the stored hashes differ.
        if (d.slot < 0) {
            d.field = "world";
            for (int f = 0; f < kWorldFieldCount; ++f)
                if (ea.world[f] != eb.world[f]) {
                    d.field = std::string("world ") + kWorldFields[f].name;
                    break;
                }
        }
    }
}

std::string DescribeDifference(const DigestDifference& d) {
    // The order of the tests matters: damaged results also have `found` set, and a tick count
    // difference also has slot -1.
    if (!d.found) return "the world agrees";
    if (d.damaged) return "the world digest is damaged or of another version";
    char line[200];
    if (d.field == "tick count")
        std::snprintf(line, sizeof line, "tick %d: the film's digest holds %d ticks, the replay %d", d.tick, d.ticksA,
                      d.ticksB);
    else if (d.slot < 0)
        std::snprintf(line, sizeof line, "tick %d: %s", d.tick, d.field.c_str());
    else
        std::snprintf(line, sizeof line, "tick %d: object in slot %d (group %d, ship %d): %s", d.tick, d.slot,
                      d.ref16 & 0xFF, (d.ref16 >> 8) & 0xFF, d.field.c_str());
    return line;
}

}  // namespace sim
