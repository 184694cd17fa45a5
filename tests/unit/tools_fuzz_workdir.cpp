// The fuzz targets' private working folder must go however the fuzzer ends: a finding ends it
// by abort() or _Exit, a time-out or an out-of-memory by a signal, none of which runs exit
// handlers.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../fuzz/FuzzSupport.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct EndCase {
    const char* name;
    std::function<void()> end;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class FuzzWorkDirEnd : public ::testing::TestWithParam<EndCase> {
protected:
    void TearDown() override {
        for (pid_t p : kills_)
            if (p > 0) kill(p, SIGKILL);
    }
    std::vector<pid_t> kills_;  // what the child left running
};

TEST_P(FuzzWorkDirEnd, TheFolderGoesWithTheProcess) {
    const auto run = olt::RunInChild([] {
        const std::string dir = fuzz::PrivateWorkDir::Path();
        { fuzz::PrivateWorkDir inside; olt::WriteFile("score.dat", "written inside"); }
        std::printf("%s\n", dir.c_str());
        std::fflush(nullptr);
        GetParam().end();
    });
    const std::string dir = run.output.substr(0, run.output.find('\n'));
    const std::string rest = run.output.substr(dir.size() + (dir.size() < run.output.size()));
    if (!rest.empty()) kills_.push_back(std::atoi(rest.c_str()));
    ASSERT_NE(dir.find("olfuzz."), std::string::npos) << "the child said: " << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    const bool gone = olt::WaitFor([&] { return !fs::exists(dir); }, 30s);
    EXPECT_TRUE(gone) << dir << " is still there 30 s after its process ended";
    if (!gone) fs::remove_all(dir);
}

// A program the fuzzer started (and that outlives it) must not keep its folder alive.
void LeaveAChildRunning() {
    const pid_t pid = fork();
    if (pid == 0) {
        // Not on the output the test reads to its end.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::printf("%d\n", static_cast<int>(pid));
    std::fflush(nullptr);
    _exit(0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FuzzWorkDirEnd,
    ::testing::Values(EndCase{"Exit", [] { std::exit(0); }},
                      EndCase{"QuickExit", [] { _exit(3); }},
                      EndCase{"Abort", [] { std::abort(); }},
                      EndCase{"Killed", [] { raise(SIGKILL); }},
                      EndCase{"StartedAProgramThatOutlivesIt", LeaveAChildRunning}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// TMPDIR may name a folder relative to the working one: the private folder is still named by
// its absolute path, and still goes with the process, though its watchdog works from "/".
TEST(FuzzWorkDirBase, AFolderInARelativeBaseGoesWithTheProcess) {
    fs::create_directories("relative");
    const auto run = olt::RunInChild([] {
        std::printf("%s\n", fuzz::PrivateWorkDir::MakeIn("relative").c_str());
        std::fflush(nullptr);
        std::exit(0);
    });
    const std::string shown = run.output.substr(0, run.output.find('\n'));
    ASSERT_NE(shown.find("olfuzz."), std::string::npos) << "the child said: " << run.output;
    EXPECT_TRUE(fs::path(shown).is_absolute()) << shown;
    const fs::path dir = fs::absolute(shown);
    EXPECT_EQ(dir.parent_path(), fs::absolute("relative")) << shown;
    const bool gone = olt::WaitFor([&] { return !fs::exists(dir); }, 30s);
    EXPECT_TRUE(gone) << dir << " is still there 30 s after its process ended";
    if (!gone) fs::remove_all(dir);
}

}  // namespace
