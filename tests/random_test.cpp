#include "network/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Worked out by hand from state = state * 1103515245 + 12345 (mod 2^32),
// value = (state / 65536) mod 32768, starting from state 1.
TEST(Random, ReproducesTheFirstValuesOfTheSequence) {
    const std::vector<int32_t> expected = {16838, 5758, 10113, 17515, 31051, 5627,
                                           23010, 7419, 16212, 4086,  2749,  12767};
    Random random;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(random.next(), expected[i]) << "value " << i;
}

// A slip in the state's arithmetic that the first values hide shows up later.
TEST(Random, StaysOnTheSequenceOverALongRun) {
    Random random;
    int32_t value = 0;
    for (int i = 0; i < 100000; ++i) {
        value = random.next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
    EXPECT_EQ(value, 1101);
}

TEST(Random, TheProcessHasOneGenerator) { EXPECT_EQ(&processRandom(), &processRandom()); }

}  // namespace
