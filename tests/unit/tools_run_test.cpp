// tests/run_test.sh, the wrapper of every test process, against a fake mktemp first on PATH.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    const auto status = WaitExitOrKill(pid, 60s);
    ASSERT_TRUE(status.has_value()) << "run_test.sh still runs 60 s on";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 143)
        << Describe(*status) << "; it said:\n" << olt::ReadFile(Here() + "/run.log");
    EXPECT_EQ(EntriesOf(scratch), "") << "left behind in TMPDIR";
    EXPECT_FALSE(olt::FileExists(ran)) << "the test ran after the signal";
}

struct KeepCase {
    const char* name;
    const char* keep;  // OL_KEEP_TMP
    int status;        // the test's
    bool wantKept;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class RunTestKeep : public ::testing::TestWithParam<KeepCase> {};

// OL_KEEP_TMP keeps the working folder of a failing test, with what the test left there, and
// says where it is; a passing test's folder goes all the same. The X server's log goes always.
TEST_P(RunTestKeep, KeepsOnlyAFailingTestsFolderWhenAsked) {
    const KeepCase& c = GetParam();
    const std::string scratch = Here() + "/scratch";
    fs::create_directories(scratch);
    const std::string test = "echo left > evidence; exit " + std::to_string(c.status);
    const pid_t pid = Spawn({olt::SourceDir() + "/tests/run_test.sh", "unit", "0", "/bin/sh", "-c", test},
                            {{"TMPDIR", scratch}, {"OL_KEEP_TMP", c.keep}}, Here() + "/run.log", false);
    ASSERT_GT(pid, 0);
    const auto status = WaitExitOrKill(pid, 60s);
    ASSERT_TRUE(status.has_value()) << "run_test.sh still runs 60 s on";
    const std::string said = olt::ReadFile(Here() + "/run.log");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << Describe(*status) << "; it said:\n" << said;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(scratch)) left.push_back(entry.path());
    if (!c.wantKept) {
        EXPECT_EQ(EntriesOf(scratch), "") << "left behind in TMPDIR; it said:\n" << said;
        return;
    }
    ASSERT_EQ(left.size(), 1u) << "want the test's folder alone in TMPDIR, found:" << EntriesOf(scratch);
    EXPECT_EQ(olt::ReadFile((left[0] / "evidence").string()), "left\n") << "not the test's folder: " << left[0];
    EXPECT_NE(said.find("stays: " + left[0].string()), std::string::npos) << "it said:\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunTestKeep,
                         ::testing::Values(KeepCase{"FailingAndAsked", "1", 1, true},
                                           KeepCase{"PassingAndAsked", "1", 0, false},
                                           KeepCase{"FailingNotAsked", "", 1, false}),
                         [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

struct SecondSignal {
    const char* name;
    int first, second;
};

void PrintTo(const SecondSignal& c, std::ostream* os) { *os << c.name; }

class RunTestCleanup : public ScriptTest, public ::testing::WithParamInterface<SecondSignal> {};

// A second signal that comes while the wrapper cleans up after a first (here: while its private
// X server takes its time to end) does not cut the clean-up short: the test, the X server and
// every temporary file go, and the wrapper ends as the first signal asked.
TEST_P(RunTestCleanup, ASecondSignalDoesNotCutItShort) {
    const SecondSignal& c = GetParam();
    const std::string scratch = Here() + "/scratch";
    const std::string rec = Here() + "/rec";
    fs::create_directories(scratch);
    fs::create_directories(rec);
    // An X server that gives its display at once, and on a signal ends only when the test says.
    WriteScript(Here() + "/fakebin/Xvfb", "#!/bin/bash\n"
                                          "rec='" + rec + "'\n"
                                          "trap ': > \"$rec/xvfb.ending\"; until [ -e \"$rec/release\" ]; do sleep 0.05; done; "
                                          "sleep 0.2; exit 0' HUP INT TERM\n"
                                          "echo 99\n"
                                          "while :; do sleep 0.05; done\n");
    const std::string test = "echo $$ > '" + rec + "/test.pid'; exec sleep 300";
    script_ = Spawn({olt::SourceDir() + "/tests/run_test.sh", "e2e", "0", "/bin/sh", "-c", test},
                    Marking({{"PATH", Here() + "/fakebin:" + std::getenv("PATH")}, {"TMPDIR", scratch}}),
                    Here() + "/run.log", false);
    ASSERT_GT(script_, 0);
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(rec + "/test.pid"); }, 60s))
        << "the test did not start; run_test.sh said:\n" << olt::ReadFile(Here() + "/run.log");
    ASSERT_EQ(kill(script_, c.first), 0);
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(rec + "/xvfb.ending") || !Alive(script_); }, 60s))
        << "the X server was never told to end";
    ASSERT_EQ(kill(script_, c.second), 0);
    // Once the second signal is taken (or ignored), the X server may end.
    EXPECT_TRUE(olt::WaitFor([&] { return !Alive(script_) || !SignalPending(script_, c.second); }, 60s));
    olt::WriteFile(rec + "/release", "");
    const auto status = WaitExit(script_, 60s);
    ASSERT_TRUE(status.has_value()) << "run_test.sh still runs 60 s on";
    script_ = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + c.first)
        << Describe(*status) << "; it said:\n" << olt::ReadFile(Here() + "/run.log");
    EXPECT_EQ(EntriesOf(scratch), "") << "left behind in TMPDIR";
    ExpectNothingLeftRunning();
}

INSTANTIATE_TEST_SUITE_P(Signals, RunTestCleanup,
                         ::testing::Values(SecondSignal{"TwoTerms", SIGTERM, SIGTERM},
                                           SecondSignal{"DoubleCtrlC", SIGINT, SIGINT},
                                           SecondSignal{"HupThenTerm", SIGHUP, SIGTERM}),
                         [](const ::testing::TestParamInfo<SecondSignal>& info) { return std::string(info.param.name); });

}  // namespace
