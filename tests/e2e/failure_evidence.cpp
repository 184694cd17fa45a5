// What an end-to-end test program keeps when one of its tests fails: the probe program is built
// as the end-to-end ones are, and its tests fail or pass on purpose.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Screen.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<olt::Pixel> pixels;  // alpha 255
};

uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Reads the PNG files the keeping writes: 8-bit RGB, one IDAT chunk, every row unfiltered.
// An empty image when the file is not one of those.
Image ReadPng(const fs::path& path) {
    const std::string file = olt::ReadFile(path.string());
    Image image;
    if (file.size() < 33 || file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return image;
    std::string data;
    int width = 0;
    int height = 0;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = BigEndian(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (at + 12 + length > file.size()) return image;
        if (type == "IHDR") {
            width = static_cast<int>(BigEndian(file, at + 8));
            height = static_cast<int>(BigEndian(file, at + 12));
            if (file.compare(at + 16, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0) return image;
        } else if (type == "IDAT") {
            data += file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (width <= 0 || height <= 0 ||
        uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())) != Z_OK ||
        rawSize != raw.size()) {
        return image;
    }
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = &raw[static_cast<std::size_t>(y) * rowBytes];
        if (row[0] != 0) return Image{};
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + 1 + 3 * x;
            image.pixels.push_back(olt::Pixel{p[0], p[1], p[2], 255});
        }
    }
    return image;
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
