/*
 * Holds the drawing switches as static values and passes some of them straight to OpenGL. The
 * antialiasing and texture setters record the flag and change the GL state together, so they need
 * a current context, while the accuracy setters only touch memory. The projection pair works as a
 * bracket on OpenGL's projection stack: a set pushes one matrix and a restore pops one, so the
 * calls must balance.
 */
#include "Settings.h"

#include <GL/gl.h>

#include "Geometry.h"
#include "Log.h"

namespace ol {

float Settings::circleAccuracy = 0.5f;
float Settings::collisionPolyAccuracy = 0.8f;
int Settings::collisionPolyAlphaLimit = 128;
bool Settings::useAntiAlias = true;
bool Settings::useTextures = true;
bool Settings::storeMemoryBitmaps = false;

namespace {
// Written so that NaN fails both comparisons.
bool IsAcceptedAccuracy(float accuracy) { return accuracy > OL_NEAR_ZERO && accuracy <= 1.0f; }
}  // namespace

void Settings::SetCircleAccuracy(float accuracy) {
    if (IsAcceptedAccuracy(accuracy)) circleAccuracy = accuracy;
}

void Settings::SetCollisionPolyAccuracy(float accuracy) {
    if (IsAcceptedAccuracy(accuracy)) {
        collisionPolyAccuracy = accuracy;
    } else {
        OlError("Illegal accuracy value in SetCollisionPolyAccuracy: " + ToString(accuracy));
    }
}

void Settings::SetAntialiasing(bool on) {
    useAntiAlias = on;
    if (on) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
    } else {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_POINT_SMOOTH);
    }
}

void Settings::SetTextureMapping(bool on) {
    useTextures = on;
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void Settings::SetOrthographicProjection(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1000);
    // Turn y downward: (0, 0) is the top-left pixel corner, one unit per pixel.
    glScalef(1.0f, -1.0f, 1.0f);
    // Specified last, so it acts on vertices first: with height 480, y = 0 becomes -480, then the
    // flip makes it 480, the top edge.
    glTranslatef(0.0f, static_cast<float>(-height), 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

void Settings::RestoreOldProjection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace ol
