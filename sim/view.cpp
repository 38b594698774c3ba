/*
 * Turns world positions into camera space and keeps each view's draw list ordered from farthest to
 * nearest. Insertion, removal and sorting share two arrays: cameraSpacePos, indexed by slot, and
 * drawOrder, which holds the slots. Positions must be stored before sorting, because depth is read
 * from them and never recomputed here.
 */
#include "sim/view.h"

#include <cstdlib>
#include <utility>

#include "foundation/engine.h"
#include "sim/object_types.h"

namespace sim {

using foundation::Vec3;
using foundation::Wrap32;

void ViewInit(View* view) {
    *view = View{};
    // Runs after the reset, which would otherwise wipe the camera values set here.
    render::ViewInit(*view);
}

Vec3 CameraSpacePosition(const View& view, Vec3 pos, int32_t objectClass) {
    Vec3 d = foundation::Sub3(pos, view.cameraPos);
    int shift = (objectClass == kClassFighter || objectClass == kClassMissile)
                    ? foundation::gEngine.zoomShift & 31
                    : 3;
    d = {Wrap32(int64_t{d.x} << shift), Wrap32(int64_t{d.y} << shift),
         Wrap32(int64_t{d.z} << shift)};
    // Halves all three components together until each fits ±32768, then scales the result back by
    // the same shift. An x offset of 10000 shifted by 3 is 80000, halved twice to 20000 with s =
    // 2; the low s bits are lost.
    int s = 0;
    auto outside = [](int32_t c) { return c < -32768 || c > 32768; };
    while (outside(d.x) || outside(d.y) || outside(d.z)) {
        d.x >>= 1; d.y >>= 1; d.z >>= 1;
        ++s;
    }
    auto dot = [&d](Vec3 axis) {
        return Wrap32(((int64_t{axis.x} * d.x) >> 15) + ((int64_t{axis.y} * d.y) >> 15) +
                      ((int64_t{axis.z} * d.z) >> 15));
    };
    Vec3 c{dot(view.right), dot(view.up), dot(view.forward)};
    return {Wrap32(int64_t{c.x} << s), Wrap32(int64_t{c.y} << s), Wrap32(int64_t{c.z} << s)};
}

namespace {

int64_t Depth(const View& view, int32_t slot) {
    // Widened first, so negating the lowest int32 value cannot overflow. Points behind the camera
    // rank by distance like those in front.
    int64_t z = view.cameraSpacePos[slot].z;
    return z < 0 ? -z : z;
}

// The draw list being sorted with each entry's depth beside it, so that a comparison reads
// the depth in place; every swap moves both.
struct SortList {
    int32_t* order;
    int64_t* depth;
    void Swap(int a, int b) const {
        std::swap(order[a], order[b]);
        std::swap(depth[a], depth[b]);
    }
};

// Quicksort on the middle entry, leaving ranges under six entries for the exchange passes.
void QuickSortRanges(SortList list, int low, int high) {
    while (high - low + 1 >= 6) {
        int64_t pivot = list.depth[(low + high) / 2];
        int i = low, j = high;
        while (i <= j) {
            while (list.depth[i] > pivot) ++i;
            while (list.depth[j] < pivot) --j;
            // Equal indices also swap, so both move on and the loop ends.
            if (i <= j) list.Swap(i++, j--);
        }
        // Recurse into the smaller side so the depth stays logarithmic.
        if (j - low < high - i) {
            QuickSortRanges(list, low, j);
            low = i;
        } else {
            QuickSortRanges(list, i, high);
            high = j;
        }
    }
}

}  // namespace

// Expects a list already in order. Equal depths go after existing ones: inserting 500 into 900,
// 500, 100 lands at index 2.
void DrawListInsert(View* view, int32_t slot, Vec3 cameraSpace) {
    if (slot < 0 || slot >= kMaxObjects || view->drawCount >= kMaxObjects) return;
    view->cameraSpacePos[slot] = cameraSpace;
    int64_t depth = Depth(*view, slot);
    int at = 0;
    while (at < view->drawCount && Depth(*view, view->drawOrder[at]) >= depth) ++at;
    for (int i = view->drawCount; i > at; --i) view->drawOrder[i] = view->drawOrder[i - 1];
    view->drawOrder[at] = slot;
    ++view->drawCount;
}

bool DrawListRemove(View* view, int32_t slot) {
    for (int i = 0; i < view->drawCount; ++i) {
        if (view->drawOrder[i] != slot) continue;
        // Closes the gap by shifting, which preserves the depth order.
        for (int k = i + 1; k < view->drawCount; ++k) view->drawOrder[k - 1] = view->drawOrder[k];
        --view->drawCount;
        return true;
    }
    return false;
}

void DrawListSort(View* view, int32_t count) {
    // The bound protects the fixed depth array below.
    if (count > kMaxObjects || count < 2) return;
    int64_t depth[kMaxObjects];
    for (int i = 0; i < count; ++i) depth[i] = Depth(*view, view->drawOrder[i]);
    const SortList list = {view->drawOrder, depth};
    QuickSortRanges(list, 0, count - 1);
    // Exchange passes finish the small ranges the quicksort left.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // Strict comparison matters: swapping equal depths would repeat the passes forever.
        for (int i = 0; i + 1 < count; ++i)
            if (depth[i] < depth[i + 1]) {
                list.Swap(i, i + 1);
                swapped = true;
            }
    }
}

}  // namespace sim
