// The render modes' operations. The gain-alpha mode reaches the second texture unit through the
// entry points that <alleggl.h> provides (its own loaded pointers where the system's OpenGL
// header lacks them). Multitexturing with the combine environment is taken as present.
#include "RenderModes.h"

#include <allegro.h>
#include <alleggl.h>

#include <typeinfo>
#include <utility>

#include "Bitmap.h"
#include "Log.h"
#include "Transforms.h"

namespace ol {

namespace {

const char* const kUnknownCorner = "Unknown enumeration in SetTextCoord!";

// Unit 0: the bitmap's texels times the quad's colour, for colour and alpha alike.
void SetUnit0Combine() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_PRIMARY_COLOR_ARB);
}

// Unit 1: colour passed on from unit 0, alpha multiplied by this unit's texels.
void SetUnit1Combine() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_PREVIOUS_ARB);
}

// a / b, or 0 for an empty size instead of an infinity or a NaN.
float Fraction(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

}  // namespace

// --- RenderMode ---------------------------------------------------------------------------

void RenderMode::SetTexCoord(ETexCoord corner, OlRectangle<float>& renderRect,
                             OlTexCoords& texCoords, float w, float h) const {
    PrimarySetTexCoord(corner, renderRect, texCoords, w, h);
}

void RenderMode::PrimarySetTexCoord(ETexCoord corner, OlRectangle<float>&, OlTexCoords& texCoords,
                                    float, float) {
    switch (corner) {
        case OL_TC_TOP_LEFT: glTexCoord2f(texCoords.texLeft, texCoords.texTop); break;
        case OL_TC_TOP_RIGHT: glTexCoord2f(texCoords.texRight, texCoords.texTop); break;
        case OL_TC_BOTTOM_RIGHT: glTexCoord2f(texCoords.texRight, texCoords.texBottom); break;
        case OL_TC_BOTTOM_LEFT: glTexCoord2f(texCoords.texLeft, texCoords.texBottom); break;
        default: OlError(kUnknownCorner); break;
    }
}

MultiMode RenderMode::operator+(const RenderMode& other) const& { return MultiMode(*this, other); }

MultiMode RenderMode::operator+(RenderMode&& other) const& {
    return MultiMode(*this, std::move(other));
}

MultiMode RenderMode::operator+(const RenderMode& other) && {
    return MultiMode(std::move(*this), other);
}

MultiMode RenderMode::operator+(RenderMode&& other) && {
    return MultiMode(std::move(*this), std::move(other));
}

// --- TintMode -----------------------------------------------------------------------------

// Every vertex of the 2D projection lies at eye depth 0, so with start -a and end 1 - a the
// fog factor is 1 - a: each colour becomes (1 - a) colour + a tint.
void TintMode::Select() const {
    const Rgba& ch = Transforms::ColorChannels();
    const GLfloat fogColor[4] = {tintColor.r * ch.r, tintColor.g * ch.g, tintColor.b * ch.b, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glFogf(GL_FOG_START, -tintColor.a);
    glFogf(GL_FOG_END, 1.0f - tintColor.a);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glEnable(GL_FOG);
}

void TintMode::Unselect() const { glDisable(GL_FOG); }

// --- GainAlphaMode ------------------------------------------------------------------------

void GainAlphaMode::Select() const {
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    alphaBitmap->Select();
    glActiveTexture(GL_TEXTURE0);
    SetUnit0Combine();
    glActiveTexture(GL_TEXTURE1);
    SetUnit1Combine();
    glActiveTexture(GL_TEXTURE0);
}

void GainAlphaMode::Unselect() const {
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    SetUnit0Combine();
    glDisable(GL_TEXTURE_2D);
}

OlRectangle<float> GainAlphaMode::GetRenderRect(OlRectangle<float> rect) const {
    return rect.ClippedTo(OlRectangle<float>(alphaX, alphaY, static_cast<float>(alphaBitmap->Width()),
                                             static_cast<float>(alphaBitmap->Height())));
}

OlTexCoords GainAlphaMode::GetTexCoords(OlTexCoords texCoords) const {
    return texCoords.ClippedTo(OlRectangle<float>(alphaX, alphaY,
                                                  static_cast<float>(alphaBitmap->Width()),
                                                  static_cast<float>(alphaBitmap->Height())));
}

// The alpha bitmap's part under the quad is worked out as fractions of its image and mapped
// through its own texture rectangle, so a bitmap that fills only part of its texture (a
// power-of-two texture, or a sub-bitmap) is sampled inside its image.
void GainAlphaMode::SetTexCoord(ETexCoord corner, OlRectangle<float>&, OlTexCoords& texCoords,
                                float w, float h) const {
    const float W = static_cast<float>(alphaBitmap->Width());
    const float H = static_cast<float>(alphaBitmap->Height());
    const float fx0 = alphaX < 0.0f ? Fraction(-alphaX, W) : 0.0f;
    const float fy0 = alphaY < 0.0f ? Fraction(-alphaY, H) : 0.0f;
    const float fx1 = W + alphaX > w ? Fraction(w - alphaX, W) : 1.0f;
    const float fy1 = H + alphaY > h ? Fraction(h - alphaY, H) : 1.0f;
    const OlRectangle<float>& r = alphaBitmap->GetTextureInfo().rect;
    const float s0 = r.x + fx0 * r.w, s1 = r.x + fx1 * r.w;
    const float t0 = r.y + r.h - fy0 * r.h, t1 = r.y + r.h - fy1 * r.h;

    float u0s = 0.0f, u0t = 0.0f, u1s = 0.0f, u1t = 0.0f;
    switch (corner) {
        case OL_TC_TOP_LEFT:
            u0s = texCoords.texLeft, u0t = texCoords.texTop, u1s = s0, u1t = t0;
            break;
        case OL_TC_TOP_RIGHT:
            u0s = texCoords.texRight, u0t = texCoords.texTop, u1s = s1, u1t = t0;
            break;
        case OL_TC_BOTTOM_RIGHT:
            u0s = texCoords.texRight, u0t = texCoords.texBottom, u1s = s1, u1t = t1;
            break;
        case OL_TC_BOTTOM_LEFT:
            u0s = texCoords.texLeft, u0t = texCoords.texBottom, u1s = s0, u1t = t1;
            break;
        default: OlError(kUnknownCorner); return;
    }
    glMultiTexCoord2f(GL_TEXTURE0, u0s, u0t);
    glMultiTexCoord2f(GL_TEXTURE1, u1s, u1t);
}

// --- SliceMultiplyMode --------------------------------------------------------------------

OlTexCoords SliceMultiplyMode::GetTexCoords(OlTexCoords texCoords) const {
    switch (direction) {
        case ROW:
            texCoords.areaTop += slicePos;
            texCoords.areaBottom = texCoords.areaTop;
            break;
        case COLUMN:
            texCoords.areaLeft += slicePos;
            texCoords.areaRight = texCoords.areaLeft;
            break;
        default: OlError("Unknown enumeration in SliceMultiplyMode::GetTexCoords!"); break;
    }
    return texCoords;
}

// --- ClippedMode --------------------------------------------------------------------------

OlRectangle<float> ClippedMode::GetRenderRect(OlRectangle<float> rect) const {
    return rect.ClippedTo(clipArea);
}

OlTexCoords ClippedMode::GetTexCoords(OlTexCoords texCoords) const {
    return texCoords.ClippedTo(clipArea);
}

// --- FlippedMode --------------------------------------------------------------------------

OlTexCoords FlippedMode::GetTexCoords(OlTexCoords texCoords) const {
    switch (flipping) {
        case HORIZONTAL: texCoords.FlipHorizontal(); break;
        case VERTICAL: texCoords.FlipVertical(); break;
        case BOTH:
            texCoords.FlipHorizontal();
            texCoords.FlipVertical();
            break;
        default: OlError("Unknown enumeration in FlippedMode::Select!"); break;
    }
    return texCoords;
}

// --- GradientMode -------------------------------------------------------------------------

OlTexCoords GradientMode::GetTexCoords(OlTexCoords texCoords) const {
    texCoords.SetColors(cornerColors);
    return texCoords;
}

// --- MultiMode ----------------------------------------------------------------------------

namespace {

// What a moved-from combination refers to: a mode that changes nothing.
const RenderMode& NoChange() {
    static const RenderMode nothing;
    return nothing;
}

}  // namespace

MultiMode::MultiMode(const RenderMode& a, Kept keptA, const RenderMode& b, Kept keptB)
    : first(keptA ? keptA.get() : &a),
      second(keptB ? keptB.get() : &b),
      keptFirst_(std::move(keptA)),
      keptSecond_(std::move(keptB)) {}

MultiMode::MultiMode(const RenderMode& a, const RenderMode& b)
    : MultiMode(a, nullptr, b, nullptr) {}

MultiMode::MultiMode(RenderMode&& a, const RenderMode& b)
    : MultiMode(a, Keep(std::move(a)), b, nullptr) {}

MultiMode::MultiMode(const RenderMode& a, RenderMode&& b)
    : MultiMode(a, nullptr, b, Keep(std::move(b))) {}

MultiMode::MultiMode(RenderMode&& a, RenderMode&& b)
    : MultiMode(a, Keep(std::move(a)), b, Keep(std::move(b))) {}

MultiMode::MultiMode(const MultiMode& other)
    : RenderMode(other),
      first(other.first),
      second(other.second),
      keptFirst_(CopyKept(first, other.keptFirst_)),
      keptSecond_(CopyKept(second, other.keptSecond_)) {}

MultiMode::MultiMode(MultiMode&& other) noexcept
    : RenderMode(other),
      first(other.first),
      second(other.second),
      keptFirst_(std::move(other.keptFirst_)),
      keptSecond_(std::move(other.keptSecond_)) {
    other.first = &NoChange();
    other.second = &NoChange();
}

// Through a full copy or move first, so that parts this combination keeps die only after
// other has been read, even when other is one of them.
MultiMode& MultiMode::operator=(const MultiMode& other) {
    MultiMode copy(other);
    Swap(copy);
    return *this;
}

MultiMode& MultiMode::operator=(MultiMode&& other) noexcept {
    MultiMode taken(std::move(other));
    Swap(taken);
    return *this;
}

MultiMode::~MultiMode() = default;

void MultiMode::Swap(MultiMode& other) noexcept {
    std::swap(first, other.first);
    std::swap(second, other.second);
    keptFirst_.swap(other.keptFirst_);
    keptSecond_.swap(other.keptSecond_);
}

MultiMode::Kept MultiMode::Keep(RenderMode&& mode) { return std::move(mode).TakeOver(); }

// A part that other refers to stays referred to. A kept part of a class that cannot copy
// itself (only a caller's own class can be one) is referred to as well, as any such mode is.
MultiMode::Kept MultiMode::CopyKept(const RenderMode*& part, const Kept& kept) {
    if (!kept || part != kept.get()) return nullptr;
    Kept copy = kept->Clone();
    if (copy) part = copy.get();
    return copy;
}

// A combination of the layer's own class hands over its parts, which keeps a chain of
// temporaries ((a + b) + c) + d from copying its inner parts again at every step.
std::unique_ptr<RenderMode> MultiMode::TakeOver() && {
    if (typeid(*this) != typeid(MultiMode)) return Clone();
    return std::make_unique<MultiMode>(std::move(*this));
}

void MultiMode::Select() const {
    first->Select();
    second->Select();
}

void MultiMode::Unselect() const {
    first->Unselect();
    second->Unselect();
}

bool MultiMode::SetsTexCoords() const { return first->SetsTexCoords() || second->SetsTexCoords(); }

void MultiMode::SetTexCoord(ETexCoord corner, OlRectangle<float>& renderRect,
                            OlTexCoords& texCoords, float w, float h) const {
    if (first->SetsTexCoords()) first->SetTexCoord(corner, renderRect, texCoords, w, h);
    if (second->SetsTexCoords()) second->SetTexCoord(corner, renderRect, texCoords, w, h);
}

OlRectangle<float> MultiMode::GetRenderRect(OlRectangle<float> rect) const {
    return second->GetRenderRect(first->GetRenderRect(rect));
}

OlTexCoords MultiMode::GetTexCoords(OlTexCoords texCoords) const {
    return second->GetTexCoords(first->GetTexCoords(texCoords));
}

}  // namespace ol
