// The queued bitmap load commands, without a screen: what they keep and what they run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Log.h"
#include "PendingLoad.h"
#include "Setup.h"
#include "TestSupport.h"

namespace {

// A missing log and a log with only the "start" line both come back empty.
std::vector<std::string> LogSinceStart() {
    std::vector<std::string> lines = olt::ReadLines("layer.log");
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

class GraphicsRegistryCommands : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes the framework skip the test body, so no command runs against
    // a real screen. The log starts afresh for each test.
    void SetUp() override {
        ASSERT_FALSE(ol::Setup::IsScreenSetUp());
        ol::OlLog("start", false);
    }
};

TEST_F(GraphicsRegistryCommands, FileLoadKeepsItsOwnCopyOfTheName) {
    char name[] = "Gfx/somewhere/a-long-enough-name-to-live-on-the-heap.png";
    auto command = std::make_unique<ol::PendingFileLoad>(name);
    // Overwrites the caller's buffer but leaves its terminator, so a command that had kept only
    // the pointer would return a string of x's.
    std::memset(name, 'x', sizeof(name) - 1);
    EXPECT_EQ(command->GetFilename(), "Gfx/somewhere/a-long-enough-name-to-live-on-the-heap.png");

    // Without a screen the bitmap queues the load again, under the name the command kept.
    ol::Bitmap bitmap;
    // The result is LOAD_DONE although the image has not been read: handing the load back to the
    // bitmap's queue is enough to finish the command.
    EXPECT_EQ(command->ExecuteLoading(bitmap), ol::LOAD_DONE);
    EXPECT_TRUE(bitmap.IsLoadingQueued());
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{
                  "Loading queued for bitmap:Gfx/somewhere/a-long-enough-name-to-live-on-the-heap.png"}));
}

TEST_F(GraphicsRegistryCommands, AlphaLoadKeepsCopiesOfBothNames) {
    std::string colour = "Gfx/colour-image-with-a-rather-long-name.png";
    std::string alpha = "Gfx/alpha-image-with-a-rather-long-name.png";
    // Deleted through the base, as a bitmap deletes its command.
    std::unique_ptr<ol::PendingBitmapLoad> command =
        std::make_unique<ol::PendingFileAlphaLoad>(colour.c_str(), alpha.c_str());
    // The same length lets the string overwrite its characters in place, and clearing the other
    // cuts it to nothing. Kept pointers would show up in the log line below.
    colour.assign(colour.size(), 'x');
    alpha.clear();

    ol::Bitmap bitmap;
    EXPECT_EQ(command->ExecuteLoading(bitmap), ol::LOAD_DONE);
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{
                  "Loading queued for bitmap: Gfx/colour-image-with-a-rather-long-name.png with an "
                  "alpha channel from: Gfx/alpha-image-with-a-rather-long-name.png"}));
}

// One missing name of the pair is enough to fail, whichever it is. The bitmap must stay without a
// queued load, as a failed command may not leave work behind.
TEST_F(GraphicsRegistryCommands, CommandsWithoutANameOrFromDataFail) {
    ol::Bitmap bitmap;
    EXPECT_EQ(ol::PendingFileLoad(nullptr).ExecuteLoading(bitmap), ol::LOAD_FAILED);
    EXPECT_EQ(ol::PendingFileAlphaLoad("Gfx/a.png", nullptr).ExecuteLoading(bitmap),
              ol::LOAD_FAILED);
    EXPECT_EQ(ol::PendingFileAlphaLoad(nullptr, "Gfx/a.png").ExecuteLoading(bitmap),
              ol::LOAD_FAILED);
    EXPECT_EQ(ol::PendingDataLoad().ExecuteLoading(bitmap), ol::LOAD_FAILED);
    EXPECT_FALSE(bitmap.IsLoadingQueued());
    EXPECT_TRUE(LogSinceStart().empty()) << "a command that cannot run asks the bitmap nothing";
}

// The size is checked at compile time and the numbers at run time, so reordering the enumerators
// fails here.
TEST_F(GraphicsRegistryCommands, TheLoadResultHasAFixedWidth) {
    static_assert(sizeof(ol::OlLoadResult) == 4);
    EXPECT_EQ(static_cast<int>(ol::LOAD_DONE), 0);
    EXPECT_EQ(static_cast<int>(ol::LOAD_NOT_YET), 1);
    EXPECT_EQ(static_cast<int>(ol::LOAD_FAILED), 2);
}

}  // namespace
