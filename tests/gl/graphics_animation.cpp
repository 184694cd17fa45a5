// Animations: loading numbered frames, the missing-frames exception, and playing at a speed.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <string>

#include "Animation.h"
#include "Bitmap.h"
#include "graphics_texture_support.h"

using ol::Animation;

namespace {

// Falls back to the relative "." when getcwd fails, for instance on a path longer than the buffer.
std::string WorkingDir() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        oltex::SetUpScreen();
        prefix = WorkingDir() + "/walk";
        // Frames of different widths, so each can be told apart: walk01.png .. walk04.png.
        for (int i = 1; i <= 4; ++i) {
            BITMAP* image = create_bitmap_ex(32, 4 * i, 4);
            clear_to_color(image, makeacol32(10 * i, 0, 0, 255));
            const std::string name = prefix + "0" + std::to_string(i) + ".png";
            // Allegro's save_bitmap returns 0 on success and picks the format from the file
            // extension.
            ASSERT_EQ(save_bitmap(name.c_str(), image, nullptr), 0);
            destroy_bitmap(image);
        }
    }
    std::string prefix;
};

}  // namespace

TEST_F(AnimationTest, LoadsNumberedFramesInOrder) {
    Animation animation;
    EXPECT_EQ(animation.GetFrame(), nullptr);
    // The 2 pads the frame number to two digits, matching walk01.png; the four files from SetUp
    // must give exactly four frames.
    ASSERT_TRUE(animation.Load(prefix, "png", 2));
    ASSERT_EQ(animation.GetFrames().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(animation.GetFrames()[i]->Width(), 4 * (i + 1));
    EXPECT_EQ(animation.GetFrame(), animation.GetFrames()[0]);
    // The test frees the bitmaps itself, so the animation must not be asked for a frame after
    // this.
    for (ol::Bitmap* frame : animation.GetFrames()) delete frame;
}

TEST_F(AnimationTest, NoFramesThrows) {
    Animation animation;
    try {
        animation.Load(prefix + "_missing", "png", 2);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "No animation frames loaded");
    }
    // Without padding the first name is walk1.png, which does not exist either.
    EXPECT_THROW(animation.Load(prefix, "png", 0), const char*);
    // Failed loads leave the animation empty, and Update must cope with a cycle of zero frames by
    // reporting no wrap.
    EXPECT_EQ(animation.GetFrame(), nullptr);
    EXPECT_FALSE(animation.Update(1.0f));
}

TEST_F(AnimationTest, UpdateWrapsAndStaysInRange) {
    Animation animation(1.0f);
    ASSERT_TRUE(animation.Load(prefix, "png", 2));
    const auto& frames = animation.GetFrames();
    struct Step {
        float speed, delta;
        bool wrapped;
        float frame;
    };
    // The steps share one animation, so each starts at the index the last one left. The index
    // moves by speed times delta, modulo the 4 frames: 1.5 + 10 = 11.5 wraps to 3.5, and 0.5 - 1 =
    // -0.5 wraps to 3.5. A delta that is not finite resets the index to 0 without counting as a
    // wrap.
    const Step steps[] = {
        {1.0f, 3.5f, false, 3.5f},  {1.0f, 1.0f, true, 0.5f},   // 3.5 + 1 wraps to 0.5
        {2.0f, 0.5f, false, 1.5f},  {1.0f, 10.0f, true, 3.5f},  // a step beyond a whole cycle
        {-1.0f, 3.0f, false, 0.5f}, {-1.0f, 1.0f, true, 3.5f},  // backwards wraps to the end
        {1.0f, NAN, false, 0.0f},   {1.0f, INFINITY, false, 0.0f},
    };
    for (const Step& s : steps) {
        animation.SetSpeed(s.speed);
        EXPECT_EQ(animation.Update(s.delta), s.wrapped) << s.delta;
        EXPECT_FLOAT_EQ(animation.GetFrameIndex(), s.frame) << s.delta;
        // The fractional index is cut down to a whole frame, so 3.5 shows the last one, frames[3].
        EXPECT_EQ(animation.GetFrame(), frames[static_cast<int>(s.frame)]);
    }
    for (ol::Bitmap* frame : frames) delete frame;
}
