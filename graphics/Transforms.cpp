/*
 * Keeps one scene transform as static values and mirrors it in OpenGL as a single pushed matrix. A
 * setter stores its values first and then rebuilds the whole matrix, so nothing accumulates from
 * call to call. While a bitmap is the target, only the kind of change is noted, and
 * ApplyDeferredTransforms replays it later from the values current by then.
 */
#include "Transforms.h"

#include <GL/gl.h>

#include "Canvas.h"
#include "Geometry.h"
#include "Settings.h"
#include "Setup.h"
#include "TextureInfo.h"

namespace ol {

float Transforms::x = 0.0f;
float Transforms::y = 0.0f;
float Transforms::angle = 0.0f;
float Transforms::pivotX = 0.0f;
float Transforms::pivotY = 0.0f;
float Transforms::xStretch = 1.0f;
float Transforms::yStretch = 1.0f;
// True exactly while a glPushMatrix made here still awaits its glPopMatrix.
bool Transforms::transformationStored = false;
Transforms::Deferred Transforms::deferred = Transforms::Deferred::NONE;
Rgba Transforms::tint{0.0f, 0.0f, 0.0f, 0.0f};
Rgba Transforms::colorChannels{0.0f, 0.0f, 0.0f, 0.0f};

void Transforms::SetPosition(float newX, float newY) {
    x = newX;
    y = newY;
    ApplyTransforms();
}

void Transforms::SetRotation(float newAngle) {
    angle = newAngle;
    ApplyTransforms();
}

void Transforms::SetRotationPivot(float newPivotX, float newPivotY) {
    pivotX = newPivotX;
    pivotY = newPivotY;
    ApplyTransforms();
}

void Transforms::SetStretch(float newXStretch, float newYStretch) {
    xStretch = newXStretch;
    yStretch = newYStretch;
    ApplyTransforms();
}

bool Transforms::MustDefer() { return Canvas::GetTarget() == BITMAP_TARGET; }

void Transforms::ResetTransforms() {
    if (MustDefer()) {
        // One slot, so the latest request wins: a reset after a waiting apply replaces it, and the
        // other way round.
        deferred = Deferred::RESET;
        return;
    }
    if (transformationStored) {
        glPopMatrix();
        transformationStored = false;
    }
}

void Transforms::ApplyTransforms() {
    if (MustDefer()) {
        deferred = Deferred::APPLY;
        return;
    }
    // Without a context there is no matrix stack: nothing is pushed, and the screen set-up
    // builds the matrix from the stored values.
    if (!OlHasOpenGLContext()) return;
    // Drops the previous matrix first, so the new one starts from the base beneath it and the
    // stack never grows by more than one.
    ResetTransforms();
    glPushMatrix();
    transformationStored = true;
    // OpenGL applies the last call to a vertex first: stretch, then rotation about the pivot, then
    // the move.
    glTranslatef(x, y, 0.0f);
    if (angle != 0.0f) {
        glTranslatef(pivotX, pivotY, 0.0f);
        RotateMatrix(angle);
        glTranslatef(-pivotX, -pivotY, 0.0f);
    }
    if (xStretch != 1.0f || yStretch != 1.0f) {
        // Keeps the window's centre fixed: at width 1024 and stretch 2, tx is -512, so x = 512
        // maps to 1024 - 512 = 512.
        const double tx = (1.0 - xStretch) * Setup::GetWindowWidth() / 2.0;
        const double ty = (1.0 - yStretch) * Setup::GetWindowHeight() / 2.0;
        glTranslatef(static_cast<float>(tx), static_cast<float>(ty), 0.0f);
        // z scale 0: everything lies in the plane z = 0 with the depth test off.
        glScalef(xStretch, yStretch, 0.0f);
    }
}

bool Transforms::ApplyDeferredTransforms() {
    // A change still waiting stays noted for a later call.
    if (MustDefer()) return false;
    const Deferred pending = deferred;
    deferred = Deferred::NONE;
    switch (pending) {
        case Deferred::APPLY:
            ApplyTransforms();
            return true;
        case Deferred::RESET:
            ResetTransforms();
            return true;
        case Deferred::NONE:
            break;
    }
    return false;
}

void Transforms::ApplyTinting() {
    // Written as a negation so that a NaN alpha draws nothing either.
    if (!(tint.a > 0.0f)) return;
    tint.Select();
    glDisable(GL_TEXTURE_2D);
    const float w = static_cast<float>(Setup::GetWindowWidth());
    const float h = static_cast<float>(Setup::GetWindowHeight());
    glBegin(GL_QUADS);
    glVertex2f(0.0f, h);
    glVertex2f(w, h);
    glVertex2f(w, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glEnd();
    if (Settings::TextureMappingUsed()) glEnable(GL_TEXTURE_2D);
}

}  // namespace ol
