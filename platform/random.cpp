/*
 * Steps one shared 32-bit state by a linear congruential formula; after Srand(1) the first Rand()
 * gives 41.
 */
#include "platform/random.h"

namespace platform {
namespace {
uint32_t gState = 1;
}

void Srand(uint32_t seed) { gState = seed; }

int Rand() {
    gState = gState * 214013u + 2531011u;
    return static_cast<int>((gState >> 16) & 32767u);
}

uint32_t RandState() { return gState; }

}  // namespace platform
