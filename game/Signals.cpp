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

namespace {

// The lowest of the three held and pending in this process, which the kernel would hand over
// first; 0 when none is.
int firstHeld() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    int first = 0;
    for (const int s : STOP_SIGNALS) {
        if (sigismember(&pending, s) == 1 && (first == 0 || s < first)) first = s;
    }
    return first;
}

void actByDefault(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
}

}  // namespace

void endByStopSignal() {
    // Held while the end is decided, so that the one decided on is the one that ends it. A
    // signal that came while the three were held (a set-up that gave up before letting them
    // through) counts as a request too.
    holdStopSignals();
    int signal = requested.load();
    if (signal == 0) signal = firstHeld();
    if (signal == 0) {
        // Nothing is left to clean up: from here on a stop signal ends the process at once by
        // its default action, rather than being noted and lost at an exit that reports success.
        for (const int s : STOP_SIGNALS) actByDefault(s);
        letStopSignalsThrough();
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    // Its own check would run after this, at the end of exit(), which the signal cuts short.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    actByDefault(signal);
    // Another of the three still held is only noted, and the one decided on (held, or raised
    // now) acts at once.
    letStopSignalsThrough();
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
