#pragma once
// A polygon: corner points in drawing order (closed implicitly, the last joining the first)
// and a rotation pivot for the collision test. Drawn filled (convex polygons only), as a thin
// line loop or as a mitred band that may carry a texture along it; it is also the collision
// polygon a bitmap traces from its alpha mask.
#include <vector>

#include "Collision.h"
#include "Geometry.h"
#include "Shape.h"

namespace ol {

class Bitmap;
class Rgba;

class Poly : public Shape {
public:
    // Line width 1, no corners, no outline texture.
    explicit Poly(Vec2D rotationPivot = Vec2D());
    // The same, then the count first points of the array (none when count <= 0 or no array).
    Poly(const Vec2D* points, int count, Vec2D rotationPivot = Vec2D());

    // Appends one corner at the end.
    void Add(Vec2D point);

    // Moves every corner; the rotation pivot stays.
    void MoveBy(const Vec2D& v) override;
    // One GL_POLYGON through the corners; the caller selects colour and texturing first.
    void ExecDraw() const override;
    // A line loop at OpenGL's current line width when the line width is about 1 or less;
    // otherwise a band reaching the line width to each side of every edge, mitred at its
    // corners (bevelled where a mitre would reach further than four line widths), textured
    // with the outline texture when one is set (texturing then stays enabled).
    void ExecDrawOutline() const override;

    // Untextured in the colour (times the global colour channels), like the other shapes.
    void Draw(const Rgba& colour) const;
    // The outline in the colour; with an outline texture set, the band is textured.
    void DrawOutline(const Rgba& colour) const;

    // Whether this polygon, placed by thisPlacement, and other, placed by otherPlacement, have
    // two crossing edges. Each placement rotates and stretches its polygon about the polygon's
    // rotation pivot and then moves it by the placement's position. A polygon wholly inside the
    // other does not collide. With getResults the result also carries the crossing edges and
    // their meeting point.
    Collision DoCollisionTest(const Poly& other, const Placement& thisPlacement,
                              const Placement& otherPlacement, bool getResults = true) const;

    const std::vector<Vec2D>& GetVertices() const { return vertices; }
    Vec2D GetRotationPivot() const { return rotationPivot; }
    // Not owned; null draws the thick outline untextured. The bitmap must outlive its use here.
    void SetOutlineTexture(const Bitmap* texture) { outlineTexture = texture; }
    const Bitmap* GetOutlineTexture() const { return outlineTexture; }

private:
    // The corners as placed in the world by placement.
    void Place(const Placement& placement, std::vector<Vec2D>& out) const;

    std::vector<Vec2D> vertices;
    Vec2D rotationPivot;
    const Bitmap* outlineTexture = nullptr;
};

}  // namespace ol
