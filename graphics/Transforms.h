#pragma once
// The global scene transform (translation, rotation about a pivot, stretch about the screen
// centre), the tint laid over each finished frame, and the colour channels that multiply
// every colour the layer selects.
#include <cstdint>

#include "Rgba.h"

namespace ol {

class Transforms {
public:
    // Each setter stores its values and rebuilds the one global modelview matrix.
    static void SetPosition(float newX, float newY);
    static void SetRotation(float newAngle);
    static void SetRotationPivot(float newPivotX, float newPivotY);
    static void SetStretch(float newXStretch, float newYStretch);

    // Pops the global matrix if one is pushed; the stored values stay.
    static void ResetTransforms();
    // Replaces the pushed global matrix by one built from the current values.
    static void ApplyTransforms();

    // While a bitmap is the render target its back end may own the top of the modelview
    // stack, so matrix changes wait until the back buffer is the target again; the canvas
    // calls this then. True when a deferred change was carried out.
    static bool ApplyDeferredTransforms();
    static bool TransformsDeferred() { return deferred != Deferred::NONE; }
    static bool TransformationStored() { return transformationStored; }

    static void SetTintColor(Rgba color) { tint = color; }
    static Rgba GetTintColor() { return tint; }
    // Draws the tint over the whole screen; nothing when its alpha is not above 0.
    static void ApplyTinting();

    static void SetColorChannels(Rgba channels) { colorChannels = channels; }
    static Rgba GetColorChannels() { return colorChannels; }
    // The channels without a copy, for the per-colour hot path.
    static const Rgba& ColorChannels() { return colorChannels; }

    static float GetX() { return x; }
    static float GetY() { return y; }
    static float GetRotation() { return angle; }
    static float GetPivotX() { return pivotX; }
    static float GetPivotY() { return pivotY; }
    static float GetXStretch() { return xStretch; }
    static float GetYStretch() { return yStretch; }

private:
    enum class Deferred : int32_t { NONE = 0, APPLY = 1, RESET = 2 };
    static bool MustDefer();

    static float x, y;
    static float angle;
    static float pivotX, pivotY;
    static float xStretch, yStretch;
    static bool transformationStored;
    static Deferred deferred;
    // Both start at (0, 0, 0, 0); SetupScreen makes the channels white.
    static Rgba tint;
    static Rgba colorChannels;
};

}  // namespace ol
