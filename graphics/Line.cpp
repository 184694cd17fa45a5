/*
 * Draws a segment in one colour or a colour ramp, and finds where two lines cross.
 */
#include "Line.h"

#include <GL/gl.h>

namespace ol {

void Line::Draw(const Rgba& colour) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    ExecDraw();
}

void Line::Draw(const Rgba& startColour, const Rgba& endColour) const {
    // Width and texturing must be set before glBegin; between it and glEnd OpenGL still accepts a
    // colour for each vertex.
    SelectLineWidth(lineWidth);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    startColour.Select();
    glVertex2f(start.x, start.y);
    endColour.Select();
    glVertex2f(end.x, end.y);
    glEnd();
}

void Line::MoveBy(const Vec2D& v) {
    start += v;
    end += v;
}

void Line::ExecDraw() const {
    SelectLineWidth(lineWidth);
    glBegin(GL_LINES);
    glVertex2f(start.x, start.y);
    glVertex2f(end.x, end.y);
    glEnd();
}

void Line::ExecDrawOutline() const {
    ExecDraw();
}

Vec2D Line::GetIntersectionPoint(const Line& other) const {
    const float x1 = start.x, y1 = start.y, x2 = end.x, y2 = end.y;
    const float x3 = other.start.x, y3 = other.start.y, x4 = other.end.x, y4 = other.end.y;
    // t is the fraction of the way from start to end: (0,0)-(4,0) against (1,-1)-(1,1) gives 2 / 8
    // = 0.25, so the point (1,0).
    const float t = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) /
                    ((y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1));
    return Vec2D(x1 + t * (x2 - x1), y1 + t * (y2 - y1));
}

}  // namespace ol
