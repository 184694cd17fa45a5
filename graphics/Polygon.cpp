#include "Polygon.h"

#include <GL/gl.h>

#include <cstddef>
#include <vector>

#include "BandCorner.h"
#include "Bitmap.h"
#include "Log.h"
#include "Rgba.h"

namespace ol {

namespace {

bool SamePoint(const Vec2D& a, const Vec2D& b) { return a.x == b.x && a.y == b.y; }

bool NearZero(float v) { return v > -OL_NEAR_ZERO && v < OL_NEAR_ZERO; }

}  // namespace

Poly::Poly(Vec2D rotationPivot) : Shape(1.0f), rotationPivot(rotationPivot) {}

Poly::Poly(const Vec2D* points, int count, Vec2D rotationPivot)
    : Shape(1.0f), rotationPivot(rotationPivot) {
    if (points == nullptr || count <= 0) return;
    vertices.assign(points, points + count);
}

void Poly::Add(Vec2D point) { vertices.push_back(point); }

void Poly::MoveBy(const Vec2D& v) {
    for (Vec2D& p : vertices) p += v;
}

void Poly::ExecDraw() const {
    glBegin(GL_POLYGON);
    for (const Vec2D& p : vertices) glVertex2f(p.x, p.y);
    glEnd();
}

void Poly::Draw(const Rgba& colour) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    ExecDraw();
}

void Poly::DrawOutline(const Rgba& colour) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    ExecDrawOutline();
}

void Poly::ExecDrawOutline() const {
    const double thinLimit = 1.0 + static_cast<double>(OL_NEAR_ZERO);
    if (static_cast<double>(lineWidth) <= thinLimit) {
        // The line width in force is whatever OpenGL was last given.
        glBegin(GL_LINE_LOOP);
        for (const Vec2D& p : vertices) glVertex2f(p.x, p.y);
        glEnd();
        return;
    }

    // A band needs a corner with a neighbour to leave it by.
    const std::size_t n = vertices.size();
    if (n < 2) return;
    // The direction arriving at the first corner comes from the last corner that lies apart
    // from it, so an outline closed by repeating its first corner still has one.
    std::size_t last = n - 1;
    while (last > 0 && NearZero((vertices[0] - vertices[last]).GetMagnitude())) --last;
    if (last == 0) return;

    const float lw = lineWidth;
    Vec2D prev = vertices[last];
    Vec2D dirIn = vertices[0] - prev;
    dirIn /= dirIn.GetMagnitude();
    float texPos = 0.0f;

    const OlTextureInfo* tex = nullptr;
    if (outlineTexture != nullptr) {
        outlineTexture->Select();
        glEnable(GL_TEXTURE_2D);
        tex = &outlineTexture->GetTextureInfo();
    }

    // Every corner is found before any is joined (see BandTurn).
    struct Turn {
        Vec2D cur;
        BandTurn band;
    };
    std::vector<Turn> turns;
    for (std::size_t k = 0; k <= n; ++k) {
        const Vec2D cur = vertices[k % n];
        if (SamePoint(cur, prev)) continue;
        // The band closes at the first corner. When the corner after it repeats it, the band
        // opened at that repeat instead, and the edge leaving the first corner starts at the
        // first corner that lies apart: without it the closing pair, and with it the band's
        // last edge, would be lost. (`last` exists, so the search ends.)
        std::size_t after = k + 1;
        if (k == n)
            while (NearZero((cur - vertices[after % n]).GetMagnitude())) ++after;
        const Vec2D next = vertices[after % n];
        const Vec2D d = cur - next;
        const float len = d.GetMagnitude();
        if (NearZero(len)) continue;

        Vec2D u = d;
        u /= len;
        turns.push_back({cur, BandTurn(dirIn, u, (cur - prev).GetMagnitude(), len, lw)});
        prev = cur;
        dirIn = Vec2D(-u.x, -u.y);
    }

    // The last turn closes the band at the corner of the first: the corner before that one is
    // the last but one, and the corner after the closing one is the second.
    const std::size_t m = turns.size();
    auto bandAt = [&](std::size_t j) { return m >= 3 ? &turns[j].band : nullptr; };
    bool opened = false;
    glBegin(GL_QUAD_STRIP);
    for (std::size_t j = 0; j < m; ++j) {
        const Turn& t = turns[j];
        const Vec2D& cur = t.cur;
        const BandCorner corner =
            JoinBandTurn(t.band, bandAt(j > 0 ? j - 1 : m - 2), bandAt(j + 1 < m ? j + 1 : 1), lw);

        if (tex != nullptr) {
            texPos += t.band.leaveLen / static_cast<float>(tex->imgWidth);
            if (texPos > tex->rect.w) texPos = 0.0f;
        }
        auto emit = [&](const Vec2D& offsetA, const Vec2D& offsetB) {
            const Vec2D a = cur + offsetA;
            const Vec2D bOut = cur + offsetB;
            if (tex != nullptr) {
                glTexCoord2f(tex->rect.x + texPos, tex->rect.y);
                glVertex2f(a.x, a.y);
                glTexCoord2f(tex->rect.x + texPos, tex->rect.y + tex->rect.h);
                glVertex2f(bOut.x, bOut.y);
            } else {
                glVertex2f(a.x, a.y);
                glVertex2f(bOut.x, bOut.y);
            }
        };
        // A bevelled corner takes several pairs at the same texture column. The first corner
        // is passed twice, opening and closing the band: its wedge is drawn when the band
        // closes, so no pixel of it is blended twice.
        if (!opened && corner.Bevelled()) {
            emit(corner.leaveA, corner.leaveB);
        } else {
            corner.StripPairs(emit);
        }
        opened = true;
    }
    glEnd();
}

void Poly::Place(const Placement& placement, std::vector<Vec2D>& out) const {
    const Matrix2D m = placement.Get2DMatrix();
    out.clear();
    out.reserve(vertices.size());
    for (const Vec2D& v : vertices) {
        out.push_back(m.Transform(v - rotationPivot) + placement.position + rotationPivot);
    }
}

Collision Poly::DoCollisionTest(const Poly& other, const Placement& thisPlacement,
                                const Placement& otherPlacement, bool getResults) const {
    if (vertices.size() < 2 || other.vertices.size() < 2) {
        OlError("An empty Poly can't ever collide!");
        return Collision(false);
    }
    // Placing is pure arithmetic, so each polygon is placed once rather than once per edge.
    std::vector<Vec2D> a, b;
    Place(thisPlacement, a);
    other.Place(otherPlacement, b);
    const std::size_t na = a.size();
    const std::size_t nb = b.size();
    for (std::size_t i = 0; i < na; ++i) {
        const Vec2D a1 = a[i];
        const Vec2D a2 = a[(i + 1) % na];
        for (std::size_t j = 0; j < nb; ++j) {
            const Vec2D b1 = b[j];
            const Vec2D b2 = b[(j + 1) % nb];
            if (IsCounterClockwise(a1, a2, b1) != IsCounterClockwise(a1, a2, b2) &&
                IsCounterClockwise(b1, b2, a1) != IsCounterClockwise(b1, b2, a2)) {
                if (!getResults) return Collision(true);
                return Collision(Line(a2, a1, 1.0f), Line(b2, b1, 1.0f));
            }
        }
    }
    return Collision(false);
}

}  // namespace ol
