/*
 * Cuts convex polygons by planes and measures their area. ClipWinding() first gives every corner
 * its value against the plane, shifted by the margin, and settles the uncut and wholly rejected
 * cases; only a polygon with corners beyond the tolerance on both sides is walked edge by edge.
 * That walk builds its result in a local winding, so input and output may be the same object.
 */
#include "tools/level/level_winding.h"

namespace levelc {

namespace {

// The axis of an axial plane, or -1.
int AxialAxis(const PlaneD& plane)
{
    for (int a = 0; a < 3; ++a)
        if (std::fabs(plane.n[a]) == 1.0)
            return a;
    return -1;
}

} // namespace

bool ClipWinding(const Winding& in, const PlaneD& plane, double margin, Winding& out, bool keepInPlane)
{
    double v[kMaxWindingPoints];
    bool anyInside = false, anyOutside = false;
    for (int i = 0; i < in.count; ++i) {
        v[i] = plane.Value(in.p[i]) + margin;
        anyInside |= v[i] > kOnPlane;
        anyOutside |= v[i] < -kOnPlane;
    }
    if (!anyOutside) {
        if (!anyInside && !keepInPlane)
            return false;
        if (&out != &in)
            out = in;
        return true;
    }
    if (!anyInside)
        return false;
    const int axis = AxialAxis(plane);
    Winding w;
    for (int i = 0; i < in.count; ++i) {
        const int j = i + 1 == in.count ? 0 : i + 1;
        if (v[i] >= -kOnPlane) {
            if (w.count == kMaxWindingPoints)
                return out = in, true;
            w.p[w.count++] = in.p[i];
        }
        // A corner within the tolerance is on neither side, so its edges add no second point
        // beside it. Strictly opposite signs also keep the divisor below away from zero.
        if ((v[i] > kOnPlane && v[j] < -kOnPlane) || (v[i] < -kOnPlane && v[j] > kOnPlane)) {
            if (w.count == kMaxWindingPoints)
                return out = in, true;
            const double t = v[i] / (v[i] - v[j]);
            const Vec3& a = in.p[i];
            const Vec3& b = in.p[j];
            Vec3& q = w.p[w.count++];
            q = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
            // Replaces the interpolated coordinate, which may carry rounding. The normal is 1 or
            // -1, so multiplying equals dividing: n = -1, d = -64 and no margin give 64.
            if (axis >= 0)
                q[axis] = (plane.d - margin) * plane.n[axis];
        }
    }
    if (w.count < 3)
        return false;
    out = w;
    return true;
}

double WindingArea2(const Winding& w)
{
    Vec3 sum{0, 0, 0};
    for (int i = 1; i + 1 < w.count; ++i) {
        const Vec3 c = Cross(Sub(w.p[i], w.p[0]), Sub(w.p[i + 1], w.p[0]));
        sum = {sum[0] + c[0], sum[1] + c[1], sum[2] + c[2]};
    }
    return std::sqrt(Dot(sum, sum));
}

} // namespace levelc
