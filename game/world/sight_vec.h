#pragma once
// Four floats in one register for the line-of-sight walk: x, y, z and a fourth lane that points
// and boxes hold at 1, so that a box test lane by lane holds in it. GCC's and Clang's vector types:
// SSE on x86-64, NEON on ARM, scalar code elsewhere.

#include "game/world/world_types.h"

#include <cstdint>

using SightVec = float __attribute__((vector_size(16)));
using SightMask = int32_t __attribute__((vector_size(16))); // lanes all ones or zero; or indices
using SightUnsigned = uint32_t __attribute__((vector_size(16)));

inline SightVec SightPoint(const Vec3f& p) { return SightVec{p.x, p.y, p.z, 1.0f}; }
inline SightVec SightSplat(float f) { return SightVec{f, f, f, f}; }
// Lane by lane what std::min(a, b) and std::max(a, b) give.
inline SightVec SightMin(SightVec a, SightVec b) { return b < a ? b : a; }
inline SightVec SightMax(SightVec a, SightVec b) { return a < b ? b : a; }
// `yes` when the condition holds, else `no`, without a branch.
inline SightVec SightSelect(bool condition, SightVec yes, SightVec no)
{
    const SightMask mask = SightMask{} - int32_t(condition);
    return SightVec((SightMask(yes) & mask) | (SightMask(no) & ~mask));
}
// Every lane of the mask set.
inline bool SightAll(SightMask m)
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(SightVec(m)) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}
