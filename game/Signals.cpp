#include "Signals.h"

#include <pthread.h>

#include <csignal>

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The first stop signal; 0 while none came. Written by the handlers, read by the main loops.
volatile std::sig_atomic_t requested = 0;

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
    // The three block each other while one is noted, so the first one stays the one noted.
    action.sa_mask = stopSet();
    // A call the main thread was blocked in goes on rather than failing with EINTR: a save
    // under way finishes whole.
    action.sa_flags = SA_RESTART;
    for (const int s : STOP_SIGNALS) sigaction(s, &action, nullptr);
}

bool stopRequested() { return requested != 0; }

int stopSignal() { return static_cast<int>(requested); }

int exitStatusAfterStop(int normal) { return requested != 0 ? 128 + static_cast<int>(requested) : normal; }

void requestStop(int signal) {
    if (requested == 0) requested = signal;
}

void clearStopRequest() { requested = 0; }
