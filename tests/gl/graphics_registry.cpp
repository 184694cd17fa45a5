// The resource registry with a real screen: loads queued before the screen exist run inside
// SetupScreen with the OpenGL context current, and the exit handler frees every resource
// while the context still exists.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "GarbageCollector.h"
#include "Setup.h"
#include "TestSupport.h"

// From GLX; declared here because the X headers' macros clash with the test framework.
extern "C" struct __GLXcontextRec* glXGetCurrentContext(void);

namespace {

void Note(const std::string& line) {
    olt::WriteFile("journal.txt", olt::ReadFile("journal.txt") + line + "\n");
}

bool ContextCurrent() {
    return glXGetCurrentContext() != nullptr;
}

// A resource holding one OpenGL texture, made by a queued load.
class TextureResource : public ol::GarbageCollected {
public:
    TextureResource() { AddToCollection(); }
    ~TextureResource() override { Destroy(true); }

    void QueueLoad() { queued = true; }

    void Destroy(bool removeFromRegistry) override {
        if (texture != 0) {
            Note(std::string("free context=") + (ContextCurrent() ? "1" : "0") +
                 " isTexture=" + (glIsTexture(texture) ? "1" : "0"));
            glDeleteTextures(1, &texture);
            texture = 0;
        } else {
            Note("nothing to free");
        }
        if (removeFromRegistry) OlGetCollection()->Remove(this);
    }
    ol::OlLoadResult ExecuteQueuedCommands() override {
        if (!queued) return ol::LOAD_DONE;
        queued = false;
        Note(std::string("load context=") + (ContextCurrent() ? "1" : "0"));
        if (!ContextCurrent()) return ol::LOAD_FAILED;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const GLubyte texel[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glBindTexture(GL_TEXTURE_2D, 0);
        return ol::LOAD_DONE;
    }
    void UnloadToMemory() override {}
    void SendToGPU() override {}
    bool IsValid() const override { return texture != 0; }
    bool IsLoadingQueued() const override { return queued; }
    void AddToCollection() override { OlGetCollection()->Add(this); }

private:
    GLuint texture = 0;
    bool queued = false;
};

// Waits until another resource is valid.
class Follower : public TextureResource {
public:
    explicit Follower(const ol::GarbageCollected& source) : source(source) { QueueLoad(); }
    ol::OlLoadResult ExecuteQueuedCommands() override {
        if (IsLoadingQueued() && !source.IsValid()) return ol::LOAD_NOT_YET;
        return TextureResource::ExecuteQueuedCommands();
    }

private:
    const ol::GarbageCollected& source;
};

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(GraphicsRegistryGl, ExitHandlerFreesEveryResourceWhileTheContextExists) {
    const olt::ProcessResult child = olt::RunInChild([] {
        // Built before set-up, as the game's static objects are: destroyed after every exit
        // handler, when the context is gone.
        static TextureResource early;
        early.QueueLoad();
        ol::Setup::SetupProgram(true, true, true);
        ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0);
        if (!early.IsValid()) std::_Exit(3);
        std::exit(0);
    });
    ASSERT_EQ(child.exitStatus, 0) << child.output;
    EXPECT_EQ(olt::ReadLines("journal.txt"),
              (std::vector<std::string>{"load context=1", "free context=1 isTexture=1",
                                        "nothing to free"}));
    const std::vector<std::string> log = olt::ReadLines("layer.log");
    const size_t collecting = IndexOf(log, "Collecting garbage");
    ASSERT_LT(collecting, log.size());
    ASSERT_LT(collecting + 3, log.size());
    EXPECT_EQ(log[collecting + 1], "");
    EXPECT_EQ(log[collecting + 2].rfind("Garbage Collector: Destroying ", 0), 0u);
    const size_t completed = IndexOf(log, "Garbace Collector: Completed");
    EXPECT_LT(completed, log.size());
    EXPECT_GT(completed, collecting + 2);
}

TEST(GraphicsRegistryGl, QueuedLoadsRunInSetupScreenAndAFailureStopsOnlyItself) {
    ol::Setup::SetupProgram(true, true, true);
    ASSERT_FALSE(ol::Setup::IsScreenSetUp());

    ol::Bitmap good, missing, other;
    // The follower stands before the bitmap it waits for, so it needs a second pass.
    Follower follower(other);
    char name[] = "Gfx/Asteroid.png";
    ASSERT_TRUE(good.Load(name, 0));
    // The queued command must not depend on the caller's text staying as it was.
    std::strcpy(name, "Gfx/nothing.png");
    ASSERT_TRUE(missing.Load("Gfx/no-such-image.png", 0));
    ASSERT_TRUE(other.Load("Gfx/BH.png", 0));
    EXPECT_TRUE(good.IsLoadingQueued());
    EXPECT_FALSE(good.IsValid());

    ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0);

    EXPECT_TRUE(good.IsValid());
    EXPECT_FALSE(good.IsLoadingQueued());
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.IsLoadingQueued());
    EXPECT_TRUE(other.IsValid());
    EXPECT_TRUE(follower.IsValid());
    EXPECT_EQ(olt::ReadLines("journal.txt"), (std::vector<std::string>{"load context=1"}));

    const std::vector<std::string> log = olt::ReadLines("layer.log");
    const auto failures =
        std::count(log.begin(), log.end(), "ERROR: Auto Loader: Couldn't load a resource!");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "ERROR: Auto Loader: Circular dependancy detected! Bailing out!"),
              0);
    const size_t completed = IndexOf(log, "Auto Loader: Completed");
    const size_t screen = IndexOf(log, "Screen set up succesfully");
    ASSERT_LT(completed, log.size());
    EXPECT_LT(completed, screen);
    EXPECT_LT(IndexOf(log, "Loading bitmap: Gfx/Asteroid.png"), completed);
}

}  // namespace
