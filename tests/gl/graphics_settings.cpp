/*
 * Runs the rendering switches against a real 1024x768 OpenGL screen and reads the outcome back
 * from OpenGL's own state. The fixture sets up the program and then the screen before each test,
 * and the projection checks rely on the matrix stacks that this leaves.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "Settings.h"
#include "Setup.h"

using ol::Settings;

namespace {

class SettingsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
        ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    }
};

// Starts from -1 because a query that OpenGL rejects leaves the variable untouched.
int GetInt(GLenum what) {
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

}  // namespace

TEST_F(SettingsGl, AntialiasingTogglesLineAndPointSmoothingOnly) {
    // Enabled by hand so that the check after switching antialiasing off can tell whether polygon
    // smoothing was left alone.
    glEnable(GL_POLYGON_SMOOTH);
    Settings::SetAntialiasing(false);
    EXPECT_FALSE(Settings::AntialiasingUsed());
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_SMOOTH));
    Settings::SetAntialiasing(true);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
}

TEST_F(SettingsGl, TextureMapping) {
    Settings::SetTextureMapping(true);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    Settings::SetTextureMapping(false);
    EXPECT_FALSE(Settings::TextureMappingUsed());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(SettingsGl, ProjectionPushesAndRestorePops) {
    ASSERT_EQ(GetInt(GL_PROJECTION_STACK_DEPTH), 2);
    // Leaves 5 in the modelview's m[12], so the zero expected below proves a reset.
    glTranslatef(5, 5, 0);
    Settings::SetOrthographicProjection(200, 100);
    EXPECT_EQ(GetInt(GL_PROJECTION_STACK_DEPTH), 3);
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0.0f);  // modelview reset
    // Matrices are column-major: m[0] and m[5] scale, m[12] and m[13] shift. For width 200, m[0]
    // is 2/200 = 0.01 and m[12] is -1, so x = 200 gives 1.
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // (0, 0) is the top-left corner and (200, 100) the bottom-right one.
    EXPECT_FLOAT_EQ(m[0] * 0 + m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[5] * 0 + m[13], 1.0f);
    EXPECT_FLOAT_EQ(m[0] * 200 + m[12], 1.0f);
    EXPECT_FLOAT_EQ(m[5] * 100 + m[13], -1.0f);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    Settings::RestoreOldProjection();
    EXPECT_EQ(GetInt(GL_PROJECTION_STACK_DEPTH), 2);
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // The popped matrix must map the 1024x768 screen again, not 200x100.
    EXPECT_FLOAT_EQ(m[0] * 1024 + m[12], 1.0f);
    EXPECT_FLOAT_EQ(m[5] * 768 + m[13], -1.0f);
}
