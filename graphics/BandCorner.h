#pragma once
// How a thick band, reaching lw to each side of its centre line, turns at a corner of that
// line. The polygon outline and the immediate-mode polyline both join their edges here, so
// they turn alike.
#include <cmath>

#include "Geometry.h"

namespace ol {

// The farthest a mitre may reach from its corner, in line widths (the band's half-width).
// Stroking libraries commonly stop at 4 too: corners sharper than about 29 degrees.
constexpr float OL_MITRE_LIMIT = 4.0f;

// Offsets from a corner to the band's A side; the B side lies at minus the offset. The band
// arriving ends at the corner +/- arrive and the band leaving starts at the corner +/- leave.
// They are one and the same offset (one pair of band vertices) unless the corner is bevelled,
// which takes two pairs.
struct BandCorner {
    Vec2D arrive;
    Vec2D leave;
    bool bevelled = false;
};

// dirIn: the unit direction of travel along the edge that arrives; back: the unit vector from
// the next point back to the corner. A corner whose mitre stays within OL_MITRE_LIMIT line
// widths gets the mitre, on the corner's bisector and lw away from both edges. A straight run
// has no bisector and takes the square offset across the edge that leaves. A sharper corner,
// up to a full turn back whose mitre would be endless, is bevelled: the arriving band ends
// square across its edge and the leaving band starts square across its own.
inline BandCorner JoinBandCorner(const Vec2D& dirIn, const Vec2D& back, float lw) {
    auto across = [&] {
        const float ulen = back.GetMagnitude();
        return Vec2D(lw * -back.y / ulen, lw * back.x / ulen);
    };
    BandCorner corner;
    const Vec2D b = dirIn + back;
    const float blen = b.GetMagnitude();
    if (blen > -OL_NEAR_ZERO && blen < OL_NEAR_ZERO) {
        corner.arrive = corner.leave = across();
        return corner;
    }

    Vec2D bn = b;
    bn /= blen;
    if ((dirIn.x - back.x) * (bn.y - back.y) - (dirIn.y - back.y) * (bn.x - back.x) > 0.0f) {
        bn = Vec2D(-bn.x, -bn.y);
    }
    // The mitre reaches lw / |m| from the corner.
    const float m = dirIn.y * bn.x - dirIn.x * bn.y;
    if (std::fabs(m) * OL_MITRE_LIMIT < 1.0f) {
        corner.arrive = Vec2D(lw * dirIn.y, -lw * dirIn.x);
        corner.leave = across();
        corner.bevelled = true;
        return corner;
    }
    corner.arrive = corner.leave = Vec2D(bn.x * lw / m, bn.y * lw / m);
    return corner;
}

}  // namespace ol
