/*
 * One generator, built on the first call, serves every later caller.
 */
#include "network/random.h"

Random& processRandom() {
    static Random generator;
    return generator;
}
