// The one random generator of the run (values 0 ... 32767). Every random draw of the
// simulation goes through it, so a mission seeded alike replays alike.
#pragma once

#include <cstdint>

namespace platform {

// Sets the generator's state.
void Srand(uint32_t seed);

// Next value, 0 ... 32767: state = state * 214013 + 2531011 (32-bit wrap), result = bits 16..30.
int Rand();

// The state itself, for tests and for saving a replay position.
uint32_t RandState();

}  // namespace platform
