// The text object on a real OpenGL context: loading and its log lines, queued loads before the
// screen exists, copies, printing (baselines, colour, state left behind), measuring, italics.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Blenders.h"
#include "Log.h"
#include "Rgba.h"
#include "Settings.h"
#include "Setup.h"
#include "TestSupport.h"
#include "TextRenderer.h"
#include "glyph_internal.h"
#include "Transforms.h"
#include "text_gl_test.h"

namespace {

using ol::Rgba;
using ol::TextRenderer;

// Tolerance for pixel positions and colour channels. It is smaller than one 8-bit colour step
// (1/255, about 0.0039), so a channel that is off by a single step still fails.
constexpr float kEps = 1e-3f;
const char* const kArial = "Fonts/arial.ttf";

// Reads the log afresh on each call, so a check can find lines written by the step just before it.
std::vector<std::string> LogLines() { return olt::ReadLines("layer.log"); }

// Compares whole lines, so the expected text must match exactly, with its "ERROR: " prefix and
// punctuation.
bool Logged(const std::string& line) {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// For messages whose number matters: some tests demand exactly one, others none at all.
int CountLogged(const std::string& line) {
    const auto lines = LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Runs Print under a capture and turns what was drawn into boxes. The tests rely on one box per
// printed letter and none for a newline, so "A\nA" gives two.
std::vector<txt::Box> PrintBoxes(const TextRenderer& font, const std::string& text, int x, int y) {
    return txt::Boxes(txt::Capture([&] { font.Print(text, x, y); }));
}

// With the screen already open, Load does its work at once instead of queueing. A failed ASSERT in
// SetUp makes the framework skip the test body, so no test runs without a context.
class TextOnScreen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    }
};

// Only the program is set up: loads wait for the screen.
class TextBeforeScreen : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true)); }
    // Opening the screen is also what runs the queued loads; the tests check their objects right
    // after it. An ASSERT that fails here ends only this helper, not the test that called it.
    static void OpenScreen() { ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0)); }
};

TEST_F(TextOnScreen, AFileLoadLogsTheAbsolutePathAndMakesTheObjectValid) {
    TextRenderer font;
    EXPECT_FALSE(font.IsValid());
    // An object is in the registry from its construction on, before anything is loaded into it.
    EXPECT_TRUE(OlGetCollection()->Contains(&font));
    ASSERT_TRUE(font.Load(kArial, 20, 20, Rgba::WHITE, 0, true));
    EXPECT_TRUE(font.IsValid());
    EXPECT_FALSE(font.IsLoadingQueued());
    EXPECT_NE(font.GetFace(), nullptr);
    EXPECT_TRUE(Logged("Loading a true type font: " + ol::Setup::ToAbsolutePathname(kArial)));
    EXPECT_EQ(ol::Setup::ToAbsolutePathname(kArial).front(), '/');
}

// Walks the glyph library's own list of renderers, so one that a reload failed to free would show
// up as an extra entry.
TEST_F(TextOnScreen, AReloadReplacesTheRendererItMade) {
    const auto renderers = [] {
        int n = 0;
        for (const GLYPH_REND* r = first_renderer; r != nullptr; r = r->next) ++n;
        return n;
    };
    // Taken before the object exists and compared as a difference, so renderers made elsewhere do
    // not disturb the result.
    const int before = renderers();
    TextRenderer font;
    ASSERT_TRUE(font.Load(kArial, 20, 20, Rgba::WHITE, 0, true));
    ASSERT_TRUE(font.Load(kArial, 30, 30, Rgba::WHITE, 0, true));
    // The face handed in is the one the object already holds, so replacing the old renderer must
    // not cost the load its face.
    ASSERT_TRUE(font.Load(font.GetFace(), 12, 12, Rgba::WHITE, 0));
    EXPECT_EQ(renderers(), before + 1);
    EXPECT_TRUE(font.IsValid());
}

// Each way of failing has its own message, and the constructors add one naming what could not be
// built. A failed constructor throws nothing, so callers have to ask IsValid.
TEST_F(TextOnScreen, FailedLoadsSayWhyAndLeaveTheObjectInvalid) {
    TextRenderer font;
    EXPECT_FALSE(font.Load(nullptr, 20, 20, Rgba::WHITE, 0, true));
    EXPECT_TRUE(Logged("ERROR: Attempted to load a true type font with a null filename!"));
    EXPECT_FALSE(font.Load("Fonts/missing.ttf", 20, 20, Rgba::WHITE, 0, true));
    EXPECT_TRUE(Logged("ERROR: Font loading failed!"));
    EXPECT_FALSE(font.IsValid());

    // A size the face cannot take is a failure too, not a valid object without glyphs.
    EXPECT_FALSE(font.Load(kArial, 1 << 26, 1 << 26, Rgba::WHITE, 0, true));
    EXPECT_FALSE(font.IsValid());

    TextRenderer missing("Fonts/missing.ttf", 20, 20, Rgba::WHITE, 0, true);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_TRUE(Logged("ERROR: Cannot construct a TextRenderer - Loading font 'Fonts/missing.ttf' failed!"));
    TextRenderer nullName(nullptr, 20, 20, Rgba::WHITE, 0, true);
    EXPECT_FALSE(nullName.IsValid());
    // The cast selects the constructor that takes a face; a bare nullptr with six arguments, as
    // above, goes to the one taking a filename.
    TextRenderer nullFace(static_cast<GLYPH_FACE*>(nullptr), 20, 20, Rgba::WHITE, 0);
    EXPECT_TRUE(Logged("ERROR: Cannot construct a TextRenderer - The passed font face is null !"));
    TextRenderer nothing;
    TextRenderer copyOfNothing(nothing, 20, 20, Rgba::WHITE, 0);
    EXPECT_FALSE(copyOfNothing.IsValid());
    EXPECT_TRUE(Logged("ERROR: Cannot construct a TextRenderer - The font face from the other TextRenderer is invalid!"));
}

// Expected positions come from FreeType directly, not from the renderer under test. y grows
// downwards and a glyph's top lies a.top above its baseline: with an ascender of 28 and a top of
// 22, the two boxes would start at 50 - 22 = 28 and 50 + 28 - 22 = 56.
TEST_F(TextOnScreen, FirstBaselineAtYAndTheNextOneAscenderLower) {
    const int size = 30;
    TextRenderer font(kArial, size, size, Rgba::WHITE, 0, true);
    ASSERT_TRUE(font.IsValid());
    const txt::FtGlyph a = txt::FreeTypeGlyph(txt::ArialPath(), size, 'A');
    const int ascender = txt::AscenderPixels(a);

    const auto boxes = PrintBoxes(font, "A\nA", 10, 50);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NEAR(boxes[0].x0, 10 + a.left, kEps);
    EXPECT_NEAR(boxes[0].y0, 50 - a.top, kEps);
    EXPECT_NEAR(boxes[1].x0, 10 + a.left, kEps);
    EXPECT_NEAR(boxes[1].y0, 50 + ascender - a.top, kEps);

    // A leading newline leaves the first line empty.
    const auto second = PrintBoxes(font, "\nA", 10, 50);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second[0].y0, 50 + ascender - a.top, kEps);
    // A trailing newline opens a line with nothing on it, so there is still just one box.
    EXPECT_EQ(PrintBoxes(font, "A\n", 10, 50).size(), 1u);
}

TEST_F(TextOnScreen, PrintLeavesAlphaBlendingAndFinishRenderingRestoresTheLayers) {
    TextRenderer font(kArial, 20, 20, Rgba(1.0f, 0.5f, 0.25f, 1.0f), 0, true);
    ASSERT_TRUE(font.IsValid());
    // Blending, depth test and texturing all start out different from what Print has to leave, so
    // each check below proves that Print changed that state.
    ol::Blenders::Set(ol::BLEND_ADDITIVE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    font.Print("Score 100", 10, 40);
    EXPECT_EQ(txt::GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(txt::GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_NEAR(color[0], 1.0f, kEps);
    // Channels are cut down to 8 bits, not rounded: 0.5 * 255 = 127.5 becomes 127 and 0.25 * 255 =
    // 63.75 becomes 63. Rounding would give 64, which kEps is fine enough to reject.
    EXPECT_NEAR(color[1], 127 / 255.0f, kEps);
    EXPECT_NEAR(color[2], 63 / 255.0f, kEps);
    EXPECT_NEAR(color[3], 1.0f, kEps);

    font.FinishRendering();
    // GL_ONE is the additive destination factor, so the blender set before Print is back in force.
    EXPECT_EQ(txt::GetInt(GL_BLEND_DST), GL_ONE);
    // Texturing goes back to what the settings say, not to the glDisable made above, which
    // bypassed them.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), ol::Settings::TextureMappingUsed() ? GL_TRUE : GL_FALSE);
}

TEST_F(TextOnScreen, TheTextColourIsMultipliedByTheColourChannels) {
    TextRenderer font(kArial, 20, 20, Rgba::WHITE, 0, true);
    ASSERT_TRUE(font.IsValid());
    font.SetColor(Rgba(1.0f, 0.5f, 1.0f, 1.0f));
    // The product is taken channel by channel: red 1.0 * 0.5, green 0.5 * 1.0, blue 1.0 * 0.0 and
    // alpha 1.0 * 0.5. The halves end up as 127 after the cut to 8 bits.
    ol::Transforms::SetColorChannels(Rgba(0.5f, 1.0f, 0.0f, 0.5f));
    const auto boxes = PrintBoxes(font, "A", 100, 100);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].first.r, 127 / 255.0f, kEps);
    EXPECT_NEAR(boxes[0].first.g, 127 / 255.0f, kEps);
    EXPECT_NEAR(boxes[0].first.b, 0.0f, kEps);
    EXPECT_NEAR(boxes[0].first.a, 127 / 255.0f, kEps);
    EXPECT_EQ(font.GetColor().r, 1.0f);  // the object's own colour is untouched
}

TEST_F(TextOnScreen, WidthsAndHeightsComeFromTheFont) {
    const int size = 26;
    TextRenderer font(kArial, size, size, Rgba::WHITE, 0, true);
    ASSERT_TRUE(font.IsValid());
    const txt::FtGlyph a = txt::FreeTypeGlyph(txt::ArialPath(), size, 'A');
    const txt::FtGlyph v = txt::FreeTypeGlyph(txt::ArialPath(), size, 'V');
    // Advances are in 1/64 pixel. They are summed first and rounded up once: two advances of 1100
    // give (2200 + 63) >> 6 = 35, whereas rounding each one first would give 18 + 18 = 36. The sum
    // has no kerning term, although A and V are a pair that fonts often kern.
    const int av = static_cast<int>((a.advanceX + v.advanceX + 63) >> 6);
    const int aaa = static_cast<int>((3 * a.advanceX + 63) >> 6);
    const int ascender = txt::AscenderPixels(a);

    EXPECT_EQ(font.Width("AV\n"), av);
    // The width of several lines is that of the widest one, while FirstLineWidth stops at the
    // first newline.
    EXPECT_EQ(font.Width("AV\nAAA"), std::max(av, aaa));
    EXPECT_EQ(font.FirstLineWidth("AV\nAAA"), av);
    EXPECT_EQ(font.Width(""), 0);
    EXPECT_EQ(font.Height(""), 0);
    EXPECT_EQ(font.Height("A"), ascender);
    // A newline adds height only when text follows it, and empty text has no height at all.
    // FirstLineHeight does not depend on the text in this way.
    EXPECT_EQ(font.Height("A\n"), ascender);
    EXPECT_EQ(font.Height("A\nB"), 2 * ascender);
    EXPECT_EQ(font.FirstLineHeight("whatever\nis here"), ascender);

    // A right-aligned wrapped line ends at x + maxLineWidth.
    const auto boxes = txt::Boxes(txt::Capture([&] { font.Print("AV", 100, 200, 300, ol::RIGHT); }));
    ASSERT_EQ(boxes.size(), 2u);
    // The line starts at the right edge less its width, then the glyph's own left bearing is
    // added: with av = 35 the pen starts at 100 + 300 - 35 = 365.
    EXPECT_NEAR(boxes[0].x0, 100 + 300 - av + a.left, kEps);

    TextRenderer empty;
    EXPECT_EQ(empty.Width("AV"), 0);
    EXPECT_EQ(empty.Height("AV"), 0);
}

TEST_F(TextOnScreen, SetItalicsRebuildsTheGlyphsOnlyWhenTheAngleChanges) {
    TextRenderer font(kArial, 20, 20, Rgba::WHITE, 0, true);
    ASSERT_TRUE(font.IsValid());
    // Counts glyph renderings. Take returns those since the previous Take and starts again from
    // zero, so each check covers only the call before it.
    txt::RenderCounter rendered;
    font.SetItalics(0);
    EXPECT_EQ(rendered.Take(), 0);
    font.SetItalics(20);
    // A lower bound, so a rebuild may render more glyphs than this without failing the test.
    EXPECT_GE(rendered.Take(), 96);
    EXPECT_EQ(font.GetItalics(), 20);
    EXPECT_TRUE(font.IsValid());
    font.SetItalics(20);
    EXPECT_EQ(rendered.Take(), 0);
    // Beyond what the renderer takes: nothing changes.
    font.SetItalics(60);
    EXPECT_EQ(rendered.Take(), 0);
    EXPECT_EQ(font.GetItalics(), 20);

    // The slant shows: the glyph of an upright 'l' is narrower than the slanted one.
    const auto slanted = PrintBoxes(font, "l", 100, 100);
    // Going back to 0 is a change of angle like any other, so the glyphs are rebuilt upright
    // before the second print.
    font.SetItalics(0);
    const auto upright = PrintBoxes(font, "l", 100, 100);
    ASSERT_EQ(slanted.size(), 1u);
    ASSERT_EQ(upright.size(), 1u);
    EXPECT_GT(slanted[0].x1 - slanted[0].x0, upright[0].x1 - upright[0].x0);
}

// Without glyphs on the GPU, SetItalics only stores the angle. The range check still applies: 80
// is refused and the stored 10 stays.
TEST_F(TextOnScreen, SetItalicsOnAnObjectNotLoadedBuildsNothing) {
    txt::RenderCounter rendered;
    TextRenderer font;
    font.SetItalics(10);
    EXPECT_EQ(rendered.Take(), 0);
    EXPECT_FALSE(font.IsValid());
    EXPECT_EQ(font.GetItalics(), 10);
    font.SetItalics(80);
    EXPECT_EQ(font.GetItalics(), 10);

    // Unloaded from the GPU, it stays unloaded.
    TextRenderer loaded(kArial, 20, 20, Rgba::WHITE, 0, true);
    loaded.UnloadFromGPU();
    // Drops the count left by the constructor's load, so that the next Take sees only what
    // SetItalics renders.
    rendered.Take();
    loaded.SetItalics(15);
    EXPECT_EQ(rendered.Take(), 0);
    EXPECT_FALSE(loaded.IsValid());
    EXPECT_EQ(loaded.GetItalics(), 15);
    // Sending is the step that makes the object usable again, after the new angle has been stored.
    loaded.SendToGPU();
    EXPECT_TRUE(loaded.IsValid());
}

TEST_F(TextOnScreen, AnUnloadedObjectPrintsNothingUntilSentAgain) {
    TextRenderer font(kArial, 20, 20, Rgba::WHITE, 0, true);
    // Proves that the text prints to begin with, so the empty result below can only come from the
    // unloading.
    ASSERT_EQ(PrintBoxes(font, "AV", 10, 50).size(), 2u);
    font.UnloadFromGPU();
    EXPECT_FALSE(font.IsValid());
    EXPECT_TRUE(PrintBoxes(font, "AV", 10, 50).empty());
    font.SendToGPU();
    EXPECT_TRUE(font.IsValid());
    EXPECT_EQ(PrintBoxes(font, "AV", 10, 50).size(), 2u);
}

TEST_F(TextOnScreen, ACopyTakesTheOthersFaceAndWhatItLeavesOpen) {
    TextRenderer source(kArial, 20, 20, Rgba::RED, 10, true);
    ASSERT_TRUE(source.IsValid());
    TextRenderer copy;
    // Rgba(false) and an angle of -361 mean "not given", so the copy takes red and 10 from its
    // source. The size has no such value here and is always passed.
    ASSERT_TRUE(copy.Load(source, 30, 30, Rgba(false), -361));
    EXPECT_TRUE(Logged("Copying font"));
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetFace(), source.GetFace());
    EXPECT_EQ(copy.GetItalics(), 10);
    EXPECT_EQ(copy.GetColor().r, 1.0f);
    EXPECT_EQ(copy.GetColor().g, 0.0f);
    EXPECT_EQ(copy.GetColor().a, 1.0f);

    // Transparent black is a colour of its own, not a missing one.
    ASSERT_TRUE(copy.Load(source, 30, 30, Rgba(), 5));
    EXPECT_EQ(copy.GetColor().a, 0.0f);
    EXPECT_EQ(copy.GetColor().r, 0.0f);
    EXPECT_EQ(copy.GetItalics(), 5);

    // The constructor treats open values as Load does, each on its own: the colour is given here
    // and only the angle is taken over.
    TextRenderer constructed(source, 24, 24, Rgba::BLUE, -361);
    EXPECT_TRUE(constructed.IsValid());
    EXPECT_EQ(constructed.GetItalics(), 10);
    EXPECT_EQ(constructed.GetColor().b, 1.0f);
}

TEST_F(TextOnScreen, DestructionLeavesTheRegistry) {
    auto font = std::make_unique<TextRenderer>(kArial, 20, 20, Rgba::WHITE, 0, true);
    TextRenderer* raw = font.get();
    EXPECT_TRUE(OlGetCollection()->Contains(raw));
    font.reset();
    // The pointer is dangling by now and serves only as an address to look up; it must not be
    // dereferenced.
    EXPECT_FALSE(OlGetCollection()->Contains(raw));
}

TEST_F(TextOnScreen, ObjectsOutliveAGlyphLibraryCleanUpAndLoadAgain) {
    TextRenderer font(kArial, 20, 20, Rgba::WHITE, 0, true);
    TextRenderer copy(font, 24, 24, Rgba::RED, 0);
    ASSERT_TRUE(font.IsValid());
    ASSERT_TRUE(copy.IsValid());
    // Kept from before the clean-up, so that the reload further down can be checked to measure the
    // same.
    const int width = font.Width("Hi");
    ASSERT_GT(width, 0);

    // Their faces and renderers go with the library: nothing is left to draw or measure with.
    gk_library_cleanup();
    // Covers both the object that loaded the face and the one that shares it, since the clean-up
    // frees the face under both.
    for (TextRenderer* gone : {&font, &copy}) {
        EXPECT_FALSE(gone->IsValid());
        EXPECT_EQ(gone->GetFace(), nullptr);
        EXPECT_EQ(gone->Width("Hi"), 0);
        EXPECT_EQ(gone->Height("Hi"), 0);
        EXPECT_TRUE(PrintBoxes(*gone, "Hi", 10, 50).empty());
        // The angle can still be set, but there is no face left to build glyphs from, so SendToGPU
        // cannot make the object valid.
        gone->SetItalics(10);
        EXPECT_EQ(gone->GetItalics(), 10);
        gone->SendToGPU();
        EXPECT_FALSE(gone->IsValid());
    }
    TextRenderer late(font, 20, 20, Rgba::WHITE, 0);
    EXPECT_FALSE(late.IsValid());

    // Loading again starts afresh.
    ASSERT_TRUE(font.Load(kArial, 20, 20, Rgba::WHITE, 0, true));
    EXPECT_EQ(font.Width("Hi"), width);
    EXPECT_EQ(PrintBoxes(font, "Hi", 10, 50).size(), 2u);
    // The order matters: font has to be loaded again first, because the copy takes its face from
    // there.
    ASSERT_TRUE(copy.Load(font, 24, 24, Rgba::RED, 0));
    EXPECT_EQ(copy.GetFace(), font.GetFace());
    EXPECT_EQ(PrintBoxes(copy, "Hi", 10, 50).size(), 2u);
}

TEST_F(TextOnScreen, AFaceUnloadedUnderAnObjectIsNeitherUsedNorHandedOn) {
    // The test loads the face itself, so it can unload it while the object still refers to it.
    GLYPH_FACE* face = gk_load_face_from_file(txt::ArialPath().c_str(), 0);
    ASSERT_NE(face, nullptr);
    TextRenderer font(face, 20, 20, Rgba::WHITE, 0);
    ASSERT_TRUE(font.IsValid());

    gk_unload_face(face);
    // Nothing was called on the object in between: unloading the face is enough to make it give up
    // its pointer, and a copy made from it then finds no face.
    EXPECT_FALSE(font.IsValid());
    EXPECT_EQ(font.GetFace(), nullptr);
    EXPECT_TRUE(PrintBoxes(font, "Hi", 10, 50).empty());
    TextRenderer copy(font, 24, 24, Rgba::WHITE, 0);
    EXPECT_FALSE(copy.IsValid());

    ASSERT_TRUE(font.Load(kArial, 20, 20, Rgba::WHITE, 0, true));
    EXPECT_EQ(PrintBoxes(font, "Hi", 10, 50).size(), 2u);
}

// Refuses every renderer the glyph library would make while it lives.
struct NoRenderers {
    // Replaces the library's allocation hook with one that returns null, so creating a renderer
    // fails as it would when memory runs out.
    NoRenderers() { _gk_calloc = [](size_t, size_t) -> void* { return nullptr; }; }
    // Puts calloc itself back, not a saved value, so the hook is expected to have been calloc
    // before.
    ~NoRenderers() { _gk_calloc = calloc; }
    // The destructor of a copy would restore the hook while the first object is still meant to
    // refuse.
    NoRenderers(const NoRenderers&) = delete;
    NoRenderers& operator=(const NoRenderers&) = delete;
};

// A refused load keeps the face it was given although the object is invalid, so a later unload has
// to reach objects without a renderer too.
TEST_F(TextOnScreen, AFaceUnloadedAfterARefusedLoadIsNeitherUsedNorHandedOn) {
    struct Refusal {
        const char* what;
        std::function<bool(TextRenderer&, GLYPH_FACE*)> load;
    };
    // Two points of failure with the same outcome: the size is turned down, or the size is fine
    // and the allocation fails.
    const Refusal refusals[] = {
        {"a size the face cannot take",
         [](TextRenderer& t, GLYPH_FACE* f) { return t.Load(f, 1 << 30, 12, Rgba::WHITE, 0); }},
        {"no renderer made",
         [](TextRenderer& t, GLYPH_FACE* f) {
             // Lives only until the lambda returns, so the copy made further down fails for want
             // of a face and not because of the hook.
             const NoRenderers refused;
             return t.Load(f, 20, 20, Rgba::WHITE, 0);
         }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Each round needs a face of its own, since the previous round unloaded its one.
        GLYPH_FACE* face = gk_load_face_from_file(txt::ArialPath().c_str(), 0);
        ASSERT_NE(face, nullptr);
        TextRenderer text;
        ASSERT_FALSE(refusal.load(text, face));
        EXPECT_EQ(text.GetFace(), face);

        gk_unload_face(face);
        EXPECT_EQ(text.GetFace(), nullptr);
        EXPECT_FALSE(text.IsValid());
        TextRenderer copy(text, 20, 20, Rgba::WHITE, 0);
        EXPECT_FALSE(copy.IsValid());
        EXPECT_EQ(copy.GetFace(), nullptr);
    }
}

TEST_F(TextBeforeScreen, ALoadBeforeTheScreenIsQueuedAndRunsWithHintingOn) {
    TextRenderer font;
    {
        // The queued load keeps its own copy of the name.
        std::string name = kArial;
        // True means that the load was accepted, not that it has happened: the object stays
        // invalid until the queue runs.
        ASSERT_TRUE(font.Load(name.c_str(), 20, 20, Rgba::WHITE, 0, false));
        // Overwrites the caller's buffer, so a queued load that kept only the pointer would look
        // for a file named "xxx..." and fail.
        name.assign(name.size(), 'x');
    }
    EXPECT_TRUE(Logged(std::string("Loading queued for font: ") + kArial));
    EXPECT_FALSE(font.IsValid());
    EXPECT_TRUE(font.IsLoadingQueued());

    OpenScreen();
    EXPECT_TRUE(font.IsValid());
    EXPECT_FALSE(font.IsLoadingQueued());
    // The load passed false as its last argument, yet the queued run turns hinting on.
    EXPECT_TRUE(font.UsesHinting());
    EXPECT_TRUE(Logged("Loading a true type font: " + ol::Setup::ToAbsolutePathname(kArial)));
}

TEST_F(TextBeforeScreen, ASecondQueuedLoadReplacesTheFirst) {
    TextRenderer font;
    ASSERT_TRUE(font.Load("Fonts/missing.ttf", 20, 20, Rgba::WHITE, 0, true));
    ASSERT_TRUE(font.Load(kArial, 30, 30, Rgba::WHITE, 0, true));
    OpenScreen();
    EXPECT_TRUE(font.IsValid());
    // Running the first request would have logged this error, so its absence shows that the
    // request was dropped and not merely overtaken.
    EXPECT_FALSE(Logged("ERROR: Font loading failed!"));
    // The height is that of size 30, so the second request's size was used as well as its file.
    EXPECT_EQ(font.FirstLineHeight(""), txt::AscenderPixels(txt::FreeTypeGlyph(txt::ArialPath(), 30, 'A')));
}

TEST_F(TextBeforeScreen, AQueuedCopyWaitsForItsSource) {
    // The copy enters the registry first, so the first pass finds its source not loaded yet.
    TextRenderer copy;
    TextRenderer source;
    ASSERT_TRUE(copy.Load(source, 30, 30, Rgba(false), -361));
    EXPECT_TRUE(Logged("Font copying queued"));
    // Colour and angle are set on the source only after the copy was queued. The copy still ends
    // up green and at 7, so its open values are filled in when it runs, not when it is requested.
    ASSERT_TRUE(source.Load(kArial, 20, 20, Rgba::GREEN, 7, true));
    EXPECT_TRUE(copy.IsLoadingQueued());

    OpenScreen();
    EXPECT_TRUE(source.IsValid());
    EXPECT_TRUE(copy.IsValid());
    EXPECT_FALSE(copy.IsLoadingQueued());
    EXPECT_EQ(copy.GetFace(), source.GetFace());
    EXPECT_EQ(copy.GetItalics(), 7);
    EXPECT_EQ(copy.GetColor().g, 1.0f);
    // Having to wait for another pass is normal and must not be reported as a circle.
    EXPECT_EQ(CountLogged("ERROR: Auto Loader: Circular dependancy detected! Bailing out!"), 0);
}

TEST_F(TextBeforeScreen, AQueuedCopyWhoseSourceIsGoneFailsWithoutTouchingIt) {
    TextRenderer copy;
    auto source = std::make_unique<TextRenderer>();
    ASSERT_TRUE(source->Load(kArial, 20, 20, Rgba::WHITE, 0, true));
    ASSERT_TRUE(copy.Load(*source, 30, 30, Rgba(false), -361));
    // The source dies before the queue runs, so the waiting request now names an object that no
    // longer exists.
    source.reset();

    OpenScreen();
    EXPECT_FALSE(copy.IsValid());
    // A vanished source is a final failure: the request leaves the queue and is reported once,
    // unlike the one in the next test, which goes on waiting.
    EXPECT_FALSE(copy.IsLoadingQueued());
    EXPECT_EQ(CountLogged("ERROR: Auto Loader: Couldn't load a resource!"), 1);
}

TEST_F(TextBeforeScreen, AQueuedCopyOfASourceThatNeverLoadsStaysQueued) {
    TextRenderer source;
    TextRenderer copy;
    ASSERT_TRUE(copy.Load(source, 30, 30, Rgba(false), -361));
    OpenScreen();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_TRUE(copy.IsLoadingQueued());
    // The source was never asked to load, so no further pass can help. The loader has to notice
    // that and stop, with a single message, instead of going round for ever.
    EXPECT_EQ(CountLogged("ERROR: Auto Loader: Circular dependancy detected! Bailing out!"), 1);
}

TEST_F(TextBeforeScreen, ALoadOnTheScreenSupersedesAQueuedCopyStillWaiting) {
    TextRenderer source;
    TextRenderer copy;
    ASSERT_TRUE(copy.Load(source, 40, 40, Rgba::WHITE, 0));
    OpenScreen();
    ASSERT_TRUE(copy.IsLoadingQueued());

    ASSERT_TRUE(copy.Load(kArial, 12, 12, Rgba::WHITE, 0, true));
    EXPECT_FALSE(copy.IsLoadingQueued());
    const int width = copy.Width("Hello");
    // The source turning valid later must not bring the forgotten copy back over the load.
    ASSERT_TRUE(source.Load(kArial, 40, 40, Rgba::WHITE, 0, true));
    // Runs the queues by hand now that the source is valid. Had the old request survived, it would
    // rebuild the object at size 40 and the width would no longer be that of size 12.
    OlGetCollection()->ExecuteQueues();
    EXPECT_EQ(copy.Width("Hello"), width);
}

TEST(TextAtExit, TheRegistryFreesTextObjectsAfterTheGlyphLibraryIsGone) {
    // Exit handlers run the glyph library's clean-up first, then the registry's destruction,
    // then static destructors: none of them may touch what an earlier one freed.
    const olt::ProcessResult result = olt::RunInChild([] {
        if (!ol::Setup::SetupProgram(true, true, true)) std::exit(3);
        if (!ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0)) std::exit(4);
        // The static object is left to the static destructors, while the one made with new is
        // deleted nowhere in this test and remains for the registry to free. The copy shares the
        // first one's face, so both refer to memory of the glyph library.
        static TextRenderer font(kArial, 20, 20, Rgba::WHITE, 0, true);
        static TextRenderer* copy = new TextRenderer(font, 30, 30, Rgba(false), -361);
        if (!font.IsValid() || !copy->IsValid()) std::exit(5);
        font.Print("exit", 10, 50);
        std::exit(0);
    });
    // A crash in one of the exit handlers would replace the 0 passed to std::exit.
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(Logged("Garbace Collector: Completed"));
}

}  // namespace
