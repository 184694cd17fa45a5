// Per frame, 5,000 sprites of 32 x 32 pixels from four bitmaps (grouped by bitmap, as the
// game draws its unit lists), drawn through ol::Bitmap and by bare immediate-mode calls with
// the same vertices and texture coordinates: plain blits and rotated blits. The figure is the
// paired ratio of main-thread CPU per frame (see PairedFrames.h for what that counts); the
// pictures are compared once.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./bench_graphics_bitmaps [--rounds=N]
#include <allegro.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "Bitmap.h"
#include "Blenders.h"
#include "PairedFrames.h"
#include "Rgba.h"
#include "Transforms.h"

namespace {

constexpr int kSprites = 5000;
constexpr int kKinds = 4;
constexpr int kSize = 32;

struct Sprite {
    int kind;
    float x, y, angle, opacity;
};

std::vector<Sprite> gSprites;
std::vector<std::unique_ptr<ol::Bitmap>> gBitmaps;

// A soft disc in its own colour, so blending has real alpha to work on.
BITMAP* MakeSpriteImage(int kind) {
    BITMAP* image = create_bitmap_ex(32, kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = x - kSize / 2 + 0.5f, dy = y - kSize / 2 + 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / (kSize / 2);
            const int a = d >= 1.0f ? 0 : static_cast<int>((1.0f - d) * 255.0f);
            putpixel(image, x, y, makeacol32(64 * kind + 63, 255 - 60 * kind, 128, a));
        }
    }
    return image;
}

void MakeScene() {
    for (int k = 0; k < kKinds; ++k) {
        BITMAP* image = MakeSpriteImage(k);
        gBitmaps.push_back(std::make_unique<ol::Bitmap>());
        gBitmaps.back()->Load(image, true, false, 0);
        destroy_bitmap(image);
    }
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    gSprites.reserve(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        gSprites.push_back({i * kKinds / kSprites, unit(rng) * 1024.0f, unit(rng) * 768.0f,
                            unit(rng) * 6.2831853f, 0.5f + unit(rng) * 0.5f});
    }
}

// --- Through the layer ----------------------------------------------------------------------

void LayerBlits() {
    for (const Sprite& s : gSprites) gBitmaps[s.kind]->Blit(s.x, s.y, s.opacity);
}

void LayerRotated() {
    for (const Sprite& s : gSprites) gBitmaps[s.kind]->BlitRotated(s.x, s.y, s.angle, s.opacity);
}

// --- Bare immediate mode: what a hand-written program must call for the same picture -------

inline void BareQuad(const ol::OlTextureInfo& t, const float (*corner)[2]) {
    const float l = t.rect.x, r = t.rect.x + t.rect.w, b = t.rect.y, top = t.rect.y + t.rect.h;
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(l, b);
    glVertex2f(corner[3][0], corner[3][1]);
    glTexCoord2f(r, b);
    glVertex2f(corner[2][0], corner[2][1]);
    glTexCoord2f(r, top);
    glVertex2f(corner[1][0], corner[1][1]);
    glTexCoord2f(l, top);
    glVertex2f(corner[0][0], corner[0][1]);
    glEnd();
}

void BareBlits() {
    glEnable(GL_TEXTURE_2D);
    for (const Sprite& s : gSprites) {
        const ol::OlTextureInfo& t = gBitmaps[s.kind]->GetTextureInfo();
        glColor4f(1.0f, 1.0f, 1.0f, s.opacity);
        glBindTexture(GL_TEXTURE_2D, t.textureIndex);
        const float w = static_cast<float>(t.imgWidth), h = static_cast<float>(t.imgHeight);
        const float corner[4][2] = {{s.x, s.y}, {s.x + w, s.y}, {s.x + w, s.y + h}, {s.x, s.y + h}};
        BareQuad(t, corner);
    }
}

void BareRotated() {
    glEnable(GL_TEXTURE_2D);
    for (const Sprite& s : gSprites) {
        const ol::OlTextureInfo& t = gBitmaps[s.kind]->GetTextureInfo();
        glColor4f(1.0f, 1.0f, 1.0f, s.opacity);
        glBindTexture(GL_TEXTURE_2D, t.textureIndex);
        const float c = std::cos(s.angle), sn = std::sin(s.angle);
        const float px = static_cast<float>(t.imgWidth / 2), py = static_cast<float>(t.imgHeight / 2);
        const float l = -px, top = -py, r = t.imgWidth - px, b = t.imgHeight - py;
        const float corner[4][2] = {{s.x + c * l - sn * top, s.y + sn * l + c * top},
                                    {s.x + c * r - sn * top, s.y + sn * r + c * top},
                                    {s.x + c * r - sn * b, s.y + sn * r + c * b},
                                    {s.x + c * l - sn * b, s.y + sn * l + c * b}};
        BareQuad(t, corner);
    }
}

void AlphaBlending() { ol::Blenders::Set(ol::BLEND_ALPHA); }

constexpr int kDefaultRounds = 41;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench::RoundsFromArgs(argc, argv, kDefaultRounds);
    if (!bench::OpenScreen("bench_graphics_bitmaps")) return 1;
    MakeScene();
    std::printf("Bitmaps: %d sprites of %d x %d per frame from %d bitmaps, alpha blending, "
                "ol::Bitmap against bare immediate mode\n", kSprites, kSize, kSize, kKinds);
    bench::PrintTimingNote(rounds);
    bench::WarmUp(LayerBlits, BareBlits, AlphaBlending);
    bench::WarmUp(LayerRotated, BareRotated, AlphaBlending);
    const bench::Paired blit =
        bench::MeasureWorkload("Blit", LayerBlits, BareBlits, rounds, AlphaBlending);
    const bench::Paired rotated =
        bench::MeasureWorkload("BlitRotated", LayerRotated, BareRotated, rounds, AlphaBlending);
    gBitmaps.clear();
    bench::printBenchSummary(
        "bitmaps, " + std::to_string(kSprites) + " sprites per frame, layer / bare GL, "
        "main-thread CPU, paired frames",
        "Blit " + bench::RatioText(blit) + ", BlitRotated " + bench::RatioText(rotated));
    return 0;
}
