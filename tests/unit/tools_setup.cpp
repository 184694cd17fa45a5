// tools/setup.sh check and build, against a fake ctest or cmake first on PATH.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "tools_scripts.h"

using namespace tools_test;

namespace {

// What a fake ctest starts: a child that records each signal that reaches it and ends on it,
// with a child of its own.
std::string FakeCtestChild(const std::string& rec) {
    return "#!/bin/bash\n"
           "rec='" + rec + "'\n"
           "for s in HUP INT TERM; do trap \"echo $s >> '$rec/child.signals'; exit 0\" $s; done\n"
           "sleep 300 &\n"
           "echo $$ > \"$rec/child.pid.tmp\" && mv \"$rec/child.pid.tmp\" \"$rec/child.pid\"\n"
           "wait\n";
}

// A stand-in for ctest: it starts that child (before it sets how it takes a TERM itself, and
// waits until the child's traps are set), records itself, the display it was given and the
// script's X server (no lock file to read it from: this Xvfb writes none), then behaves as
// asked.
std::string FakeCtest(const std::string& rec, const std::string& child, const std::string& onTerm,
                      const std::string& then) {
    return "#!/bin/bash\n"
           "rec='" + rec + "'\n"
           "'" + child + "' &\n"
           "until [ -e \"$rec/child.pid\" ]; do sleep 0.01; done\n" +
           onTerm + "\n"
           "echo \"$DISPLAY\" > \"$rec/display\"\n"
           "pgrep -P $PPID -x Xvfb > \"$rec/xvfb.pid\"\n"
           "echo \"$*\" > \"$rec/args\"\n"
           "echo $$ > \"$rec/ctest.pid.tmp\" && mv \"$rec/ctest.pid.tmp\" \"$rec/ctest.pid\"\n" +
           then + "\n";
}

// A machine where every sleep under a second takes a whole one, as a loaded one may.
const std::string kSlowSleep = "#!/bin/bash\ncase $1 in 0|0.*) exec /bin/sleep 1 ;; esac\nexec /bin/sleep \"$@\"\n";

class SetupCheck : public SetupScript {
protected:
    // Starts setup.sh check (with extra environment), on terminal when one is given, and waits
    // for the fake ctest.
    void Start(const std::string& onTerm, const std::string& then, Terminal* terminal = nullptr, Env extra = {}) {
        fs::create_directories(Here() + "/builddir");
        const std::string child = Here() + "/fakes/ctest-child";
        WriteScript(child, FakeCtestChild(rec_));
        WriteScript(bin_ + "/ctest", FakeCtest(rec_, child, onTerm, then));
        const std::vector<std::string> args{"check", Here() + "/builddir"};
        if (terminal) {
            ASSERT_TRUE(terminal->Ready()) << "no pseudo-terminal";
            script_ = terminal->Spawn({olt::SourceDir() + "/tools/setup.sh", args[0], args[1]},
                                      SetupEnv(std::move(extra)));
        } else {
            StartSetup(args, std::move(extra));
        }
        ASSERT_GT(script_, 0);
        int status = 0;
        bool ended = false;
        ASSERT_TRUE(olt::WaitFor(
            [&] {
                ended = ended || waitpid(script_, &status, WNOHANG) == script_;
                return ended || olt::FileExists(rec_ + "/ctest.pid");
            },
            120s))
            << "the fake ctest did not run within 120 s; the script said:\n" << Output();
        if (ended) script_ = -1;
        ASSERT_FALSE(ended) << "setup.sh ended (" << Describe(status) << ") before running ctest; it said:\n"
                            << Output();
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
        ASSERT_NO_FATAL_FAILURE(ExpectExit(wantStatus));
        EXPECT_TRUE(olt::WaitFor([&] { return !Alive(ctest_) && !Alive(child_); }, 20s))
            << "left behind: ctest " << ctest_ << (Alive(ctest_) ? " (alive)" : "") << ", its child "
            << child_ << (Alive(child_) ? " (alive)" : "");
        EXPECT_TRUE(olt::WaitFor([&] { return !Alive(xvfb_); }, 20s)) << "the X server " << xvfb_ << " runs on";
        ExpectNothingLeftRunning();
        // bash's own complaints ("setup.sh: line N: ...") mean a step of the script went wrong.
        EXPECT_EQ(Output().find("setup.sh: line"), std::string::npos) << "the script said:\n" << Output();
    }

    pid_t ctest_ = -1, child_ = -1, xvfb_ = -1;
};

struct SignalCase {
    const char* name;
    int signal;
    const char* onTerm;   // how the fake ctest takes a TERM
    int wantStatus;
    bool wantTermSeen;    // the fake saw a TERM (a chance to clean up) before anything harder
    const char* then = "wait";
    bool stopped = false;     // the fake ctest is stopped when the signal comes
    bool slowSleep = false;   // each sleep under a second takes a second
    bool commaLocale = false; // the script's numbers have a comma as decimal mark
};

// The environment of a private locale, made in the test's folder, whose decimal mark is a comma
// (German numbers), with messages left in English.
void CommaLocale(Env& env) {
    const std::string dir = Here() + "/locale";
    fs::create_directories(dir);
    const auto made = olt::RunProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"}, 120s);
    ASSERT_EQ(made.exitStatus, 0) << "localedef failed (the locales package gives its sources):\n" << made.output;
    env = {{"LOCPATH", dir}, {"LC_ALL", ""}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_MESSAGES", "C"}};
    std::vector<std::string> argv{"env"};
    for (const auto& [k, v] : env) argv.push_back(k + "=" + v);
    argv.insert(argv.end(), {"bash", "-c", "printf %s \"$EPOCHREALTIME\""});
    const auto clock = olt::RunProcess(argv);
    ASSERT_NE(clock.output.find(','), std::string::npos) << "bash does not write its clock with a comma there: "
                                                         << clock.output;
}

class SetupScriptSignal : public SetupCheck, public ::testing::WithParamInterface<SignalCase> {};

// A signal to the script alone (not its group) stops the run at once, however long ctest would
// still take, and ends ctest, what ctest started and the shared X server: each of them is sent
// the TERM itself, a chance to clean up. What ignores the TERM is killed 10 s (of the clock,
// however slow the machine and whatever the locale) after it; what takes a while to end after
// it is let end.
TEST_P(SetupScriptSignal, EndsTheRunAtOnce) {
    const SignalCase& c = GetParam();
    if (c.slowSleep) WriteScript(bin_ + "/sleep", kSlowSleep);
    Env extra;
    if (c.commaLocale) {
        ASSERT_NO_FATAL_FAILURE(CommaLocale(extra));
    }
    ASSERT_NO_FATAL_FAILURE(Start(c.onTerm, c.then, nullptr, extra));
    if (c.stopped) {
        ASSERT_TRUE(olt::WaitFor([&] { return State(ctest_) == 'T'; }, 60s)) << "the fake ctest did not stop";
    }
    ASSERT_EQ(kill(script_, c.signal), 0);
    ExpectEndWith(c.wantStatus);
    EXPECT_TRUE(!c.wantTermSeen || olt::FileExists(rec_ + "/term")) << "ctest was never sent a TERM";
    EXPECT_EQ(olt::ReadFile(rec_ + "/child.signals"), "TERM\n") << "what ctest started was not sent the TERM itself";
}

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

const std::string kRecordTerm = "trap 'echo > \"$rec/term\"; exit 143' TERM";
const std::string kSlowToEnd = "trap 'sleep 2; echo > \"$rec/term\"; exit 143' TERM";
// What a ctest that ignores TERM does: its child ends on the TERM, and it runs on (a sleep that
// ignores TERM too) until the KILL.
const char* const kSleepOn = "sleep 300";
// A ctest that takes the TERM and runs on, until the KILL.
const std::string kRunOnAfterTerm = "trap 'echo > \"$rec/term\"' TERM";
const char* const kRunOn = "while :; do sleep 0.1; done";

INSTANTIATE_TEST_SUITE_P(
    Signals, SetupScriptSignal,
    ::testing::Values(SignalCase{"TermToACtestThatEnds", SIGTERM, kRecordTerm.c_str(), 143, true},
                      SignalCase{"TermToACtestThatIgnoresTerm", SIGTERM, "trap '' TERM", 143, false, kSleepOn},
                      SignalCase{"TermToACtestThatIgnoresTermOnASlowMachine", SIGTERM, "trap '' TERM", 143, false,
                                 kSleepOn, false, true},
                      SignalCase{"TermToACtestThatRunsOnAfterTermUnderACommaLocale", SIGTERM,
                                 kRunOnAfterTerm.c_str(), 143, true, kRunOn, false, false, true},
                      SignalCase{"TermToACtestThatTakesAWhileToEnd", SIGTERM, kSlowToEnd.c_str(), 143, true},
                      SignalCase{"TermToACtestThatTakesAWhileToEndUnderACommaLocale", SIGTERM, kSlowToEnd.c_str(),
                                 143, true, "wait", false, false, true},
                      SignalCase{"TermToAStoppedCtest", SIGTERM, kRecordTerm.c_str(), 143, true,
                                 "kill -STOP $$\nwait", true},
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

class SetupScriptFolder : public SetupScript {};

TEST_F(SetupScriptFolder, AMissingBuildFolderFailsWithoutRunningAnything) {
    WriteScript(bin_ + "/ctest", "#!/bin/sh\necho ran > '" + Here() + "/ran'\n");
    StartSetup({"check", Here() + "/nosuch"});
    const auto status = WaitExit(script_, 60s);
    ASSERT_TRUE(status.has_value()) << "setup.sh still runs 60 s on";
    script_ = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << Describe(*status);
    EXPECT_NE(Output().find("nosuch"), std::string::npos) << Output();
    EXPECT_FALSE(olt::FileExists(Here() + "/ran"));
}

class SetupScriptTerminal : public SetupCheck {};

// Started from a terminal set to tostop, a step that writes to it goes on (it is no background
// job of that terminal), and what it writes shows.
TEST_F(SetupScriptTerminal, AStepWritesToATostopTerminalWithoutBeingStopped) {
    Terminal terminal(Log());
    ASSERT_NO_FATAL_FAILURE(
        Start("", "echo 'ctest writes to the terminal'\n: > \"$rec/wrote\"\nexit 0", &terminal));
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(rec_ + "/wrote") || State(ctest_) == 'T'; }, 60s))
        << "the fake ctest neither wrote nor stopped; the terminal shows:\n" << Output();
    ASSERT_TRUE(olt::FileExists(rec_ + "/wrote")) << "the step was stopped for writing to the terminal";
    ExpectEndWith(0);
    EXPECT_TRUE(olt::WaitFor([&] { return Output().find("ctest writes to the terminal") != std::string::npos; }, 20s))
        << "the terminal shows:\n" << Output();
}

class SetupScriptDisplay : public SetupScript, public ::testing::WithParamInterface<int> {};

// A signal while the shared X server starts (here: one that never says its display) ends the
// server and takes its log file away.
TEST_P(SetupScriptDisplay, ASignalWhileTheXServerStartsLeavesNothingBehind) {
    fs::create_directories(Here() + "/builddir");
    WriteScript(bin_ + "/Xvfb", "#!/bin/sh\n: > '" + Here() + "/xvfb.ready'\nexec sleep 300\n");
    WriteScript(bin_ + "/ctest", "#!/bin/sh\necho ran > '" + Here() + "/ran'\n");
    StartSetup({"check", Here() + "/builddir"});
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(Here() + "/xvfb.ready"); }, 120s)) << Output();
    ASSERT_EQ(kill(script_, GetParam()), 0);
    ExpectEndWith(128 + GetParam());
    EXPECT_FALSE(olt::FileExists(Here() + "/ran")) << "ctest ran after the signal";
}

INSTANTIATE_TEST_SUITE_P(Signals, SetupScriptDisplay, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace

namespace {

// A stand-in for cmake that runs until it is ended, with a child of its own.
const char* const kFakeCmake = "#!/bin/bash\n"
                               "sleep 300 &\n"
                               "echo $! > \"$REC/child.pid\"\n"
                               "echo $$ > \"$REC/cmake.pid.tmp\" && mv \"$REC/cmake.pid.tmp\" \"$REC/cmake.pid\"\n"
                               "wait\n";

class SetupBuild : public SetupScript {
protected:
    void SetUp() override {
        SetupScript::SetUp();
        WriteScript(bin_ + "/cmake", kFakeCmake);
    }
};

// The build steps are waited for the same way: a signal does not wait for a build to end.
TEST_F(SetupBuild, ASignalEndsItAtOnce) {
    StartSetup({"build"}, {{"REC", rec_}});
    ASSERT_GT(script_, 0);
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(rec_ + "/cmake.pid") || !Alive(script_); }, 120s))
        << "the fake cmake did not run within 120 s; the script said:\n" << Output();
    ASSERT_TRUE(Alive(script_)) << "setup.sh ended before the build; it said:\n" << Output();
    Record(PidIn(rec_ + "/cmake.pid"));
    Record(PidIn(rec_ + "/child.pid"));
    ASSERT_EQ(kill(script_, SIGTERM), 0);
    ExpectEndWith(143);
}

// A signal between starting a step and knowing its pid (put there by bash itself, through a
// DEBUG trap read from BASH_ENV) still ends the step with the script.
TEST_F(SetupBuild, ASignalAsAStepStartsEndsItToo) {
    const std::string hook = Here() + "/hook.bash";
    olt::WriteFile(hook, "set -o functrace\n"
                         "trap '[[ $BASH_COMMAND == \"step_pid=\\$!\" && ! -e \"$REC/hooked\" ]] && "
                         "{ : > \"$REC/hooked\"; kill -TERM $$; }' DEBUG\n");
    StartSetup({"build"}, {{"REC", rec_}, {"BASH_ENV", hook}});
    ASSERT_GT(script_, 0);
    ExpectEndWith(143);
    EXPECT_TRUE(olt::FileExists(rec_ + "/hooked")) << "the signal was never sent as a step started:\n" << Output();
}

}  // namespace

namespace {

struct BuildCase {
    const char* command;
    const char* wantTarget;  // what the build step names after its options; empty for everything
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.command; }

class SetupBuildTarget : public SetupScript, public ::testing::WithParamInterface<BuildCase> {};

// play builds the game alone (its data folders come with it), build everything, both in one
// build folder configured the same way, so that one goes on from the other. The fake cmake
// fails the build, so that play starts no game.
TEST_P(SetupBuildTarget, BuildsWhatTheCommandNeeds) {
    const BuildCase& c = GetParam();
    WriteScript(bin_ + "/cmake", "#!/bin/sh\necho \"$*\" >> '" + rec_ + "/cmake'\n[ \"$1\" != --build ]\n");
    StartSetup({c.command});
    ASSERT_GT(script_, 0);
    ExpectEndWith(1);
    const auto calls = olt::ReadLines(rec_ + "/cmake");
    ASSERT_EQ(calls.size(), 2u) << olt::ReadFile(rec_ + "/cmake");
    EXPECT_EQ(calls[0], "-S " + olt::SourceDir() + " -B build");
    const std::string options = "--build build -j ";
    ASSERT_EQ(calls[1].rfind(options, 0), 0u) << calls[1];
    const std::string rest = calls[1].substr(options.size());
    EXPECT_EQ(rest.substr(std::min(rest.find(' '), rest.size())), c.wantTarget) << calls[1];
}

INSTANTIATE_TEST_SUITE_P(Commands, SetupBuildTarget,
                         ::testing::Values(BuildCase{"play", " --target shooter"}, BuildCase{"build", ""}),
                         [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.command); });

}  // namespace
