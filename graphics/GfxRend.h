#pragma once
// Immediate-mode primitives: each call draws one primitive at once, from plain float
// coordinates in the layer's pixels (origin top-left, y downward). Angles are radians and grow
// clockwise on screen: the point at angle a on a circle of radius r about (x, y) is
// (x + cos a * r, y + sin a * r). Every drawing call turns texturing off while it draws and on
// again afterwards when texture mapping is in use; calls that draw GL lines leave glLineWidth
// at their width; the colour last selected stays current. A curve's angle step comes from
// GetAngleIncrement; accuracy 1 is the finest usual value.
#include "Rgba.h"

namespace ol {

class GfxRend {
public:
    // --- points and lines ---
    // At the pixel's centre.
    static void Point(float x, float y, const Rgba& col);
    static void Line(float x1, float y1, float x2, float y2, const Rgba& col,
                     float lineWidth = 1.0f);
    static void LineGradient(float x1, float y1, float x2, float y2, const Rgba& c1,
                             const Rgba& c2, float lineWidth = 1.0f);

    // Thick polylines through n points: a band reaching lineWidth to each side of the line,
    // with square ends and mitred corners (bevelled where a mitre would reach further than
    // four line widths). Fewer than two points draw nothing.
    static void LineStrip(const float* xs, const float* ys, int n, const Rgba& col,
                          float lineWidth = 1.0f);
    // cols: one colour per point.
    static void LineStripGradient(const float* xs, const float* ys, int n, const Rgba* cols,
                                  float lineWidth = 1.0f);
    // From c1 at the first point to c2 at the last, spread by length.
    static void LineStripGradient(const float* xs, const float* ys, int n, const Rgba& c1,
                                  const Rgba& c2, float lineWidth = 1.0f);
    // The same with each edge of the band in its own colour (soft edges when transparent).
    static void LineStripGradient(const float* xs, const float* ys, int n, const Rgba& c1,
                                  const Rgba& c2, const Rgba& edge1, const Rgba& edge2,
                                  float lineWidth = 1.0f);

    // --- triangles, rectangles, polygons ---
    static void Triangle(float x1, float y1, float x2, float y2, float x3, float y3,
                         const Rgba& col);
    static void TriangleOutline(float x1, float y1, float x2, float y2, float x3, float y3,
                                const Rgba& col, float lineWidth = 1.0f);
    // cols: 3 colours, one per vertex.
    static void TriangleGradient(float x1, float y1, float x2, float y2, float x3, float y3,
                                 const Rgba* cols);
    static void Rect(float x, float y, float w, float h, const Rgba& col);
    // Four bars of thickness lineWidth outside the rectangle.
    static void RectOutline(float x, float y, float w, float h, const Rgba& col,
                            float lineWidth = 1.0f);
    // cols: top-left, top-right, bottom-right, bottom-left.
    static void RectGradient(float x, float y, float w, float h, const Rgba* cols);
    // Convex polygons only.
    static void Polygon(const float* xs, const float* ys, int n, const Rgba& col);
    static void PolygonOutline(const float* xs, const float* ys, int n, const Rgba& col,
                               float lineWidth = 1.0f);
    static void PolygonGradient(const float* xs, const float* ys, int n, const Rgba* cols);

    // --- circles, rings, slices, arcs ---
    static void Circle(float x, float y, float r, const Rgba& col, float accuracy);
    static void CircleGradient(float x, float y, float r, const Rgba& centreCol,
                               const Rgba& edgeCol, float accuracy);
    // A line loop for widths up to 1, otherwise a band from r - lineWidth to r + lineWidth.
    static void CircleOutline(float x, float y, float r, const Rgba& col, float lineWidth,
                              float accuracy);
    // A ring between the inner radius r1 and the outer radius r2.
    static void Disk(float x, float y, float r1, float r2, const Rgba& col, float accuracy);
    static void DiskGradient(float x, float y, float r1, float r2, const Rgba& innerCol,
                             const Rgba& outerCol, float accuracy);
    // Angle ranges (start, span) cover the angles between start - span and start.
    static void Slice(float x, float y, float r, float start, float span, const Rgba& col,
                      float accuracy);
    static void SliceGradient(float x, float y, float r, float start, float span,
                              const Rgba& centreCol, const Rgba& edgeCol, float accuracy);
    static void Arc(float x, float y, float r1, float r2, float start, float span,
                    const Rgba& col, float accuracy);
    static void ArcGradient(float x, float y, float r1, float r2, float start, float span,
                            const Rgba& innerCol, const Rgba& outerCol, float accuracy);

    // --- ellipses, rotated by angle about their centre ---
    static void Ellipse(float x, float y, float rx, float ry, const Rgba& col, float angle,
                        float accuracy);
    static void EllipseSlice(float x, float y, float rx, float ry, const Rgba& col, float start,
                             float span, float angle, float accuracy);
    // A band from the radii - lineWidth to the radii + lineWidth, whatever the width.
    static void EllipseOutline(float x, float y, float rx, float ry, const Rgba& col, float angle,
                               float lineWidth, float accuracy);
    static void EllipseGradient(float x, float y, float rx, float ry, const Rgba& centreCol,
                                const Rgba& edgeCol, float angle, float accuracy);
    // Draws nothing when the range is narrower than one angle step.
    static void EllipseSliceGradient(float x, float y, float rx, float ry, const Rgba& centreCol,
                                     const Rgba& edgeCol, float start, float span, float angle,
                                     float accuracy);
    // The centre colour runs from c1 to c3 and the rim colour from c2 to c4 across the range.
    static void EllipseSliceGradient(float x, float y, float rx, float ry, const Rgba& c1,
                                     const Rgba& c2, const Rgba& c3, const Rgba& c4, float start,
                                     float span, float angle, float accuracy);

    // --- helpers ---
    // min(2 asin(1 / |radius|) / accuracy, MAX_CIRCLE_ANGLE_INCREMENT). A radius below 1 in
    // size gives NaN (a curve of one step); a non-positive or NaN accuracy counts as the
    // finest one, so the step is never negative.
    static float GetAngleIncrement(float radius, float accuracy);
    // n colours from c1 to c2, spread by the distance along the points; new[]-allocated, the
    // caller delete[]s it. Null when n <= 0. Points that all coincide spread the colours
    // evenly by index.
    static Rgba* GenerateColors(const float* xs, const float* ys, int n, const Rgba& c1,
                                const Rgba& c2);
    // The ring renderer: with useColours, c1 on the inner and c2 on the outer edge; otherwise
    // c1 throughout.
    static void DiskRender(float x, float y, float r1, float r2, const Rgba& c1, const Rgba& c2,
                           float accuracy, bool useColours);
    // The polyline renderer: half-width lineWidth, cols[0] throughout when oneColour, else
    // cols[i] at point i; with softEdges the band's two edges take e1 and e2.
    static void LineStripRender(const float* xs, const float* ys, int n, const Rgba* cols,
                                float lineWidth, bool oneColour, bool softEdges, const Rgba& e1,
                                const Rgba& e2);

    // --- screen ---
    // Makes the back buffer the target and clears it to col.
    static void FillScreen(const Rgba& col);
    // Makes the back buffer the target and presents it.
    static void RefreshScreen();
    // Takes OpenGL's pending error: null for none, else its name ("OTHER" for unknown codes).
    static const char* ErrorString();
};

}  // namespace ol
