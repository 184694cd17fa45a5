#include "Signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The first stop signal noted; 0 while none came. Written by the handlers, read by the main
// loops. Lock-free, so the handlers may use it; the exchange keeps the first even when one
// handler interrupts another (the handlers that Allegro puts back at its shut-down no longer
// block each other).
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need a lock-free int");

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : STOP_SIGNALS) sigaddset(&set, s);
    return set;
}

extern "C" void noteStopRequest(int signal) { requestStop(signal); }

}  // namespace

void holdStopSignals() {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void letStopSignalsThrough() {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStopRequest;
    // The three block each other while one is noted.
    action.sa_mask = stopSet();
    // A call the main thread was blocked in goes on rather than failing with EINTR: a save
    // under way finishes whole.
    action.sa_flags = SA_RESTART;
    for (const int s : STOP_SIGNALS) sigaction(s, &action, nullptr);
}

bool stopRequested() { return requested.load() != 0; }

int stopSignal() { return requested.load(); }

void endByStopSignal() {
    // A signal that came while the three were held (a set-up that gave up before letting them
    // through) is taken now: noted by the program's handlers, or, where they never stood, its
    // default action ends the process by it at once, which is the end wanted all the same.
    letStopSignalsThrough();
    const int signal = requested.load();
    if (signal == 0) return;
#if defined(__SANITIZE_ADDRESS__)
    // Its own check would run after this, at the end of exit(), which the signal cuts short.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    // Let through above, so it acts at once.
    raise(signal);
    // Not reached: the default action of the three ends the process. Should it ever come
    // back, the status a shell would show for the signal is the next best thing.
    _exit(128 + signal);
}

void requestStop(int signal) {
    int none = 0;
    requested.compare_exchange_strong(none, signal);
}

void clearStopRequest() { requested.store(0); }
