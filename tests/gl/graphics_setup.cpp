#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Canvas.h"
#include "GlDriver.h"
#include "Setup.h"
#include "TestSupport.h"
#include "Transforms.h"

namespace {

class ScreenSetUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    }
};

std::string ExecutableFolder() {
    char buffer[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

// What a child gtest run said about its failures, without gtest's bracketed progress and
// summary lines: ctest takes a test whose output holds the skip tag of those lines for a
// skipped test, even when it failed, so a child that skipped would hide this test's failure.
std::string ChildFailureLines(const std::string& output) {
    std::string kept;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(start, end - start);
        if (line.rfind("[  FAILED  ]", 0) == 0 || line.rfind('[', 0) != 0) kept += line;
        start = end;
    }
    return kept;
}

void DrawQuad(float x, float y, float w, float h) {
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
}

int GetInt(GLenum what) {
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

}  // namespace

TEST_F(ScreenSetUp, OpenGLStateAfterSetup) {
    EXPECT_EQ(ol::Setup::GetWindowWidth(), 1024);
    EXPECT_EQ(ol::Setup::GetWindowHeight(), 768);
    EXPECT_TRUE(ol::Setup::IsProgramSetUp());
    EXPECT_TRUE(ol::Setup::IsScreenSetUp());

    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(GetInt(GL_PROJECTION_STACK_DEPTH), 2);
    EXPECT_EQ(GetInt(GL_MODELVIEW_STACK_DEPTH), 2);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
    EXPECT_EQ(GetInt(GL_DRAW_BUFFER), GL_BACK);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
    EXPECT_FALSE(mask[3]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const ol::Rgba c = ol::Transforms::GetColorChannels();
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f);
    EXPECT_EQ(ol::Transforms::GetPivotX(), 512.0f);
    EXPECT_EQ(ol::Transforms::GetPivotY(), 384.0f);
    // The back buffer's record knows the window, so clip rectangles are not clamped to nothing.
    EXPECT_EQ(ol::Canvas::GetActiveSurface().width, 1024);
    EXPECT_EQ(ol::Canvas::GetActiveSurface().height, 768);
}

TEST_F(ScreenSetUp, ProjectionPutsTheOriginTopLeftOnePixelPerUnit) {
    ol::Canvas::Fill(ol::Rgba::BLACK);
    glDisable(GL_BLEND);
    glColor4f(1, 0, 0, 1);
    DrawQuad(0, 0, 1, 1);
    glColor4f(0, 1, 0, 1);
    DrawQuad(1023, 767, 1, 1);
    const olt::Pixel red{255, 0, 0, 0}, green{0, 255, 0, 0}, black{0, 0, 0, 0};
    auto rgb = [](olt::Pixel p) { return olt::Pixel{p.r, p.g, p.b, 0}; };
    EXPECT_EQ(rgb(olt::ReadBackPixel(0, 0)), red);
    EXPECT_EQ(rgb(olt::ReadBackPixel(1, 0)), black);
    EXPECT_EQ(rgb(olt::ReadBackPixel(0, 1)), black);
    EXPECT_EQ(rgb(olt::ReadBackPixel(1023, 767)), green);
    EXPECT_EQ(rgb(olt::ReadBackPixel(1022, 767)), black);
    EXPECT_EQ(rgb(olt::ReadBackPixel(1023, 766)), black);
}

TEST_F(ScreenSetUp, LogOfASuccessfulStart) {
    const auto lines = olt::ReadLines("layer.log");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Graphics layer started up succesfully");
    // The last message ends in a line break of its own, leaving an empty line.
    EXPECT_EQ(lines[lines.size() - 2], "Screen set up succesfully");
    EXPECT_EQ(lines.back(), "");
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
}

TEST_F(ScreenSetUp, RelativePathsResolveAgainstTheExecutablesFolder) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(ol::Setup::GetExecutablePath(), folder);
    EXPECT_EQ(ol::Setup::ToAbsolutePathname("Gfx/a.png"), folder + "Gfx/a.png");
    const std::string parent = folder.substr(0, folder.rfind('/', folder.size() - 2) + 1);
    EXPECT_EQ(ol::Setup::ToAbsolutePathname("../Gfx/./a.png"), parent + "Gfx/a.png");
    EXPECT_EQ(ol::Setup::ToAbsolutePathname("/tmp/elsewhere/b.png"), "/tmp/elsewhere/b.png");
    // The working directory is a scratch folder, never the executable's.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_NE(folder, std::string(cwd) + "/");
}

// A program installed deep in the file system still finds its folder: the path test above,
// run again by a copy of this program whose folder name is longer than 1.5 KiB, past the
// 1 KiB at which Allegro's own answer is cut.
TEST(ProgramFolder, ALongInstallPathIsKeptWhole) {
    std::string folder = ".";
    for (char c : {'a', 'b', 'c', 'd', 'e', 'f'}) folder += "/" + std::string(250, c);
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    const std::string copy = folder + "/copy";
    ASSERT_EQ(system(("cp " + ExecutableFolder() + "/gl_graphics_setup " + copy).c_str()), 0);
    const olt::ProcessResult run = olt::RunProcess(
        {copy, "--gtest_filter=ScreenSetUp.RelativePathsResolveAgainstTheExecutablesFolder"});
    EXPECT_EQ(run.exitStatus, 0) << ChildFailureLines(run.output);
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos)
        << ChildFailureLines(run.output);
}

// A folder too long for the system to name (over 4 KiB, reached through two symbolic links,
// since no path given to the system may be that long) cannot be known whole: the layer says
// so in its log and records no folder rather than a wrong one. The same test, run by a copy
// of this program inside that folder, makes the check.
TEST(ProgramFolder, AFolderTooLongToNameIsLoggedNotGuessed) {
    if (getenv("OL_CHECK_UNNAMEABLE_FOLDER") != nullptr) {
        ASSERT_TRUE(ol::Setup::SetupProgram(false, false, false));
        EXPECT_EQ(ol::Setup::GetExecutablePath(), "");
        EXPECT_EQ(olt::ReadLines("layer.log"),
                  (std::vector<std::string>{
                      "Graphics layer started up succesfully",
                      "ERROR: The program's own path could not be read whole (File name too "
                      "long), so relative paths are not resolved against its folder"}));
        return;
    }
    // Nine folders of 250 characters behind each link: "s" holds the first nine, "s/t" the rest.
    std::string first, second;
    for (int i = 0; i < 18; ++i) {
        std::string& chain = i < 9 ? first : second;
        chain += (chain.empty() ? "" : "/") + std::string(250, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir((i < 9 ? chain : "s/" + chain).c_str(), 0755), 0) << i;
        if (i == 8) {
            ASSERT_EQ(symlink(first.c_str(), "s"), 0);
        }
    }
    ASSERT_EQ(symlink(second.c_str(), "s/t"), 0);
    ASSERT_EQ(system(("cp " + ExecutableFolder() + "gl_graphics_setup s/t/copy").c_str()), 0);
    ASSERT_EQ(setenv("OL_CHECK_UNNAMEABLE_FOLDER", "1", 1), 0);
    // Allegro, unable to read the program's path, asks "ps", which hangs with the sanitizer
    // build's preload; the copy opens no display, so it needs none.
    ASSERT_EQ(unsetenv("LD_PRELOAD"), 0);
    const olt::ProcessResult run = olt::RunProcess(
        {"s/t/copy", "--gtest_filter=ProgramFolder.AFolderTooLongToNameIsLoggedNotGuessed"});
    EXPECT_EQ(run.exitStatus, 0) << ChildFailureLines(run.output);
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos)
        << ChildFailureLines(run.output);
}

TEST_F(ScreenSetUp, ExtensionQueryAgainstTheRealString) {
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::string last = all;
    while (!last.empty() && last.back() == ' ') last.pop_back();
    last = last.substr(last.rfind(' ') + 1);
    EXPECT_TRUE(ol::GlDriver::IsExtensionAlvailable(last));
    EXPECT_TRUE(ol::GlDriver::IsExtensionAlvailable("GL_EXT_framebuffer_object"));
    olt::WriteFile("layer.log", "");
    EXPECT_FALSE(ol::GlDriver::IsExtensionAlvailable("GL_EXT_framebuffer"));
    EXPECT_FALSE(ol::GlDriver::IsExtensionAlvailable(""));
    EXPECT_EQ(olt::ReadFile("layer.log"),
              "OpenGL extension GL_EXT_framebuffer was not found.\nOpenGL extension  was not found.\n");
}

TEST(ProgramSetUp, FlagsChooseTheServices) {
    struct Case {
        int flags;
        bool keyboard, mouse, timer;
    };
    // Each case in a child: Allegro's services cannot be uninstalled one by one.
    const Case cases[] = {
        {2, false, true, true},
        {4, false, false, true},
        {0, false, false, false},
        {7, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (!ol::Setup::SetupProgram(c.flags)) _exit(10);
            if ((keyboard_driver != nullptr) != c.keyboard) _exit(11);
            if ((mouse_driver != nullptr) != c.mouse) _exit(12);
            if ((timer_driver != nullptr) != c.timer) _exit(13);
            _exit(0);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
    }
}

TEST(ProgramSetUp, StartsTheLogAfresh) {
    olt::WriteFile("layer.log", "stale\n");
    ASSERT_TRUE(ol::Setup::SetupProgram(false, false, false));
    EXPECT_EQ(olt::ReadFile("layer.log"), "Graphics layer started up succesfully\n");
    EXPECT_FALSE(ol::Setup::IsScreenSetUp());
    EXPECT_EQ(ol::Setup::GetWindowWidth(), 0);
}
