#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/view.h"

namespace sim::test {
namespace {

// Slots 0 ... n-1 listed in slot order, each at camera-space depth z[slot], sorted once.
std::vector<int32_t> SortedSlots(const std::vector<int32_t>& z) {
    auto view = std::make_unique<View>();
    const int n = static_cast<int>(z.size());
    for (int i = 0; i < n; ++i) {
        view->cameraSpacePos[i].z = z[i];
        view->drawOrder[i] = i;
    }
    view->drawCount = n;
    DrawListSort(view.get(), n);
    return {view->drawOrder, view->drawOrder + n};
}

// Entries of equal depth end where the quicksort's exchanges leave them: the order the
// renderer draws ties in, which a film's frames depend on.
TEST(DrawListSortTest, TiesKeepTheirPlaces) {
    std::vector<int32_t> few;
    for (int i = 0; i < 60; ++i) few.push_back((i * 37) % 11 - 5);
    const struct {
        const char* name;
        std::vector<int32_t> z;
        std::vector<int32_t> slots;
    } cases[] = {
        {"under six: exchange passes only", {5, -5, 5, 3, -3}, {0, 1, 2, 3, 4}},
        {"signs and ties", {7, -7, 0, 3, 7, -3, 3, 0, 9, -9, 1, 7}, {8, 9, 4, 11, 1, 0, 6, 5, 3, 10, 7, 2}},
        {"all equal", {4, 4, 4, 4, 4, 4, 4, 4, 4}, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"rising pairs", {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10},
         {19, 18, 17, 15, 16, 13, 14, 12, 11, 10, 9, 8, 7, 5, 6, 3, 4, 2, 1, 0}},
        {"sixty over eleven depths", few,
         {11, 55, 19, 22, 52, 30, 33, 41, 44, 0,  8,  25, 5,  27, 3,  49, 36, 47, 38, 58,
          14, 16, 28, 50, 13, 2,  35, 17, 6,  57, 24, 46, 39, 42, 9,  10, 20, 21, 53, 43,
          31, 32, 54, 51, 56, 45, 1,  7,  12, 18, 23, 29, 34, 40, 59, 4,  37, 48, 15, 26}},
    };
    for (const auto& c : cases) EXPECT_EQ(SortedSlots(c.z), c.slots) << c.name;
}

}  // namespace
}  // namespace sim::test
