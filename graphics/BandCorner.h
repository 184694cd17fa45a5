#pragma once
// How a thick band, reaching lw to each side of its centre line, turns at a corner of that
// line. The polygon outline and the immediate-mode polyline both join their edges here, so
// they turn alike.
#include <cmath>
#include <cstdint>

#include "Geometry.h"

namespace ol {

// The farthest a mitre may reach from its corner, in line widths (the band's half-width).
// Stroking libraries commonly stop at 4 too: corners sharper than about 29 degrees.
constexpr float OL_MITRE_LIMIT = 4.0f;

enum class BandJoin : std::uint8_t {
    // One pair of band vertices on the bisector, lw away from both edges.
    Mitre,
    // Bevelled: both bands share the inner point where their inner edges cross, and each
    // keeps its square end on the outer side; the outer wedge between those ends is filled
    // once, and nothing overlaps.
    Inner,
    // Bevelled where the inner point would lie past the end of an edge, or past the inner
    // vertex of a corner at its other end that turns the same way: the band drawn to it would
    // fold, and a band stopped short of it would leave part of the other one bare. Both bands
    // keep their square ends, overlapping on the inner side, and the outer wedge is filled
    // from the corner point.
    Square,
    // A turn exactly back: the bands lie on one line and have no inner side. Both keep their
    // square ends; there is no wedge.
    Reversal,
};

// Offsets from a corner to the band's edges on its A side (the side of (d.y, -d.x) for the
// direction of travel d) and its B side. The band arriving ends at the corner plus arriveA and
// arriveB, the band leaving starts at the corner plus leaveA and leaveB; for a mitre they are
// one pair, arriveA = leaveA = -arriveB.
struct BandCorner {
    Vec2D arriveA, arriveB;
    Vec2D leaveA, leaveB;
    BandJoin join = BandJoin::Mitre;
    // Which side of a bevelled corner holds the outer wedge (for Inner and Square).
    bool outerOnA = false;

    bool Bevelled() const { return join != BandJoin::Mitre; }

    // The offset pairs (A side, B side) that a quad strip passes through at the corner, from
    // the end of the band arriving to the start of the one leaving. Each quad between two of
    // them is a triangle (a pair shares a vertex with the next) or has no area, so no quad
    // crosses itself and the wedge is covered once.
    template <typename Emit>
    void StripPairs(Emit&& emit) const {
        emit(arriveA, arriveB);
        if (join == BandJoin::Mitre) return;
        if (join == BandJoin::Square) {
            const Vec2D centre;
            if (outerOnA) {
                emit(arriveA, centre);
                emit(leaveA, centre);
            } else {
                emit(centre, arriveB);
                emit(centre, leaveB);
            }
        }
        emit(leaveA, leaveB);
    }
};

// How far along both its edges a corner's inner vertex lies from it: the foot of its mitre, or
// of the point where its bevelled bands' inner edges would cross. Positive when the inner side
// is the edges' A side, negative for B; 0 for a straight run or a turn exactly back. (dirIn and
// back as for JoinBandCorner.)
inline float InnerFoot(const Vec2D& dirIn, const Vec2D& back, float lw) {
    const Vec2D b = dirIn + back;
    const float blen = b.GetMagnitude();
    const float turnToA = back.y * dirIn.x - back.x * dirIn.y;
    if (blen < OL_NEAR_ZERO || turnToA == 0.0f) return 0.0f;
    // lw / tan(half the corner's angle), from the sine and cosine of the half angle.
    const float foot = lw * (1.0f + back.x * dirIn.x + back.y * dirIn.y) / std::fabs(turnToA);
    return turnToA > 0.0f ? foot : -foot;
}

// The part of an edge of length len that a corner at one end, whose InnerFoot is foot, may
// take for its inner vertex, when the corner at the other end has InnerFoot other (0 for an
// open end). Corners that turn the same way have their inner vertices on the same edge of the
// band between them, and a band whose inner edge ran back between them would fold.
inline float EdgeRoom(float len, float foot, float other) {
    const bool sameSide = (foot > 0.0f && other > 0.0f) || (foot < 0.0f && other < 0.0f);
    return sameSide ? len - std::fabs(other) : len;
}

// dirIn: the unit direction of travel along the edge that arrives, arriveRoom the part of it
// the corner may take (its length, or EdgeRoom); back: the unit vector from the next point back
// to the corner, leaveRoom the part of that edge the corner may take. A corner whose mitre
// stays within OL_MITRE_LIMIT line widths gets the mitre, on the corner's bisector and lw away
// from both edges. A straight run has no bisector and takes the square offset across the edge
// that leaves. A sharper corner is bevelled: at its inner point where that fits in the room on
// both edges, otherwise square.
inline BandCorner JoinBandCorner(const Vec2D& dirIn, float arriveRoom, const Vec2D& back,
                                 float leaveRoom, float lw) {
    auto across = [&] {
        const float ulen = back.GetMagnitude();
        return Vec2D(lw * -back.y / ulen, lw * back.x / ulen);
    };
    auto pair = [](BandCorner& c, const Vec2D& arriveA, const Vec2D& leaveA) {
        c.arriveA = arriveA;
        c.arriveB = Vec2D(-arriveA.x, -arriveA.y);
        c.leaveA = leaveA;
        c.leaveB = Vec2D(-leaveA.x, -leaveA.y);
    };
    BandCorner corner;
    const Vec2D b = dirIn + back;
    const float blen = b.GetMagnitude();
    if (blen > -OL_NEAR_ZERO && blen < OL_NEAR_ZERO) {
        const Vec2D side = across();
        pair(corner, side, side);
        return corner;
    }

    Vec2D bn = b;
    bn /= blen;
    if ((dirIn.x - back.x) * (bn.y - back.y) - (dirIn.y - back.y) * (bn.x - back.x) > 0.0f) {
        bn = Vec2D(-bn.x, -bn.y);
    }
    // The mitre reaches lw / |m| from the corner.
    const float m = dirIn.y * bn.x - dirIn.x * bn.y;
    if (!(std::fabs(m) * OL_MITRE_LIMIT < 1.0f)) {
        const Vec2D mitre(bn.x * lw / m, bn.y * lw / m);
        pair(corner, mitre, mitre);
        return corner;
    }

    pair(corner, Vec2D(lw * dirIn.y, -lw * dirIn.x), across());
    // The sine of the turn toward the A side; its sign says where the inside is.
    const float turnToA = back.y * dirIn.x - back.x * dirIn.y;
    if (turnToA == 0.0f) {
        corner.join = BandJoin::Reversal;
        return corner;
    }
    corner.outerOnA = turnToA < 0.0f;

    // The inner edges cross on the inner bisector, -b / blen, lw / sin(half the corner's
    // angle) from the corner, which lies along each edge cos(half angle) times as far.
    const float sinHalf = std::fabs(turnToA) / blen;
    const float cosHalf = (1.0f + back.x * dirIn.x + back.y * dirIn.y) / blen;
    const float shorter = arriveRoom < leaveRoom ? arriveRoom : leaveRoom;
    if (lw * cosHalf > shorter * sinHalf) {
        corner.join = BandJoin::Square;
        return corner;
    }
    const float reach = lw / sinHalf;
    const Vec2D inner(-b.x / blen * reach, -b.y / blen * reach);
    corner.join = BandJoin::Inner;
    if (corner.outerOnA) {
        corner.arriveB = corner.leaveB = inner;
    } else {
        corner.arriveA = corner.leaveA = inner;
    }
    return corner;
}

// A corner of a band's centre line, found before any corner is joined: how far its inner
// vertex may reach along an edge depends on the corner at the edge's other end. dirIn and back
// as for JoinBandCorner; arriveLen and leaveLen the lengths of the edges arriving and leaving.
struct BandTurn {
    BandTurn(const Vec2D& dirIn, const Vec2D& back, float arriveLen, float leaveLen, float lw)
        : dirIn(dirIn),
          back(back),
          arriveLen(arriveLen),
          leaveLen(leaveLen),
          foot(InnerFoot(dirIn, back, lw)) {}

    Vec2D dirIn, back;
    float arriveLen, leaveLen;
    float foot;  // its InnerFoot
};

// Joins a turn between the turns before and after it on its two edges (null for an open end).
inline BandCorner JoinBandTurn(const BandTurn& turn, const BandTurn* before, const BandTurn* after,
                               float lw) {
    const float arriveRoom = EdgeRoom(turn.arriveLen, turn.foot, before ? before->foot : 0.0f);
    const float leaveRoom = EdgeRoom(turn.leaveLen, turn.foot, after ? after->foot : 0.0f);
    return JoinBandCorner(turn.dirIn, arriveRoom, turn.back, leaveRoom, lw);
}

}  // namespace ol
