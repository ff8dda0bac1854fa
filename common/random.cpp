/*
 * Holds the run's one shared generator, seeded with 1 on first use.
 */
#include "common/random.h"

Random15& GameRandom()
{
    static Random15 generator;
    return generator;
}
