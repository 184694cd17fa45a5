#pragma once
// Ellipses (with a rotation angle) and circles: fills, gradients, outlines, pie slices, ring
// arcs and full rings. Curve angles turn clockwise on the layer's y-down screen.
#include "Geometry.h"
#include "Rgba.h"
#include "Settings.h"
#include "Shape.h"

namespace ol {

class Ellipse : public Shape {
public:
    Ellipse(float x, float y, float xRad, float yRad, float lineWidth = 1.0f, float angle = 0.0f,
            float accuracy = Settings::GetCircleAccuracy());
    // radii.x is the x radius, radii.y the y radius.
    Ellipse(Vec2D pos, Vec2D radii, float lineWidth = 1.0f, float angle = 0.0f,
            float accuracy = Settings::GetCircleAccuracy());

    // Untextured, filled in the colour (times the global colour channels).
    void Draw(const Rgba& colour) const;
    // A radial gradient from the centre to the rim.
    void Draw(const Rgba& centreColour, const Rgba& edgeColour) const;
    // A line width up to 1 gives a line loop on the edge; a thicker one a band of that width
    // inside the edge. The outline ignores the rotation angle.
    void DrawOutline(const Rgba& colour) const;

    // A filled pie slice over the angles between start and start - span, rotated like the fill.
    void DrawSlice(const Rgba& colour, float start, float span) const;
    // A filled ring arc between the inner radii and the ellipse's own, over the same angles as
    // the slice; not rotated.
    void DrawArc(const Rgba& colour, float start, float span, float innerXRad,
                 float innerYRad) const;
    void DrawArc(const Rgba& innerColour, const Rgba& outerColour, float start, float span,
                 float innerXRad, float innerYRad) const;
    // The full ring between the inner radii and the own radii; colours are applied only with
    // useColours.
    void DiskRender(const Rgba& innerColour, const Rgba& outerColour, float innerXRad,
                    float innerYRad, bool useColours) const;

    void MoveBy(const Vec2D& v) override;
    void ExecDraw() const override;
    void ExecDrawOutline() const override;

    // Derives the curve step from the accuracy and the larger radius.
    void SetAccuracy(float accuracy);
    float GetAngleIncrement() const { return angleIncrement; }

    Vec2D pos;    // centre
    float angle;  // rotation, radians
    float xRad;
    float yRad;

protected:
    float angleIncrement;

private:
    // The rotated fan of the fill; the colours, when given, go before the centre and before the
    // first rim point.
    void Fan(const Rgba* centreColour, const Rgba* edgeColour) const;
    void Arc(const Rgba* innerColour, const Rgba* outerColour, float start, float span,
             float innerXRad, float innerYRad) const;
};

class Circle : public Ellipse {
public:
    Circle(Vec2D pos, float radius, float lineWidth = 1.0f,
           float accuracy = Settings::GetCircleAccuracy())
        : Ellipse(pos, Vec2D(radius, radius), lineWidth, 0.0f, accuracy) {}
};

}  // namespace ol
