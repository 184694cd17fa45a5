// Set-up without a display: the driver's failures must come back as results and log lines,
// and nothing may touch an Allegro or OpenGL that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Canvas.h"
#include "GlDriver.h"
#include "Setup.h"
#include "TestSupport.h"
#include "TextureInfo.h"

namespace {

// Stands in for the real driver: it records what Setup asks for, returns a result chosen by the
// test for the program step, and always fails the screen step. It calls nothing in Allegro or
// OpenGL.
class FakeDriver : public ol::GlDriver {
public:
    bool SetupProgram(bool keyboard, bool mouse, bool timer) override {
        programCalls.push_back({keyboard, mouse, timer});
        return programResult;
    }
    bool SetupScreen(int, int, bool, int, int, int) override {
        ++screenCalls;
        return false;
    }
    ol::OlTextureInfo UploadTexture(BITMAP*, bool) override { return ol::OlTextureInfo(); }
    ol::OlTextureInfo UploadTexture(float*, ol::OlTextureInfo info) override { return info; }

    struct Flags {
        bool keyboard, mouse, timer;
    };
    // One entry per call in call order, so entry n belongs to the n-th SetupProgram call.
    std::vector<Flags> programCalls;
    int screenCalls = 0;
    bool programResult = true;
};

}  // namespace

TEST(ExtensionList, MatchesWholeNamesOnly) {
    struct Case {
        const char* list;
        const char* name;
        bool found;
    };
    // A plain substring search would wrongly find GL_A inside GL_ABC. The last row has a longer
    // name first, so the search must go on after a partial hit instead of giving up there.
    const Case cases[] = {
        {"GL_A GL_B GL_C", "GL_C", true},              // last name, no blank after it
        {"GL_A GL_B GL_C", "GL_A", true},
        {"GL_A GL_B GL_C", "GL_B", true},
        {"GL_ABC GL_B", "GL_A", false},                // a prefix of a listed name
        {"GL_A GL_B", "GL_AB", false},                 // longer than a listed name
        {"GL_A GL_B ", "GL_B", true},                  // trailing blank
        {"GL_A GL_B ", "", false},                     // the empty piece after it is no name
        {"GL_A  GL_B", "", false},
        {"", "GL_A", false},
        {"GL_EXT_framebuffer_object_x GL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.list + "' / '" + c.name + "'");
        EXPECT_EQ(ol::ExtensionListContains(c.list, c.name), c.found);
    }
    // glGetString returns null when it has no string to give, so a null list has to count as
    // holding no names.
    EXPECT_FALSE(ol::ExtensionListContains(nullptr, "GL_A"));
}

TEST(GlDriver, NullDriverRefused) {
    // A driver is already selected before any Set call, and the refused null must leave that same
    // one in place.
    ol::GlDriver* before = ol::GlDriver::Get();
    ASSERT_NE(before, nullptr);
    ol::GlDriver::Set(nullptr);
    EXPECT_EQ(ol::GlDriver::Get(), before);
    EXPECT_EQ(olt::ReadFile("layer.log"), "ERROR: Tried to select a null GlDriver!\n");
    EXPECT_EQ(ol::GlDriver::TEXTURE_NOT_POWER_OF_TWO_EXT, "GL_ARB_texture_non_power_of_two");
}

TEST(GlDriver, ExtensionQueryWithoutContextIsLogged) {
    EXPECT_FALSE(ol::GlDriver::IsExtensionAlvailable("GL_EXT_framebuffer_object"));
    EXPECT_EQ(olt::ReadFile("layer.log"), "No OpenGL extensions were found.\n");
}

TEST(Setup, ProgramFlagsDecodeIntoServices) {
    FakeDriver fake;
    // The driver is selected by address, so the fake must stay alive for every Setup call that
    // follows.
    ol::GlDriver::Set(&fake);
    // Values 0 to 7 cover every combination of the three bits: 1 is keyboard, 2 mouse, 4 timer.
    // For example, 5 must request keyboard and timer without the mouse.
    for (int flags = 0; flags < 8; ++flags) ol::Setup::SetupProgram(flags);
    // This has to stop the test on a mismatch, because the loop below indexes the vector without a
    // check.
    ASSERT_EQ(fake.programCalls.size(), 8u);
    for (int flags = 0; flags < 8; ++flags) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(fake.programCalls[flags].keyboard, (flags & 1) != 0);
        EXPECT_EQ(fake.programCalls[flags].mouse, (flags & 2) != 0);
        EXPECT_EQ(fake.programCalls[flags].timer, (flags & 4) != 0);
    }
}

TEST(Setup, ProgramSuccessStartsTheLogAfresh) {
    FakeDriver fake;
    ol::GlDriver::Set(&fake);
    // The planted lines would still be there if the start-up message were merely appended.
    olt::WriteFile("layer.log", "old line\nanother\n");
    EXPECT_TRUE(ol::Setup::SetupProgram(true, true, true));
    EXPECT_TRUE(ol::Setup::IsProgramSetUp());
    EXPECT_EQ(olt::ReadFile("layer.log"), "Graphics layer started up succesfully\n");
}

TEST(Setup, DriverFailureIsReportedNotHidden) {
    FakeDriver fake;
    fake.programResult = false;
    ol::GlDriver::Set(&fake);
    olt::WriteFile("layer.log", "old line\n");
    EXPECT_FALSE(ol::Setup::SetupProgram(7));
    EXPECT_FALSE(ol::Setup::IsProgramSetUp());
    const auto lines = olt::ReadLines("layer.log");
    // A single line shows that the old log is discarded on failure as well.
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test that leaves
    // the rest of the message open.
    EXPECT_EQ(lines[0].rfind("ERROR: Graphics layer couldn't be started up", 0), 0u) << lines[0];
}

// The real driver with no display: Allegro cannot install, and the calls that would crash
// afterwards (executable name, gfx mode, flip) must not be made.
TEST(Setup, NoDisplayFailsCleanly) {
    // With a display the real driver might succeed, so the test stops unless the variable is
    // unset.
    ASSERT_EQ(getenv("DISPLAY"), nullptr);
    EXPECT_FALSE(ol::Setup::SetupProgram(true, true, true));
    EXPECT_FALSE(ol::Setup::IsProgramSetUp());
    EXPECT_EQ(ol::Setup::GetExecutablePath(), "");

    // The screen is requested although the program step failed. The call must return false and
    // leave the window size at 0 x 0.
    EXPECT_FALSE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    EXPECT_FALSE(ol::Setup::IsScreenSetUp());
    EXPECT_EQ(ol::Setup::GetWindowWidth(), 0);
    EXPECT_EQ(ol::Setup::GetWindowHeight(), 0);
    ol::Canvas::Refresh();  // no screen: nothing to flip

    const auto lines = olt::ReadLines("layer.log");
    // One line comes from the program step and one from the screen step, so Refresh must not log
    // anything.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("ERROR: Graphics layer couldn't be started up", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1],
              "ERROR: Couldn't up the screen! (Width: 1024, Height: 768, Fullscreen, Color depth: "
              "32, Z Depth: 8)");
}

TEST(Setup, WindowedFailureNamesTheMode) {
    // The last argument, 99, does not appear in the message; only size, window mode, colour depth
    // and Z depth do.
    EXPECT_FALSE(ol::Setup::SetupScreen(640, 480, false, 16, 24, 99));
    EXPECT_EQ(olt::ReadFile("layer.log"),
              "ERROR: Couldn't up the screen! (Width: 640, Height: 480, Windowed, Color depth: 16, "
              "Z Depth: 24)\n");
}
