// TERM, INT and HUP as the program takes them: noted, never acted on inside the handler.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "Signals.h"
#include "StopMidLoop.h"
#include "TestSupport.h"

namespace {

// The scheduler state of a thread of this process.
char ThreadState(pid_t tid) { return olt::StateIn("/proc/self/task/" + std::to_string(tid) + "/stat"); }

}  // namespace

TEST(StopSignals, EachIsNotedAndTheProcessGoesOn) {
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    catchStopSignals();
    for (const auto& c : cases) {
        olt::StopCleared cleared;
        EXPECT_FALSE(stopRequested());
        EXPECT_EQ(exitStatusAfterStop(0), 0);
        ASSERT_EQ(raise(c.signal), 0);
        EXPECT_TRUE(stopRequested()) << c.signal;
        EXPECT_EQ(stopSignal(), c.signal);
        EXPECT_EQ(exitStatusAfterStop(0), c.status);
    }
}

TEST(StopSignals, TheFirstSignalGivesTheStatus) {
    olt::StopCleared cleared;
    catchStopSignals();
    ASSERT_EQ(raise(SIGINT), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_EQ(stopSignal(), SIGINT);
    EXPECT_EQ(exitStatusAfterStop(0), 130);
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
