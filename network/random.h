// The platform's pseudo-random generator: integers 0 to 32767, never seeded,
// so every run draws the same sequence. It is the generator that the C
// standard gives as its example for rand, so a run repeats on any platform.
#pragma once

#include <cstdint>

class Random {
public:
    int32_t next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state / 65536u) % 32768u);
    }

private:
    uint32_t state = 1;
};

// The one generator of the process, shared by every random step.
Random& processRandom();
