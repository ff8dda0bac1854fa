#include "game/ui/menu_score.h"

uint32_t TimeBonus(uint32_t levelTimeMs, int32_t parTimeSec)
{
    uint32_t par = static_cast<uint32_t>(parTimeSec);
    // A par time whose milliseconds wrap to 0 (a broken level file) gives no bonus, not a division
    // by zero.
    if (levelTimeMs >= par * 1000u || par * 1000u == 0)
        return 0;
    return (par * 2'000'000u - levelTimeMs * 2000u) / (par * 1000u) + 100u;
}

ScoreBonuses ComputeScoreBonuses(int32_t score, int32_t levelNumber, uint32_t levelTimeMs, int32_t parTimeSec,
                                 uint8_t startHealth, uint8_t health)
{
    ScoreBonuses b;
    b.level = levelNumber * 200;
    b.time = TimeBonus(levelTimeMs, parTimeSec);
    b.life = 2 * (static_cast<int32_t>(startHealth) - static_cast<int32_t>(health));
    b.finalScore = static_cast<int32_t>(static_cast<uint32_t>(score + b.level) + b.time) + b.life;
    return b;
}
