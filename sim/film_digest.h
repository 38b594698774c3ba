// The world digest of a film: one small entry per recorded tick, taken as each frame record is
// written (the world as it enters that tick's step), so a replay can say not only that it drifted
// but where: the first tick, the object (slot and group reference) and the field that differ.
//
// Side file (beside the film, FILM.digest), little-endian:
//   "OVXDIGST", u16 version (1), u16 object fields, u16 world fields;
//   per tick: u32 hash of the whole entry, one byte per world field, u8 objects, and per object
//   (every occupied slot, slot order): u8 slot, u16 16-bit film reference, one byte per field.
// A field byte is a hash of the values the field names: two worlds that agree give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/universe.h"

namespace sim {

// Appends the digest of `universe`'s world to `out` (the header first when `out` is empty).
void AppendWorldDigest(const Universe& universe, std::vector<uint8_t>* out);

// Where two digests first disagree.
struct DigestDifference {
    bool found = false;        // false: they agree over the ticks both hold
    bool damaged = false;      // a digest could not be read (the other fields say nothing)
    int32_t tick = 0;          // 1-based: the tick whose frame record the entry was taken at
    int32_t slot = -1;         // -1: a world field, or the tick count
    int32_t ref16 = -1;        // the object's 16-bit film reference (group low byte, ship high)
    std::string field;         // the field's name; "present" when the object is in one only
    int32_t ticksA = 0, ticksB = 0;  // entries in each
};

// The first difference between the recorded digest `a` and the replay's `b`. A digest that ends
// earlier than the other counts as a difference at the first tick it lacks.
DigestDifference CompareDigests(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// One line naming a difference, for people.
std::string DescribeDifference(const DigestDifference& d);

}  // namespace sim
