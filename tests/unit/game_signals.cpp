// TERM, INT and HUP as the program takes them: noted, never acted on inside the handler.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "Main.h"
#include "Signals.h"
#include "StopMidLoop.h"
#include "TestSupport.h"

namespace {

// The scheduler state of a thread of this process.
char ThreadState(pid_t tid) { return olt::StateIn("/proc/self/task/" + std::to_string(tid) + "/stat"); }

}  // namespace

TEST(StopSignals, EachIsNotedAndTheProcessGoesOn) {
    catchStopSignals();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        olt::StopCleared cleared;
        EXPECT_FALSE(stopRequested());
        EXPECT_EQ(stopSignal(), 0);
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(stopRequested()) << signal;
        EXPECT_EQ(stopSignal(), signal);
    }
}

TEST(StopSignals, TheFirstNotedStays) {
    olt::StopCleared cleared;
    catchStopSignals();
    ASSERT_EQ(raise(SIGINT), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_EQ(stopSignal(), SIGINT);
}

// Sent while held, the three are pending at the same moment: the lowest number is handed over
// first, whatever the order they were sent in.
TEST(StopSignals, OfSignalsPendingTogetherTheLowestIsNoted) {
    olt::StopCleared cleared;
    catchStopSignals();
    holdStopSignals();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_EQ(raise(SIGINT), 0);
    ASSERT_EQ(raise(SIGHUP), 0);
    letStopSignalsThrough();
    EXPECT_EQ(stopSignal(), SIGHUP);
}

TEST(StopSignals, AHeldSignalWaitsUntilLetThrough) {
    olt::StopCleared cleared;
    catchStopSignals();
    holdStopSignals();
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_FALSE(stopRequested());
    letStopSignalsThrough();
    EXPECT_EQ(stopSignal(), SIGTERM);
}

// A save blocked in a call when the signal comes goes on with it: the call is not cut short
// with EINTR. A read from a pipe stands for the call; the signal reaches this very thread while
// it sleeps in the read, and the data comes only afterwards.
TEST(StopSignals, ACallUnderWayGoesOn) {
    olt::StopCleared cleared;
    catchStopSignals();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pthread_t reader = pthread_self();
    const pid_t readerTid = gettid();
    bool asleep = false;
    std::thread writer([&] {
        asleep = olt::WaitFor([&] { return ThreadState(readerTid) == 'S'; }, std::chrono::seconds(20),
                              std::chrono::milliseconds(1));
        pthread_kill(reader, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const char byte = 'x';
        (void)!write(fds[1], &byte, 1);
    });
    char got = 0;
    errno = 0;
    const ssize_t n = read(fds[0], &got, 1);
    const int error = errno;
    writer.join();
    close(fds[0]);
    close(fds[1]);
    EXPECT_TRUE(asleep);
    EXPECT_EQ(n, 1) << "errno " << error;
    EXPECT_EQ(got, 'x');
    EXPECT_EQ(stopSignal(), SIGTERM);
}

namespace {

// How the process is to end, and how it did: a forked child sets the stop up and then ends.
struct EndCase {
    const char* name;
    std::function<void()> before;  // in the child: what happened before the end
    int signal;                    // the signal that must end it; 0: it exits with status 7
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndAfterAStop : public ::testing::TestWithParam<EndCase> {};

}  // namespace

// The end itself: by the signal, with what was written to standard output before it kept.
TEST_P(EndAfterAStop, EndsByTheNotedSignal) {
    const EndCase& c = GetParam();
    const olt::ProcessResult r = olt::RunInChild([&] {
        catchStopSignals();
        c.before();
        std::printf("written before the end");
        endByStopSignal();
        std::printf(", and after it");
        std::fflush(stdout);
        _exit(7);
    });
    ASSERT_FALSE(r.timedOut);
    if (c.signal == 0) {
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 7);
        EXPECT_EQ(r.output, "written before the end, and after it");
    } else {
        EXPECT_EQ(r.signal, c.signal) << "exit status " << r.exitStatus;
        EXPECT_EQ(r.output, "written before the end");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, EndAfterAStop,
    ::testing::Values(EndCase{"Term", [] { raise(SIGTERM); }, SIGTERM},
                      EndCase{"Int", [] { raise(SIGINT); }, SIGINT},
                      EndCase{"Hup", [] { raise(SIGHUP); }, SIGHUP},
                      EndCase{"IntThenTerm", [] { raise(SIGINT); raise(SIGTERM); }, SIGINT},
                      // Noted, and then held (as the whole shut-down once held them).
                      EndCase{"TermNotedThenHeld", [] { raise(SIGTERM); holdStopSignals(); }, SIGTERM},
                      // Still held when the end comes (a set-up that gave up early).
                      EndCase{"IntStillHeld", [] { holdStopSignals(); raise(SIGINT); }, SIGINT},
                      EndCase{"NoStop", [] {}, 0}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Once the end has found no stop, nothing is left to clean up: a stop signal that comes later
// ends the process at once by that signal, instead of being noted and lost at an exit that
// reports success.
TEST(StopSignals, AStopAfterAnEndThatFoundNoneEndsTheProcessByIt) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const olt::ProcessResult r = olt::RunInChild([&] {
            catchStopSignals();
            endByStopSignal();
            raise(signal);
            _exit(7);
        });
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, signal) << "exit status " << r.exitStatus;
    }
}

// The program's own end: at exit(), whatever its status (the early exits for a sprite that did
// not load give -1), after every static destructor, the log's closing line included.
TEST(StopSignals, TheProgramEndsByTheSignalAfterItsLogCloses) {
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 0}, {SIGINT, -1}, {SIGHUP, 1}};
    for (const auto& c : cases) {
        const olt::ProcessResult r = olt::RunInChild([&] {
            myLog.open("log.txt");
            catchStopSignals();
            raise(c.signal);
            myLog.log("the stop was noted");
            std::exit(c.status);
        });
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, c.signal) << "exit status " << r.exitStatus;
        const std::string log = olt::ReadFile("log.txt");
        const std::size_t closing = log.rfind("\n\nLog successfully closed on ");
        ASSERT_NE(closing, std::string::npos) << log;
        EXPECT_EQ(log.find('\n', closing + 2), log.size() - 1) << "the closing line must be whole and last\n" << log;
        EXPECT_LT(log.find("] the stop was noted\n"), closing) << log;
    }
}
