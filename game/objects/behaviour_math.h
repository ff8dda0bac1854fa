#pragma once
// The angle helpers of the objects: the direction from one point to another in the X-Z plane and
// the sine and cosine lookups in the Engine's 630-entry tables (i * 0.01 radians).

#include <array>

inline constexpr float kTwoPi = 6.2831853f;
inline constexpr float kPi = 3.14159265f;

using AngleTable = std::array<float, 630>;

// The angle of (x2 - x1, z2 - z1): acos(dx / l) when asin(dz / l) >= 0, else -acos(dx / l);
// 0 for equal points. Range -pi ... pi.
float AngleTo(double x1, double z1, double x2, double z2);

// The table entry of angle a brought into 0 ... 2 pi; 0 for |a| above 1e8 or not a number.
float TableLookupReduced(const AngleTable& table, float a);

// The same, inline for angles within a turn of 0 ... 2 pi (the object vertex pass looks up four
// a vertex): one addition or subtraction of 2 pi, as the stepped reduction would make.
inline float TableLookup(const AngleTable& table, float a)
{
    if (a < 0.0f && a >= -kTwoPi)
        a += kTwoPi;
    else if (a >= kTwoPi && a < 2.0f * kTwoPi)
        a -= kTwoPi;
    else if (!(a >= 0.0f && a < kTwoPi))
        return TableLookupReduced(table, a);
    const int i = static_cast<int>(a * 100.0f);
    return table[std::size_t(i < int(table.size()) ? i : int(table.size()) - 1)];
}

// Fills the tables with sin and cos of i * 0.01.
void BuildAngleTables(AngleTable& sine, AngleTable& cosine);
