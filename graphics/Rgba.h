#pragma once
// The colour value used everywhere in the layer and the game: four floats, never clamped.
#include <cstdint>

namespace ol {

class Rgba {
public:
    float r, g, b, a;

    // Transparent black.
    constexpr Rgba() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Rgba(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Rgba(double r_, double g_, double b_, double a_)
        : r(static_cast<float>(r_)), g(static_cast<float>(g_)), b(static_cast<float>(b_)),
          a(static_cast<float>(a_)) {}
    // Unpacks 0xAARRGGBB; the flag only tells this form apart from the others.
    constexpr Rgba(int color, bool)
        : r(CompToF((color >> 16) & 255)), g(CompToF((color >> 8) & 255)), b(CompToF(color & 255)),
          a(CompToF((color >> 24) & 255)) {}
    // The missing colour: every component -1, so IsValid() is false. Explicit so that a stray
    // bool never turns into a colour by accident.
    constexpr explicit Rgba(bool) : r(-1.0f), g(-1.0f), b(-1.0f), a(-1.0f) {}

    constexpr Rgba WithAlpha(float alpha) const { return Rgba(r, g, b, alpha); }
    constexpr Rgba MixWith(const Rgba& other, float factor) const {
        return Rgba(r + (other.r - r) * factor, g + (other.g - g) * factor,
                    b + (other.b - b) * factor, a + (other.a - a) * factor);
    }
    constexpr Rgba InterpolateWith(const Rgba& other, float factor) const {
        return MixWith(other, factor);
    }

    // An Allegro 32-bit pixel in Allegro's current pixel layout; each component is clamped to
    // a byte first.
    int Packed() const;
    // 0xAARRGGBB whatever Allegro's layout; each component is clamped to a byte so that no
    // value spills into its neighbours.
    constexpr uint32_t SpecialPacked() const {
        return (ToByte(CompToI(a)) << 24) | (ToByte(CompToI(r)) << 16) |
               (ToByte(CompToI(g)) << 8) | ToByte(CompToI(b));
    }

    // Missing when any component is below 0 or NaN; -0.0 counts as present.
    constexpr bool IsValid() const { return r >= 0.0f && g >= 0.0f && b >= 0.0f && a >= 0.0f; }

    // glColor4f of this colour multiplied by the global colour channels.
    void Select() const;

    static constexpr float CompToF(int c) { return static_cast<float>(c / 255.0); }
    // c * 255 truncated toward zero, unclamped within the int range; NaN gives 0 and values
    // beyond the int range saturate, instead of an undefined conversion.
    static constexpr int CompToI(float c) {
        const float v = c * 255.0f;
        if (!(v == v)) return 0;
        if (v >= 2147483648.0f) return 2147483647;
        if (v < -2147483648.0f) return -2147483647 - 1;
        return static_cast<int>(v);
    }

    static const Rgba BLACK;
    static const Rgba WHITE;
    static const Rgba RED;
    static const Rgba YELLOW;
    static const Rgba GREEN;
    static const Rgba BLUE;
    static const Rgba INVISIBLE;

private:
    static constexpr uint32_t ToByte(int c) {
        return c < 0 ? 0u : (c > 255 ? 255u : static_cast<uint32_t>(c));
    }
};

// Constant-initialised: usable from any static initialiser, whatever the order of files.
inline constexpr Rgba Rgba::BLACK{0.0, 0.0, 0.0, 1.0};
inline constexpr Rgba Rgba::WHITE{1.0, 1.0, 1.0, 1.0};
inline constexpr Rgba Rgba::RED{1.0, 0.0, 0.0, 1.0};
inline constexpr Rgba Rgba::YELLOW{1.0, 1.0, 0.0, 1.0};
inline constexpr Rgba Rgba::GREEN{0.0, 1.0, 0.0, 1.0};
inline constexpr Rgba Rgba::BLUE{0.0, 0.0, 1.0, 1.0};
inline constexpr Rgba Rgba::INVISIBLE{0.0, 0.0, 0.0, 0.0};

}  // namespace ol
