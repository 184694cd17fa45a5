#pragma once
// An axis-aligned rectangle, optionally with rounded corners.
#include "Geometry.h"
#include "Rgba.h"
#include "Settings.h"
#include "Shape.h"

namespace ol {

class Rect : public Shape {
public:
    // Position and size (0, 0), square corners; the line width is the global circle accuracy.
    Rect();
    Rect(Vec2D pos, Vec2D size, float lineWidth = 1.0f, float roundness = 0.0f,
         float accuracy = Settings::GetCircleAccuracy());
    Rect(float x, float y, float w, float h, float lineWidth = 1.0f, float roundness = 0.0f,
         float accuracy = Settings::GetCircleAccuracy());

    // Untextured, filled in the colour (times the global colour channels).
    void Draw(const Rgba& colour) const;
    // The plain rectangle (roundness ignored) with one colour per corner: colours[0] top-left,
    // [1] top-right, [2] bottom-right, [3] bottom-left. Null draws nothing.
    void Draw(const Rgba* colours) const;
    // A band of the line width lying outside the rectangle's edge.
    void DrawOutline(const Rgba& colour) const;

    void MoveBy(const Vec2D& v) override;
    void ExecDraw() const override;
    void ExecDrawOutline() const override;

    // Derives the curve step of the rounded corners from the accuracy.
    void SetAccuracy(float accuracy);
    float GetAngleIncrement() const { return angleIncrement; }

    // The part of other (given relative to this rectangle's corner) inside this rectangle, as a
    // default rectangle with that position and size.
    Rect ClippedTo(const Rect& other) const;

    Vec2D pos;         // top-left corner
    Vec2D size;        // width and height
    float roundness;   // corner radius

protected:
    float angleIncrement;
};

// Sends (inside glBegin(GL_QUADS)) the four bars of a square-cornered frame of width lw around
// the rectangle (x, y, w, h); the top and bottom bars cover the four outer corner squares.
void EmitRectFrame(float x, float y, float w, float h, float lw);

}  // namespace ol
