#pragma once
// The bonuses of a finished level as the score screen shows them (the main loop adds the same
// values to the score when the screen is left for the level selection).

#include <cstdint>

struct ScoreBonuses {
    int32_t level = 0;
    uint32_t time = 0;
    int32_t life = 0;
    int32_t finalScore = 0;
};

// 2100 for a level finished at once, falling linearly to 100 at the par time, 0 at or after it
// (unsigned 32-bit arithmetic).
uint32_t TimeBonus(uint32_t levelTimeMs, int32_t parTimeSec);
ScoreBonuses ComputeScoreBonuses(int32_t score, int32_t levelNumber, uint32_t levelTimeMs, int32_t parTimeSec,
                                 uint8_t startHealth, uint8_t health);
