#pragma once
// Requests to end the program that arrive as TERM, INT or HUP (a logout, a Ctrl-C, a service
// manager, `timeout`). The handlers only note the request; the title screen, the game, the
// quit dialog and the name-entry form look at it once per pass of their loops and leave, so the
// program ends through its normal shut-down, with exit status 128 + the signal's number.

// Blocks TERM, INT and HUP in the calling thread, and so in every thread it starts from then
// on: a signal sent meanwhile waits until it is let through.
void holdStopSignals();
// Lets them through again in the calling thread; one that waited is delivered at once.
void letStopSignalsThrough();
// Puts the program's own handlers on the three signals, replacing whatever was there.
void catchStopSignals();

// Whether a stop was requested, and by which signal (the first one; 0 when none).
bool stopRequested();
int stopSignal();
// The process's exit status once the program has ended its loops: 128 + the signal when a
// stop was requested, otherwise normal.
int exitStatusAfterStop(int normal);

// Notes a request as the handlers do (a second one keeps the first signal); tests use both.
void requestStop(int signal);
void clearStopRequest();
