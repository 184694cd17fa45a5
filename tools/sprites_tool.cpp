// Draws every sprite and title image of the game as neon vector art and writes them as PNGs
// with alpha.
//
//   sprites_tool OUTPUT_DIR        writes OUTPUT_DIR/<file>.png for every image
//
// The game draws its world with additive blending on black, so each image is built as emitted
// light: shapes add colour into a float canvas, and the canvas becomes colour and alpha with
// alpha = the brightest channel and colour = light / alpha. Drawn additively (source alpha, one)
// that gives back the light exactly; drawn with alpha blending (the crosshair) it still looks the
// same over black. Dark pixels end up transparent, bright cores opaque and whitened.
//
// Every image is built around its centre (the rotation pivot the game uses), in pixels, x to
// the right and y downward; a unit that turns to face a game angle faces +x (to the right) here.
// Nothing random is used: the asteroid's outline comes from a fixed-seed generator of its own,
// so the output is the same on every run.
#include <allegro.h>
#include <loadpng.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb operator*(const Rgb& c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(const Rgb& a, const Rgb& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb Mix(const Rgb& a, const Rgb& b, float t) { return a * (1 - t) + b * t; }
const Rgb kWhite{1, 1, 1};

struct Pt {
    float x = 0, y = 0;
};

Pt operator+(const Pt& a, const Pt& b) { return {a.x + b.x, a.y + b.y}; }
Pt operator*(const Pt& a, float k) { return {a.x * k, a.y * k}; }

struct Seg {
    Pt a, b;
};

using Path = std::vector<Pt>;

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float SegDistance(const Pt& p, const Seg& s) {
    const float dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2 : 0;
    t = Clamp01(t);
    const float ex = s.a.x + t * dx - p.x, ey = s.a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

std::vector<Seg> Segments(const Path& path, bool closed) {
    std::vector<Seg> segs;
    for (size_t i = 0; i + 1 < path.size(); ++i) segs.push_back({path[i], path[i + 1]});
    if (closed && path.size() > 2) segs.push_back({path.back(), path.front()});
    return segs;
}

// Mirror images about the sprite's horizontal axis, for the many left-right symmetric hulls.
Path MirrorY(const Path& p) {
    Path m;
    for (const Pt& q : p) m.push_back({q.x, -q.y});
    return m;
}

// A closed outline that runs down one side and back up its mirror image.
Path Symmetric(const Path& upperHalf) {
    Path p = upperHalf;
    for (auto it = upperHalf.rbegin(); it != upperHalf.rend(); ++it)
        if (std::fabs(it->y) > 1e-4f) p.push_back({it->x, -it->y});
    return p;
}

Path Circle(Pt c, float rx, float ry, int n, float start = 0) {
    Path p;
    for (int i = 0; i < n; ++i) {
        const float a = start + 2 * kPi * i / n;
        p.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return p;
}

// A quadratic Bezier curve from a to b bent toward c, as n + 1 points.
Path Curve(Pt a, Pt c, Pt b, int n) {
    Path p;
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / n, u = 1 - t;
        p.push_back(a * (u * u) + c * (2 * u * t) + b * (t * t));
    }
    return p;
}

// A float canvas of emitted light, its origin at the image's centre.
class Light {
public:
    Light(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}

    int Width() const { return w_; }
    int Height() const { return h_; }

    // Calls fn(p, pixel) for every pixel, p being the pixel's centre in centred coordinates.
    void ForEach(const std::function<void(const Pt&, Rgb&)>& fn) {
        for (int j = 0; j < h_; ++j)
            for (int i = 0; i < w_; ++i)
                fn(Pt{i + 0.5f - w_ / 2.0f, j + 0.5f - h_ / 2.0f}, px_[static_cast<size_t>(j) * w_ + i]);
    }

    const Rgb& At(int i, int j) const { return px_[static_cast<size_t>(j) * w_ + i]; }

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

// How a stroke glows: a solid core of the given width, whitened by `hot`, inside a soft halo.
struct Neon {
    Rgb color;
    float width = 2;      // core width in pixels
    float glow = 0.5f;    // halo brightness at the core's edge
    float radius = 2.5f;  // halo fall-off (Gaussian sigma) in pixels
    float hot = 0.35f;    // how far the core is whitened
    float core = 1;       // core brightness
};

void Stroke(Light& img, const std::vector<Seg>& segs, const Neon& n) {
    const Rgb coreColor = Mix(n.color, kWhite, n.hot) * n.core;
    const float half = n.width / 2;
    img.ForEach([&](const Pt& p, Rgb& out) {
        float d = 1e9f;
        for (const Seg& s : segs) d = std::min(d, SegDistance(p, s));
        const float cover = Clamp01(half + 0.5f - d);
        const float outside = std::max(0.0f, d - half);
        const float halo = n.glow * std::exp(-outside * outside / (2 * n.radius * n.radius));
        out = out + coreColor * cover + n.color * (halo * (1 - cover));
    });
}

void Stroke(Light& img, const Path& path, bool closed, const Neon& n) {
    Stroke(img, Segments(path, closed), n);
}

bool Inside(const Pt& p, const Path& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// A translucent body: antialiased fill whose light rises toward the rim, like lit glass.
void Fill(Light& img, const Path& poly, const Rgb& color, float rim = 1.5f, float rimWidth = 4) {
    const std::vector<Seg> segs = Segments(poly, true);
    img.ForEach([&](const Pt& p, Rgb& out) {
        float d = 1e9f;
        for (const Seg& s : segs) d = std::min(d, SegDistance(p, s));
        const float sd = Inside(p, poly) ? d : -d;  // positive inside
        const float cover = Clamp01(0.5f + sd);
        if (cover <= 0) return;
        const float k = 1 + rim * std::exp(-std::max(sd, 0.0f) / rimWidth);
        out = out + color * (cover * k);
    });
}

// A round Gaussian blob of light: engine flames, cores, lamps.
void Glow(Light& img, Pt c, float sigma, const Rgb& color, float strength) {
    img.ForEach([&](const Pt& p, Rgb& out) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        out = out + color * (strength * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
    });
}

// Turns the light into RGBA and fades it out over the outermost pixels, so that texture
// filtering never pulls colour in from beyond the image's edge.
BITMAP* ToBitmap(const Light& img) {
    const int w = img.Width(), h = img.Height();
    BITMAP* bmp = create_bitmap_ex(32, w, h);
    if (!bmp) return nullptr;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int edge = std::min(std::min(i, w - 1 - i), std::min(j, h - 1 - j));
            const float fade = Clamp01(edge / 3.0f);
            const Rgb& l = img.At(i, j);
            const float a = Clamp01(std::max(l.r, std::max(l.g, l.b))) * fade;
            const int a8 = static_cast<int>(std::lround(a * 255));
            int r8 = 0, g8 = 0, b8 = 0;
            if (a8 > 0) {
                const float inv = fade / a;
                r8 = static_cast<int>(std::lround(Clamp01(l.r * inv) * 255));
                g8 = static_cast<int>(std::lround(Clamp01(l.g * inv) * 255));
                b8 = static_cast<int>(std::lround(Clamp01(l.b * inv) * 255));
            }
            putpixel(bmp, i, j, makeacol32(r8, g8, b8, a8));
        }
    }
    return bmp;
}

// ---------------------------------------------------------------------------------------------
// The sprites. Sizes follow how the game places and collides each unit:
//   a unit drawn at its centre minus N, or with a collision half-size N, gets a 2N x 2N image.

// Player's ship: collision box 50 x 50, drawn rotated about its centre; muzzle and engine trail
// sit 32 units ahead and behind, so the hull spans about -21..28 along its heading.
Light PlayerShip() {
    Light img(64, 64);
    const Rgb hull{0.45f, 0.9f, 1.0f};
    const Path outline = Symmetric({{28, 0}, {7, -7}, {-5, -23}, {-13, -23}, {-9, -9}, {-19, -7}, {-19, 0}});
    Fill(img, outline, {0.03f, 0.09f, 0.14f}, 1.6f, 3);
    // Two engine flames behind the hull, in the trail's colour.
    const Rgb flame{1.0f, 0.45f, 0.15f};
    for (float y : {-4.0f, 4.0f}) Glow(img, {-21, y}, 2.2f, flame, 0.9f);
    Stroke(img, outline, true, {hull, 2.0f, 0.55f, 2.2f, 0.4f});
    // Wing ribs and the spine.
    const Neon rib{hull, 1.0f, 0.25f, 1.5f, 0.1f, 0.55f};
    Stroke(img, Path{{3, -8}, {-8, -20}}, false, rib);
    Stroke(img, Path{{3, 8}, {-8, 20}}, false, rib);
    Stroke(img, Path{{-15, 0}, {2, 0}}, false, rib);
    // Cockpit canopy.
    const Path canopy{{17, 0}, {8, -4}, {3, 0}, {8, 4}};
    Fill(img, canopy, {0.35f, 0.75f, 0.9f}, 0.8f, 2);
    Stroke(img, canopy, true, {kWhite, 1.0f, 0.3f, 1.5f, 0.6f, 0.9f});
    // Navigation lamps on the wing tips: red to port (left of the heading), green to starboard.
    Glow(img, {-10, -22}, 1.4f, {1.0f, 0.2f, 0.3f}, 1.2f);
    Glow(img, {-10, 22}, 1.4f, {0.3f, 1.0f, 0.4f}, 1.2f);
    return img;
}

// Mother ship: collision half-size 32, drawn rotated; a heavy carrier with two prongs at the
// bow round the hangar its child ships come out of.
Light MotherShip() {
    Light img(64, 64);
    const Rgb gold{1.0f, 0.82f, 0.2f};
    const Path outline = Symmetric({{8, 0}, {10, -6}, {28, -9}, {24, -17}, {8, -25}, {-12, -25},
                                    {-24, -17}, {-24, -6}, {-20, 0}});
    Fill(img, outline, {0.12f, 0.09f, 0.01f}, 1.8f, 4);
    Stroke(img, outline, true, {gold, 2.0f, 0.5f, 2.2f, 0.35f});
    // Hangar glow between the prongs.
    Glow(img, {13, 0}, 3.0f, {1.0f, 0.6f, 0.15f}, 0.8f);
    // Armour plates.
    const Neon plate{gold, 1.0f, 0.25f, 1.5f, 0.1f, 0.55f};
    Stroke(img, Path{{22, -14}, {6, -19}, {-8, -14}, {-12, 0}, {-8, 14}, {6, 19}, {22, 14}}, false, plate);
    Stroke(img, Path{{-19, -15}, {-19, 15}}, false, plate);
    // Reactor.
    Glow(img, {-2, 0}, 3.0f, {1.0f, 0.55f, 0.1f}, 0.8f);
    Stroke(img, Circle({-2, 0}, 5.5f, 5.5f, 24), true, {{1.0f, 0.7f, 0.2f}, 1.5f, 0.5f, 1.8f, 0.5f});
    // Engine flames astern.
    for (float y : {-11.0f, 11.0f}) Glow(img, {-24.5f, y}, 2.0f, {1.0f, 0.4f, 0.1f}, 0.9f);
    return img;
}

// Child ship: collision half-size 32, drawn rotated by its orbit's facing angle. A small fighter
// with a central pod and a wing panel on either side; it looks the same from bow and stern, so
// it reads right along either direction of its orbit.
Light ChildShip() {
    Light img(64, 64);
    const Rgb green{0.35f, 1.0f, 0.3f};
    const Path wing{{-22, -21}, {-12, -26}, {12, -26}, {22, -21}, {12, -16}, {-12, -16}};
    for (const Path& w : {wing, MirrorY(wing)}) {
        Fill(img, w, {0.03f, 0.12f, 0.02f}, 1.5f, 2);
        Stroke(img, w, true, {green, 1.6f, 0.45f, 2.0f, 0.3f});
        Stroke(img, Path{{-12, w[1].y * 0.5f + w[4].y * 0.5f}, {12, w[1].y * 0.5f + w[4].y * 0.5f}}, false,
               {green, 0.8f, 0.2f, 1.2f, 0.1f, 0.5f});
    }
    const Neon strut{green, 2.0f, 0.35f, 1.6f, 0.2f, 0.8f};
    Stroke(img, Path{{0, -16}, {0, -9}}, false, strut);
    Stroke(img, Path{{0, 9}, {0, 16}}, false, strut);
    Fill(img, Circle({0, 0}, 9, 9, 32), {0.05f, 0.2f, 0.04f}, 1.2f, 3);
    Stroke(img, Circle({0, 0}, 9, 9, 32), true, {green, 1.8f, 0.5f, 2.0f, 0.4f});
    Glow(img, {0, 0}, 2.5f, {0.7f, 1.0f, 0.6f}, 1.0f);
    return img;
}

// Black hole: drawn unrotated at its centre minus 32, at a pulsing opacity. Its middle stays
// black (transparent), ringed by a bright photon ring and a swirling accretion disc.
Light BlackHole() {
    Light img(64, 64);
    const Rgb gold{1.0f, 0.85f, 0.55f};
    const Rgb violet{0.55f, 0.3f, 1.0f};
    // Faint outer halo.
    Stroke(img, Circle({0, 0}, 26, 26, 64), true, {violet, 1.0f, 0.35f, 2.5f, 0.0f, 0.35f});
    // Spiral arms falling inward.
    for (int arm = 0; arm < 5; ++arm) {
        Path p;
        const float a0 = 2 * kPi * arm / 5;
        for (int i = 0; i <= 24; ++i) {
            const float t = i / 24.0f;
            const float r = 28 - 16 * t;
            const float a = a0 + 2.4f * t;
            p.push_back({r * std::cos(a), r * std::sin(a)});
        }
        Stroke(img, p, false, {Mix(violet, gold, 0.5f), 1.3f, 0.35f, 1.8f, 0.2f, 0.6f});
    }
    // Photon ring and the inner glow of the disc.
    Stroke(img, Circle({0, 0}, 11.5f, 11.5f, 48), true, {gold, 2.0f, 0.7f, 2.0f, 0.6f, 1.1f});
    img.ForEach([&](const Pt& p, Rgb& out) {
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        if (r < 10) out = out * std::max(0.0f, (r - 8) / 2);  // the horizon swallows all light
    });
    return img;
}

// Steel box: collision half-size 32, drawn rotated along its heading: an armoured crate whose
// ram plate at the front (+x) carries amber warning marks.
Light SteelBox() {
    Light img(64, 64);
    const Rgb steel{0.72f, 0.8f, 0.9f};
    const Path body =
        Symmetric({{23, 0}, {23, -18}, {18, -23}, {-18, -23}, {-23, -18}, {-23, 0}});
    Fill(img, body, {0.06f, 0.07f, 0.09f}, 1.5f, 4);
    Stroke(img, body, true, {steel, 2.0f, 0.45f, 2.0f, 0.35f});
    const Neon inner{steel, 1.0f, 0.2f, 1.4f, 0.1f, 0.5f};
    Stroke(img, Path{{-17, -17}, {17, -17}, {17, 17}, {-17, 17}}, true, inner);
    Stroke(img, Path{{-17, -17}, {17, 17}}, false, inner);
    Stroke(img, Path{{-17, 17}, {17, -17}}, false, inner);
    for (float x : {-20.0f, 20.0f})
        for (float y : {-20.0f, 20.0f}) Glow(img, {x, y}, 1.0f, kWhite, 0.8f);
    // Ram plate with hazard stripes.
    const Rgb amber{1.0f, 0.6f, 0.15f};
    const Path plate{{23, -16}, {28, -13}, {28, 13}, {23, 16}};
    Fill(img, plate, amber * 0.15f, 1.0f, 2);
    Stroke(img, plate, true, {amber, 1.5f, 0.45f, 1.8f, 0.35f});
    for (float y : {-9.0f, -1.0f, 7.0f})
        Stroke(img, Path{{24.5f, y + 3}, {26.5f, y - 1}}, false, {amber, 1.3f, 0.2f, 1.0f, 0.3f, 0.9f});
    return img;
}

// Heal bot: drawn unrotated at its centre minus 32: a round drone with a medical cross.
Light HealBot() {
    Light img(64, 64);
    const Rgb teal{0.15f, 1.0f, 0.72f};
    Fill(img, Circle({0, 0}, 24, 24, 64), {0.01f, 0.07f, 0.05f}, 1.5f, 4);
    Stroke(img, Circle({0, 0}, 24, 24, 64), true, {teal, 2.0f, 0.5f, 2.2f, 0.35f});
    Stroke(img, Circle({0, 0}, 18, 18, 48), true, {teal, 0.8f, 0.15f, 1.2f, 0.1f, 0.4f});
    for (int i = 0; i < 6; ++i) {
        const float a = 2 * kPi * i / 6 + kPi / 6;
        Glow(img, {24 * std::cos(a), 24 * std::sin(a)}, 1.6f, kWhite, 1.0f);
    }
    const Path cross = {{-4, -13}, {4, -13}, {4, -4}, {13, -4}, {13, 4}, {4, 4},
                        {4, 13}, {-4, 13}, {-4, 4}, {-13, 4}, {-13, -4}, {-4, -4}};
    Fill(img, cross, {0.1f, 0.55f, 0.4f}, 0.8f, 2);
    Stroke(img, cross, true, {Mix(teal, kWhite, 0.3f), 1.5f, 0.45f, 1.8f, 0.5f});
    return img;
}

// Snake segment: collision half-size 32, swung about its centre while the snake swims toward
// -x; ten segments line up 40 units apart, so each scale is about 36 units long and points left.
Light SnakeSegment() {
    Light img(64, 64);
    const Rgb red{1.0f, 0.22f, 0.32f};
    const Path scale = Symmetric({{-18, 0}, {1, -20}, {17, -15}, {7, 0}});
    Fill(img, scale, {0.15f, 0.02f, 0.04f}, 1.6f, 3);
    Stroke(img, scale, true, {red, 2.0f, 0.5f, 2.2f, 0.35f});
    Stroke(img, Path{{4, -11}, {-7, 0}, {4, 11}}, false, {Mix(red, kWhite, 0.2f), 1.2f, 0.3f, 1.5f, 0.3f, 0.8f});
    Glow(img, {-1, 0}, 2.0f, {1.0f, 0.5f, 0.4f}, 0.6f);
    return img;
}

// Crosshair: centred on the mouse pointer and drawn with alpha blending over the frame.
Light Crosshair() {
    Light img(40, 40);
    const Rgb mint{0.4f, 1.0f, 0.6f};
    const Neon line{mint, 1.6f, 0.4f, 1.4f, 0.35f};
    Stroke(img, Circle({0, 0}, 10, 10, 40), true, line);
    Stroke(img, Path{{0, -17}, {0, -13}}, false, line);
    Stroke(img, Path{{0, 13}, {0, 17}}, false, line);
    Stroke(img, Path{{-17, 0}, {-13, 0}}, false, line);
    Stroke(img, Path{{13, 0}, {17, 0}}, false, line);
    Glow(img, {0, 0}, 1.0f, kWhite, 1.2f);
    return img;
}

// Cross bullet: collision half-size 8, spinning about its centre: a four-pointed star.
Light CrossBullet() {
    Light img(16, 16);
    const Rgb magenta{1.0f, 0.25f, 0.95f};
    Path star;
    for (int i = 0; i < 8; ++i) {
        const float a = kPi * i / 4;
        const float r = (i % 2 == 0) ? 6.5f : 2.2f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    Fill(img, star, magenta * 0.6f, 0.6f, 1);
    Stroke(img, star, true, {magenta, 1.0f, 0.45f, 1.3f, 0.3f});
    Glow(img, {0, 0}, 1.6f, kWhite, 1.3f);
    return img;
}

// Superball boss: drawn unrotated at its centre minus 64 (collision half-size 64); its volleys
// leave 64 units out. A wire-frame globe of energy with a white-hot core.
Light Superball() {
    Light img(128, 128);
    const Rgb pink{0.95f, 0.2f, 0.85f};
    const float R = 56;
    Fill(img, Circle({0, 0}, R, R, 128), {0.07f, 0.01f, 0.06f}, 2.0f, 8);
    const Neon wire{pink, 1.0f, 0.25f, 1.5f, 0.15f, 0.55f};
    // Meridians: ellipses narrowing toward the limb.
    for (float lon : {0.0f, 0.55f, 1.05f}) {
        const float rx = R * std::cos(lon);
        Stroke(img, Circle({0, 0}, rx, R, 96), true, wire);
    }
    // Parallels, seen from a little above the equator.
    for (float lat : {-0.9f, -0.45f, 0.0f, 0.45f, 0.9f}) {
        const float rx = R * std::cos(lat);
        Stroke(img, Circle({0, R * std::sin(lat)}, rx, rx * 0.28f, 96), true, wire);
    }
    Stroke(img, Circle({0, 0}, R, R, 128), true, {pink, 3.0f, 0.6f, 3.0f, 0.35f});
    Glow(img, {0, 0}, 14, Mix(pink, kWhite, 0.6f), 0.9f);
    Glow(img, {0, 0}, 5, kWhite, 1.0f);
    return img;
}

// Crab boss tentacle: collision half-size 64, drawn rotated to face the player's ship (+x
// here); its shots leave 64 units ahead, between the jaws of its pincer.
Light Tentacle() {
    Light img(128, 128);
    const Rgb crimson{1.0f, 0.2f, 0.55f};
    const Neon edge{crimson, 2.0f, 0.5f, 2.2f, 0.35f};
    // Arm: segments trailing back from the knuckle at the centre.
    const Neon spine{crimson, 1.5f, 0.3f, 1.8f, 0.2f, 0.7f};
    Stroke(img, Path{{-56, 0}, {0, 0}}, false, spine);
    const float segX[] = {-50, -37, -21};
    const float segR[] = {6, 8, 10};
    for (int i = 0; i < 3; ++i) {
        const Path ring = Circle({segX[i], 0}, segR[i] * 0.8f, segR[i], 32);
        Fill(img, ring, {0.12f, 0.01f, 0.05f}, 1.5f, 3);
        Stroke(img, ring, true, edge);
    }
    // Jaws: crescents that open toward +x.
    Path jaw = Curve({4, -11}, {26, -46}, {59, -9}, 14);
    const Path inner = Curve({52, -7}, {34, -28}, {12, -4}, 12);
    jaw.insert(jaw.end(), inner.begin(), inner.end());
    for (const Path& j : {jaw, MirrorY(jaw)}) {
        Fill(img, j, {0.15f, 0.02f, 0.07f}, 1.5f, 3);
        Stroke(img, j, true, edge);
    }
    // Teeth along the inner edges.
    const Neon tooth{Mix(crimson, kWhite, 0.3f), 1.2f, 0.3f, 1.2f, 0.3f, 0.8f};
    for (float s : {-1.0f, 1.0f})
        for (float t : {0.25f, 0.45f, 0.65f}) {
            const Pt base = inner[static_cast<size_t>(t * (inner.size() - 1))];
            Stroke(img, Path{{base.x, base.y * s}, {base.x - 1, (base.y + 5) * s}}, false, tooth);
        }
    // Knuckle with its eye, and the charge between the jaws.
    const Path knuckle = Circle({0, 0}, 13, 13, 40);
    Fill(img, knuckle, {0.18f, 0.02f, 0.08f}, 1.5f, 4);
    Stroke(img, knuckle, true, {crimson, 2.5f, 0.6f, 2.5f, 0.4f});
    Glow(img, {0, 0}, 3.5f, Mix(crimson, kWhite, 0.5f), 1.0f);
    Glow(img, {40, 0}, 4.0f, {1.0f, 0.4f, 0.7f}, 0.6f);
    return img;
}

// Power-up: drawn unrotated at its position minus 22, collision half-size 22: a hexagonal
// capsule holding a sparkle.
Light PowerUp() {
    Light img(44, 44);
    const Rgb gold{1.0f, 0.85f, 0.35f};
    const Path hex = Circle({0, 0}, 17, 17, 6, kPi / 6);
    Fill(img, hex, {0.1f, 0.08f, 0.02f}, 1.5f, 3);
    Stroke(img, hex, true, {gold, 2.0f, 0.55f, 2.0f, 0.4f});
    Path star;
    for (int i = 0; i < 8; ++i) {
        const float a = kPi * i / 4 - kPi / 2;
        const float r = (i % 2 == 0) ? 10.0f : 2.6f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    Fill(img, star, {0.8f, 0.8f, 0.7f}, 0.4f, 1);
    Glow(img, {0, 0}, 3.0f, kWhite, 1.0f);
    return img;
}

// A tiny generator of its own, so the asteroid's outline is the same on every run and system.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    float Next() {  // in [0, 1)
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / 16777216.0f;
    }

private:
    uint32_t state_;
};

// Asteroid: stretched over its whole collision square (64, 48 or 32 units), so the rock fills
// the image: a jagged outline with craters and cracks.
Light Asteroid() {
    Light img(64, 64);
    const Rgb blue{0.3f, 0.62f, 1.0f};
    Lcg rng(20260101u);
    Path rock;
    const int n = 17;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * (i + 0.4f * (rng.Next() - 0.5f)) / n;
        const float r = 22.0f + 7.0f * rng.Next();
        rock.push_back({r * std::cos(a), r * std::sin(a)});
    }
    Fill(img, rock, {0.03f, 0.08f, 0.2f}, 1.8f, 5);
    Stroke(img, rock, true, {blue, 2.0f, 0.5f, 2.0f, 0.35f});
    const Neon detail{blue, 1.0f, 0.2f, 1.4f, 0.1f, 0.5f};
    Stroke(img, Circle({-7, -6}, 6, 5.5f, 24), true, detail);
    Stroke(img, Circle({9, 8}, 4, 3.5f, 20), true, detail);
    Stroke(img, Circle({-9, 12}, 2.5f, 2.5f, 16), true, detail);
    Stroke(img, Path{{4, -18}, {7, -9}, {14, -6}, {19, -9}}, false, detail);
    Stroke(img, Path{{-20, 2}, {-13, 4}, {-6, 9}}, false, detail);
    return img;
}

// ---------------------------------------------------------------------------------------------
// The title "VORTEX", in four images that circle on their own paths: "VO", "RT", "E" and "X".

// Each letter is a fat stroke drawn by its outline only, a neon tube round the letter's shape,
// with a faint glassy fill. The images circle about points 150 units apart, so a two-letter
// image is not much wider than that.
constexpr float kLetterW = 50;   // letter cell width, between stroke centre lines
constexpr float kLetterH = 80;   // letter height, between stroke centre lines
constexpr float kHalfStroke = 6; // half the thickness of a letter's stroke
constexpr float kSlant = 0.2f;   // forward lean, x per unit of height
constexpr float kGap = 24;       // between the centre lines of two neighbouring letters
constexpr float kMargin = kHalfStroke + 9;  // room for the outline's glow

std::vector<Path> LetterStrokes(char c) {
    const float W = kLetterW, H = kLetterH, m = H / 2;
    switch (c) {
        case 'V': return {{{0, 0}, {W / 2, H}, {W, 0}}};
        case 'O': return {{{12, 0}, {W - 12, 0}, {W, 12}, {W, H - 12}, {W - 12, H}, {12, H}, {0, H - 12}, {0, 12}, {12, 0}}};
        case 'R': return {{{0, H}, {0, 0}, {W - 12, 0}, {W, 12}, {W, m - 10}, {W - 10, m}, {0, m}}, {{W / 2, m}, {W, H}}};
        case 'T': return {{{0, 0}, {W, 0}}, {{W / 2, 0}, {W / 2, H}}};
        case 'E': return {{{W, 0}, {0, 0}, {0, H}, {W, H}}, {{0, m}, {W * 0.75f, m}}};
        case 'X': return {{{0, 0}, {W, H}}, {{W, 0}, {0, H}}};
        default: return {};
    }
}

int TitleWidth(int letters) {
    const float w = letters * kLetterW + (letters - 1) * kGap + kSlant * kLetterH + 2 * kMargin;
    return static_cast<int>(std::ceil(w / 2)) * 2;  // even, so its centre is a whole pixel
}

constexpr int kTitleH = static_cast<int>(kLetterH + 2 * kMargin);

Light Title(const std::string& text, const Rgb& from, const Rgb& to) {
    Light img(TitleWidth(static_cast<int>(text.size())), kTitleH);
    const float left = -img.Width() / 2.0f + kMargin, top = -img.Height() / 2.0f + kMargin;
    std::vector<Seg> strokes;
    for (size_t i = 0; i < text.size(); ++i) {
        const float x0 = left + i * (kLetterW + kGap);
        for (const Path& stroke : LetterStrokes(text[i])) {
            Path placed;
            for (const Pt& p : stroke) placed.push_back({x0 + p.x + kSlant * (kLetterH - p.y), top + p.y});
            for (const Seg& s : Segments(placed, false)) strokes.push_back(s);
        }
    }
    // The outline is where the distance to the strokes' centre lines equals half the stroke;
    // the colour runs from one end of the image to the other and the fill carries scan lines.
    const Neon tube{kWhite, 2.5f, 0.6f, 2.6f, 0.45f};
    const float half = tube.width / 2;
    img.ForEach([&](const Pt& p, Rgb& out) {
        float d = 1e9f;
        for (const Seg& s : strokes) d = std::min(d, SegDistance(p, s));
        const float t = Clamp01((p.x + img.Width() / 2.0f - kMargin) / (img.Width() - 2 * kMargin));
        const Rgb color = Mix(from, to, t);
        const float e = std::fabs(d - kHalfStroke);
        const float cover = Clamp01(half + 0.5f - e);
        const float outside = std::max(0.0f, e - half);
        const float halo = tube.glow * std::exp(-outside * outside / (2 * tube.radius * tube.radius));
        const int row = static_cast<int>(std::floor(p.y + img.Height() / 2.0f));
        const float fill = Clamp01(kHalfStroke - d + 0.5f) * (row % 3 == 0 ? 0.32f : 0.16f);
        out = out + Mix(color, kWhite, tube.hot) * cover + color * (halo * (1 - cover)) + color * fill;
    });
    return img;
}

struct Sprite {
    const char* file;
    std::function<Light()> make;
};

const Rgb kCyan{0.25f, 0.85f, 1.0f};
const Rgb kAzure{0.35f, 0.55f, 1.0f};
const Rgb kViolet{0.65f, 0.35f, 1.0f};
const Rgb kMagenta{1.0f, 0.3f, 0.85f};
const Rgb kPink{1.0f, 0.35f, 0.55f};

const std::vector<Sprite>& Sprites() {
    static const std::vector<Sprite> all = {
        {"Asteroid.png", Asteroid},
        {"Playership.png", PlayerShip},
        {"Mothership.png", MotherShip},
        {"Child.png", ChildShip},
        {"BH.png", BlackHole},
        {"steelbox.png", SteelBox},
        {"Healbot.png", HealBot},
        {"snake.png", SnakeSegment},
        {"crosshair.png", Crosshair},
        {"crossbullet.png", CrossBullet},
        {"superball.png", Superball},
        {"tentacle.png", Tentacle},
        {"powerup.png", PowerUp},
        {"vo.png", [] { return Title("VO", kCyan, kAzure); }},
        {"rt.png", [] { return Title("RT", kAzure, kViolet); }},
        {"el.png", [] { return Title("E", kViolet, kMagenta); }},
        {"ix.png", [] { return Title("X", kMagenta, kPink); }},
    };
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "Allegro did not start: %s\n", allegro_error);
        return 1;
    }
    set_color_depth(32);
    register_png_file_type();

    int failures = 0;
    for (const Sprite& s : Sprites()) {
        const std::string path = dir + "/" + s.file;
        BITMAP* bmp = ToBitmap(s.make());
        if (!bmp || save_bitmap(path.c_str(), bmp, nullptr) != 0) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            ++failures;
        } else {
            std::printf("%s %dx%d\n", path.c_str(), bmp->w, bmp->h);
        }
        if (bmp) destroy_bitmap(bmp);
    }
    return failures == 0 ? 0 : 1;
}
