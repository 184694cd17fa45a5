// What an end-to-end test program keeps when one of its tests fails: the probe program is built
// as the end-to-end ones are, and its tests fail or pass on purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Png.h"
#include "Screen.h"
#include "TestSupport.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<olt::Pixel> pixels;
};

Image ReadPng(const fs::path& path) {
    Image image;
    image.pixels = olt::ReadPng(path.string(), image.width, image.height);
    return image;
}

// A value of 0..255 in the place a visual's mask gives a channel.
unsigned long InMask(unsigned long value, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return (value * mask / 255UL) << shift;
}

// Paints the empty display's root window with blocks whose red follows the column and green the
// row, so that a kept image with its channels, rows or columns mixed up differs from the screen.
bool PaintTheScreen() {
    Display* const d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const int screen = DefaultScreen(d);
    const Visual* const v = DefaultVisual(d, screen);
    const Window root = RootWindow(d, screen);
    const GC gc = XCreateGC(d, root, 0, nullptr);
    constexpr int kBlock = 16;
    for (int y = 0; y < DisplayHeight(d, screen); y += kBlock) {
        for (int x = 0; x < DisplayWidth(d, screen); x += kBlock) {
            const unsigned long r = static_cast<unsigned long>(x * 255 / DisplayWidth(d, screen));
            const unsigned long g = static_cast<unsigned long>(y * 255 / DisplayHeight(d, screen));
            XSetForeground(d, gc, InMask(r, v->red_mask) | InMask(g, v->green_mask) | InMask(90, v->blue_mask));
            XFillRectangle(d, root, gc, x, y, kBlock, kBlock);
        }
    }
    XFreeGC(d, gc);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

// The screen as the test reads it now; the display shows no window, so it stands still.
std::vector<olt::Pixel> ScreenNow(const olt::Box& box) {
    const olt::ScreenArea area = olt::ScreenArea::Grab(box);
    std::vector<olt::Pixel> out;
    for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) out.push_back(area.At(x, y));
    }
    return out;
}

olt::ProcessResult RunProbe(const fs::path& keptIn, const std::string& test) {
    return olt::RunProcess({"env", "OL_E2E_FAILURES=" + keptIn.string(), olt::BinDir() + "/e2e_evidence_probe",
                            "--gtest_filter=EvidenceProbe." + test},
                           std::chrono::seconds(120));
}

}  // namespace

TEST(FailureEvidence, AFailedTestKeepsItsScreenItsLastGrabAndItsLogWhereItsMessageSays) {
    ASSERT_TRUE(PaintTheScreen());
    const fs::path keptIn = fs::current_path() / "kept";
    const olt::ProcessResult r = RunProbe(keptIn, "FailsAfterLookingAtTheScreen");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    const fs::path folder = keptIn / "EvidenceProbe.FailsAfterLookingAtTheScreen";
    // The message of the failure itself, not only a line somewhere in the output.
    const auto failure = r.output.find("failing on purpose");
    ASSERT_NE(failure, std::string::npos) << r.output;
    const auto named = r.output.find("kept in " + folder.string() + "\n", failure);
    const auto failureEnd = r.output.find("[  FAILED  ]", failure);
    EXPECT_LT(named, failureEnd) << r.output;

    EXPECT_EQ(olt::ReadFile((folder / "log.txt").string()), "the probe's log\n");
    EXPECT_NE(olt::ReadFile((folder / "failure.txt").string()).find("failing on purpose"), std::string::npos);
    const Image grab = ReadPng(folder / "last-grab-at-10,20.png");
    EXPECT_EQ(grab.width, 30);
    EXPECT_EQ(grab.height, 40);
    EXPECT_TRUE(grab.pixels == ScreenNow(olt::Box{10, 20, 30, 40}));
    const Image screen = ReadPng(folder / "screen.png");
    EXPECT_EQ(screen.width, 1024);
    EXPECT_EQ(screen.height, 768);
    EXPECT_TRUE(screen.pixels == ScreenNow(olt::Box{0, 0, 1024, 768}));
}

TEST(FailureEvidence, APassingTestLeavesNothingAndClearsWhatAnEarlierRunKept) {
    const fs::path keptIn = fs::current_path() / "kept";
    fs::create_directories(keptIn / "EvidenceProbe.Passes");
    olt::WriteFile((keptIn / "EvidenceProbe.Passes" / "log.txt").string(), "an earlier run's log\n");
    const olt::ProcessResult r = RunProbe(keptIn, "Passes");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_FALSE(fs::exists(keptIn)) << "left behind: " << keptIn.string();
}
