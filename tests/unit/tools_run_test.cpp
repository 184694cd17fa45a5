// tests/run_test.sh, the wrapper of every test process, against a fake mktemp first on PATH.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "tools_scripts.h"

using namespace tools_test;

namespace {

// A signal that reaches the wrapper while it makes its temporary files (here: right after each
// is made, before the wrapper knows its name) still ends it through its clean-up, which takes
// them away, and the test never starts.
TEST(RunTestScript, ASignalWhileItMakesItsFilesLeavesNothingBehind) {
    const std::string scratch = Here() + "/scratch";
    fs::create_directories(scratch);
    WriteScript(Here() + "/fakebin/mktemp", "#!/bin/bash\n"
                                            "made=$(/usr/bin/mktemp \"$@\") || exit 1\n"
                                            "kill -TERM $PPID\n"
                                            "echo \"$made\"\n");
    const std::string path = Here() + "/fakebin:" + std::getenv("PATH");
    const std::string ran = Here() + "/ran";
    const pid_t pid = Spawn({olt::SourceDir() + "/tests/run_test.sh", "unit", "0", "/usr/bin/touch", ran},
                            {{"PATH", path}, {"TMPDIR", scratch}}, Here() + "/run.log", false);
    ASSERT_GT(pid, 0);
    const auto status = WaitExit(pid, 60s);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(status.has_value()) << "run_test.sh still runs 60 s on";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 143)
        << Describe(*status) << "; it said:\n" << olt::ReadFile(Here() + "/run.log");
    std::string left;
    for (const auto& entry : fs::directory_iterator(scratch)) left += " " + entry.path().filename().string();
    EXPECT_EQ(left, "") << "left behind in TMPDIR";
    EXPECT_FALSE(olt::FileExists(ran)) << "the test ran after the signal";
}

}  // namespace
