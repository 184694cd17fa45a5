// tools/setup.sh check, against a fake ctest first on PATH.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "tools_scripts.h"

using namespace tools_test;

namespace {

// A stand-in for ctest: it records itself, the display it was given, the script's X server (no
// lock file to read it from: this Xvfb writes none) and a child of its own, then behaves as
// asked.
std::string FakeCtest(const std::string& rec, const std::string& onTerm, const std::string& then) {
    return "#!/bin/bash\n"
           "rec='" + rec + "'\n" +
           onTerm + "\n"
           "sleep 300 &\n"
           "echo $! > \"$rec/child.pid\"\n"
           "echo \"$DISPLAY\" > \"$rec/display\"\n"
           "pgrep -P $PPID -x Xvfb > \"$rec/xvfb.pid\"\n"
           "echo \"$*\" > \"$rec/args\"\n"
           "echo $$ > \"$rec/ctest.pid.tmp\" && mv \"$rec/ctest.pid.tmp\" \"$rec/ctest.pid\"\n" +
           then + "\n";
}

class SetupCheck : public ScriptTest {
protected:
    void Start(const std::string& onTerm, const std::string& then) {
        rec_ = Here() + "/rec";
        fs::create_directories(rec_);
        fs::create_directories(Here() + "/builddir");
        WriteScript(Here() + "/fakebin/ctest", FakeCtest(rec_, onTerm, then));
        const std::string path = Here() + "/fakebin:" + std::getenv("PATH");
        script_ = Spawn({olt::SourceDir() + "/tools/setup.sh", "check", Here() + "/builddir"},
                        {{"PATH", path}}, Here() + "/setup.log", false);
        ASSERT_GT(script_, 0);
        int status = 0;
        bool ended = false;
        ASSERT_TRUE(olt::WaitFor(
            [&] {
                ended = ended || waitpid(script_, &status, WNOHANG) == script_;
                return ended || olt::FileExists(rec_ + "/ctest.pid");
            },
            120s))
            << "the fake ctest did not run within 120 s; the script said:\n" << olt::ReadFile(Here() + "/setup.log");
        if (ended) script_ = -1;
        ASSERT_FALSE(ended) << "setup.sh ended (" << Describe(status) << ") before running ctest; it said:\n"
                            << olt::ReadFile(Here() + "/setup.log");
        ctest_ = PidIn(rec_ + "/ctest.pid");
        child_ = PidIn(rec_ + "/child.pid");
        xvfb_ = PidIn(rec_ + "/xvfb.pid");
        for (pid_t p : {ctest_, child_, xvfb_}) Record(p);
        EXPECT_GT(xvfb_, 0) << "no X server behind DISPLAY=" << olt::ReadFile(rec_ + "/display");
        EXPECT_NE(olt::ReadFile(rec_ + "/args").find(Here() + "/builddir"), std::string::npos)
            << "ctest was not pointed at the build folder: " << olt::ReadFile(rec_ + "/args");
    }

    // Waits for the script's end and expects nothing it started to be left behind.
    void ExpectEndWith(int wantStatus) {
        const auto status = WaitExit(script_, 60s);
        ASSERT_TRUE(status.has_value()) << "setup.sh still runs 60 s on; it said:\n"
                                        << olt::ReadFile(Here() + "/setup.log");
        script_ = -1;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == wantStatus)
            << "want exit status " << wantStatus << ", got " << Describe(*status) << "; it said:\n"
            << olt::ReadFile(Here() + "/setup.log");
        EXPECT_TRUE(olt::WaitFor([&] { return !Alive(ctest_) && !Alive(child_); }, 20s))
            << "left behind: ctest " << ctest_ << (Alive(ctest_) ? " (alive)" : "") << ", its child "
            << child_ << (Alive(child_) ? " (alive)" : "");
        EXPECT_TRUE(olt::WaitFor([&] { return !Alive(xvfb_); }, 20s)) << "the X server " << xvfb_ << " runs on";
    }

    std::string rec_;
    pid_t ctest_ = -1, child_ = -1, xvfb_ = -1;
};

struct SignalCase {
    const char* name;
    int signal;
    const char* onTerm;  // how the fake ctest takes a TERM
    int wantStatus;
    bool wantTermSeen;   // the fake saw a TERM (a chance to clean up) before anything harder
};

class SetupScriptSignal : public SetupCheck, public ::testing::WithParamInterface<SignalCase> {};

// A signal to the script alone (not its group) stops the run at once, however long ctest would
// still take, and ends ctest, what ctest started and the shared X server.
TEST_P(SetupScriptSignal, EndsTheRunAtOnce) {
    const SignalCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.onTerm, "wait"));
    ASSERT_EQ(kill(script_, c.signal), 0);
    ExpectEndWith(c.wantStatus);
    EXPECT_TRUE(!c.wantTermSeen || olt::FileExists(rec_ + "/term")) << "ctest was never sent a TERM";
}

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

const std::string kRecordTerm = "trap 'echo > \"$rec/term\"; exit 143' TERM";

INSTANTIATE_TEST_SUITE_P(
    Signals, SetupScriptSignal,
    ::testing::Values(SignalCase{"TermToACtestThatEnds", SIGTERM, kRecordTerm.c_str(), 143, true},
                      SignalCase{"TermToACtestThatIgnoresTerm", SIGTERM, "trap '' TERM", 143, false},
                      SignalCase{"Int", SIGINT, kRecordTerm.c_str(), 130, true},
                      SignalCase{"Hup", SIGHUP, kRecordTerm.c_str(), 129, true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

class SetupScriptStatus : public SetupCheck, public ::testing::WithParamInterface<int> {};

// Left to itself, the run ends with ctest's own status: a red run still fails the script.
TEST_P(SetupScriptStatus, KeepsCtestsStatus) {
    ASSERT_NO_FATAL_FAILURE(Start("", "exit " + std::to_string(GetParam())));
    ExpectEndWith(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Statuses, SetupScriptStatus, ::testing::Values(0, 8));

TEST(SetupScriptFolder, AMissingBuildFolderFailsWithoutRunningAnything) {
    WriteScript(Here() + "/fakebin/ctest", "#!/bin/sh\necho ran > '" + Here() + "/ran'\n");
    const std::string path = Here() + "/fakebin:" + std::getenv("PATH");
    const pid_t pid = Spawn({olt::SourceDir() + "/tools/setup.sh", "check", Here() + "/nosuch"},
                            {{"PATH", path}}, Here() + "/setup.log", false);
    const auto status = WaitExit(pid, 60s);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(status.has_value()) << "setup.sh still runs 60 s on";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << Describe(*status);
    EXPECT_NE(olt::ReadFile(Here() + "/setup.log").find("nosuch"), std::string::npos)
        << olt::ReadFile(Here() + "/setup.log");
    EXPECT_FALSE(olt::FileExists(Here() + "/ran"));
}

}  // namespace

namespace {

class SetupBuild : public ScriptTest {};

// The build steps are waited for the same way: a signal does not wait for a build to end.
TEST_F(SetupBuild, ASignalEndsItAtOnce) {
    const std::string rec = Here() + "/rec";
    fs::create_directories(rec);
    WriteScript(Here() + "/fakebin/cmake", "#!/bin/bash\n"
                                           "rec='" + rec + "'\n"
                                           "sleep 300 &\n"
                                           "echo $! > \"$rec/child.pid\"\n"
                                           "echo $$ > \"$rec/cmake.pid.tmp\" && mv \"$rec/cmake.pid.tmp\" \"$rec/cmake.pid\"\n"
                                           "wait\n");
    const std::string path = Here() + "/fakebin:" + std::getenv("PATH");
    script_ = Spawn({olt::SourceDir() + "/tools/setup.sh", "build"}, {{"PATH", path}}, Here() + "/setup.log", false);
    ASSERT_GT(script_, 0);
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(rec + "/cmake.pid"); }, 120s))
        << "the fake cmake did not run within 120 s; the script said:\n" << olt::ReadFile(Here() + "/setup.log");
    const pid_t cmake = PidIn(rec + "/cmake.pid");
    const pid_t child = PidIn(rec + "/child.pid");
    Record(cmake);
    Record(child);
    ASSERT_EQ(kill(script_, SIGTERM), 0);
    const auto status = WaitExit(script_, 60s);
    ASSERT_TRUE(status.has_value()) << "setup.sh still runs 60 s on; it said:\n" << olt::ReadFile(Here() + "/setup.log");
    script_ = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 143) << Describe(*status);
    EXPECT_TRUE(olt::WaitFor([&] { return !Alive(cmake) && !Alive(child); }, 20s))
        << "left behind: cmake " << cmake << (Alive(cmake) ? " (alive)" : "") << ", its child " << child
        << (Alive(child) ? " (alive)" : "");
}

}  // namespace
