/*
 * Converts X-Z directions to angles, and angles to entries of tables that BuildAngleTables must
 * have filled first, truncating to steps of 0.01 radian without interpolation.
 */
#include "game/objects/behaviour_math.h"

#include <cmath>

float AngleTo(double x1, double z1, double x2, double z2)
{
    double dx = x2 - x1;
    double dz = z2 - z1;
    // Equal points would divide by a zero length below.
    if (dx == 0 && dz == 0)
        return 0.0f;
    double l = std::sqrt(dx * dx + dz * dz);
    double a = std::acos(dx / l);
    return static_cast<float>(std::asin(dz / l) >= 0 ? a : -a);
}

float TableLookupReduced(const AngleTable& table, float a)
{
    // Negated so that a value that is not a number fails as well.
    if (!(a <= 1e8f && a >= -1e8f))
        return 0.0f;
    if (a >= kTwoPi || a < 0.0f) {
        // A few turns are stepped as the game always did; far angles are reduced in one go.
        if (a < 64.0f && a > -64.0f) {
            while (a >= kTwoPi)
                a -= kTwoPi;
            // A tiny negative angle may round to 2 pi itself, which gives index 628, still inside
            // the table.
            while (a < 0.0f)
                a += kTwoPi;
        } else {
            a = std::fmod(a, kTwoPi);
            if (a < 0.0f)
                a += kTwoPi;
        }
    }
    int i = static_cast<int>(a * 100.0f);
    if (i < 0)
        i = 0;
    if (i >= int(table.size()))
        i = int(table.size()) - 1;
    return table[std::size_t(i)];
}

void BuildAngleTables(AngleTable& sine, AngleTable& cosine)
{
    for (std::size_t i = 0; i < sine.size(); ++i) {
        sine[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
        cosine[i] = static_cast<float>(std::cos(static_cast<double>(i) * 0.01));
    }
}
