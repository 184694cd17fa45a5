// Linked into every end-to-end test program: a test that fails keeps what the game showed and
// wrote at its first failure, in a folder of the build tree named in every failure message, since
// the temporary folder the test ran in goes with the test. A test that passes leaves nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "Screen.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The screen the game's window fills.
const olt::Box kWholeScreen{0, 0, 1024, 768};

// The build tree's folder, unless OL_E2E_FAILURES names another (a test of this keeping does).
fs::path FolderOf(const ::testing::TestInfo& test) {
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char& c : name) {
        if (c == '/') c = '_';  // parameterised names
    }
    const char* const chosen = std::getenv("OL_E2E_FAILURES");
    return fs::path(chosen != nullptr && *chosen != '\0' ? chosen : OL_E2E_FAILURES_DIR) / name;
}

class KeepEvidence final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        folder_ = FolderOf(test);
        kept_ = false;
        // What an earlier run of this test kept would pass for this run's; the shared folder goes
        // too once no test's is left in it.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::remove(folder_.parent_path(), ignored);
        trace_ = std::make_unique<::testing::ScopedTrace>(
            __FILE__, __LINE__,
            "the screen and log.txt at this test's first failure are kept in " + folder_.string());
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || kept_ || folder_.empty()) return;
        kept_ = true;
        Keep(result);
    }

    void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
        trace_.reset();
        folder_.clear();
    }

private:
    void Keep(const ::testing::TestPartResult& result) const {
        // Another test's start may remove the shared parent folder between the two steps.
        std::error_code error;
        for (int tries = 0; tries < 5 && !fs::is_directory(folder_); ++tries) {
            fs::create_directories(folder_, error);
        }
        if (!fs::is_directory(folder_)) {
            std::cout << "Could not make " << folder_.string() << ": " << error.message() << std::endl;
            return;
        }
        std::string kept;
        olt::WriteFile((folder_ / "failure.txt").string(),
                       std::string(result.file_name() ? result.file_name() : "?") + ":" +
                           std::to_string(result.line_number()) + "\n" + result.message() + "\n");
        // Taken before the whole screen is grabbed, which becomes the last grab in its turn.
        const olt::ScreenArea last = olt::ScreenArea::LastGrab();
        if (!last.Empty()) {
            const olt::Box& b = last.Bounds();
            const std::string name = "last-grab-at-" + std::to_string(b.x) + "," + std::to_string(b.y) + ".png";
            if (last.WritePng((folder_ / name).string())) kept += " " + name;
        }
        const olt::ScreenArea now = olt::ScreenArea::Grab(kWholeScreen);
        if (!now.Empty() && now.WritePng((folder_ / "screen.png").string())) kept += " screen.png";
        if (fs::copy_file("log.txt", folder_ / "log.txt", fs::copy_options::overwrite_existing, error)) {
            kept += " log.txt";
        }
        std::cout << "Kept in " << folder_.string() << ": failure.txt" << kept << std::endl;
    }

    fs::path folder_;
    bool kept_ = false;
    std::unique_ptr<::testing::ScopedTrace> trace_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepEvidence);
    return true;
}();

}  // namespace
